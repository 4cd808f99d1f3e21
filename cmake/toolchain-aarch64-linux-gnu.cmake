# Cross build of the console stub for 64-bit ARM Linux with Debian's gcc-aarch64-linux-gnu,
# against the arm64 multiarch libraries (zlib1g-dev:arm64, nettle-dev:arm64). Its tests run the
# result under qemu-aarch64-static.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER   aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# The host's own libraries must never be taken for the target's.
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

find_program(ARKWELL_QEMU_AARCH64 qemu-aarch64-static)
if(ARKWELL_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ARKWELL_QEMU_AARCH64})
endif()

# The decoders built for size by scripts/build-codecs.sh (libbz2, liblzma, libzstd) are found
# before Debian's arm64 packages, which are built for speed.
set(ARKWELL_ARM64_CODECS_PREFIX /usr/local/aarch64-linux-gnu CACHE PATH "Size-built decoder libraries for arm64")
list(PREPEND CMAKE_PREFIX_PATH ${ARKWELL_ARM64_CODECS_PREFIX})
