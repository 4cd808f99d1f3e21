#!/usr/bin/env bash
# Builds the static libraries of the decoders for mingw-w64 i686 from Debian's own source
# packages: bzip2, xz-utils (liblzma) and libzstd (Linux uses Debian's libbz2-dev, liblzma-dev
# and libzstd-dev). Installs them under /usr/i686-w64-mingw32, where the mingw toolchain file
# looks (ARKWELL_CODECS_PREFIX installs elsewhere, to try other flags without touching the
# libraries other builds on the machine link). Idempotent: a library is built again when it is
# missing or was built with other flags (the stamp beside it). Decode-only and for size: every
# Windows stub carries these decoders, and speed there comes second. When a library fails to build, the build goes
# on without that method (the stub then refuses it by name), so this script warns and still
# succeeds.
set -uo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
mingw=i686-w64-mingw32
mroot=${ARKWELL_CODECS_PREFIX:-/usr/$mingw}
jobs=${ARKWELL_JOBS:-2}
# -Os, and each function in its own section without unwind tables: the PE linker keeps every
# function an .eh_frame entry names, so --gc-sections drops unused C code only without them (no
# exception ever passes through these libraries: they call back nothing of ours).
size_flags="-Os -ffunction-sections -fdata-sections -fno-asynchronous-unwind-tables"
# Raise when the flags below change, so that machines built with the old ones rebuild.
stamp_text="size-1"

# built LIB: LIB is installed and was built with today's flags.
built() { [ -f "$mroot/lib/$1" ] && [ "$(cat "$mroot/lib/$1.arkwell-stamp" 2>/dev/null)" = "$stamp_text" ]; }
stamp() { echo "$stamp_text" | $SUDO tee "$mroot/lib/$1.arkwell-stamp" >/dev/null; }

want=()
if command -v $mingw-gcc-posix >/dev/null; then
  built libbz2.a || want+=(bzip2)
  built liblzma.a || want+=(xz-utils)
  built libzstd.a || want+=(libzstd)
fi
if [ ${#want[@]} -eq 0 ]; then
  echo "build-codecs: every decoder library is there"
  exit 0
fi

work=$(mktemp -d)
src_list=/etc/apt/sources.list.d/arkwell-codecs-src.sources
cleanup() {
  rm -rf "$work"
  $SUDO rm -f "$src_list" /etc/apt/sources.list.d/arkwell-codecs-src.list
}
trap cleanup EXIT
warn() { echo "build-codecs: $1" >&2; }

if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $SUDO tee "$src_list" >/dev/null
elif [ -f /etc/apt/sources.list ]; then
  grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
    $SUDO tee /etc/apt/sources.list.d/arkwell-codecs-src.list >/dev/null
fi
$SUDO apt-get update -qq || { warn "apt-get update failed"; exit 0; }

# unpack PACKAGE: the upstream source tree of Debian's PACKAGE, printed as a path. The newest
# version first; when its files cannot be fetched (a security update's source is not always
# mirrored), the ones before it.
unpack() {
  mkdir -p "$work/$1"
  local v fetched=""
  for v in $(apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -rV | uniq); do
    rm -f "$work/$1"/*
    if (cd "$work/$1" && apt-get source --download-only -qq "$1=$v" >/dev/null 2>&1); then fetched=$v; break; fi
  done
  [ -n "$fetched" ] || return 1
  local tarball
  tarball=$(ls "$work/$1"/*.orig.tar.* | grep -v '\.asc$' | head -n 1)
  tar -C "$work/$1" -xf "$tarball" 2>/dev/null || return 1
  find "$work/$1" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

for pkg in "${want[@]}"; do
  dir=$(unpack "$pkg") || { warn "the $pkg source package could not be fetched"; continue; }
  case "$pkg" in
    bzip2)
      # BZ_NO_STDIO: no FILE functions, and the engine supplies bz_internal_error (its fprintf
      # would pull the printf family into the stubs).
      if make -C "$dir" -j"$jobs" CC=$mingw-gcc-posix AR=$mingw-ar RANLIB=$mingw-ranlib \
           CFLAGS="-Wall $size_flags -D_FILE_OFFSET_BITS=64 -DBZ_NO_STDIO" libbz2.a >"$work/bzip2.log" 2>&1; then
        $SUDO install -D -m 644 "$dir/libbz2.a" "$mroot/lib/libbz2.a"
        $SUDO install -D -m 644 "$dir/bzlib.h" "$mroot/include/bzlib.h"
        stamp libbz2.a
        echo "build-codecs: installed $mroot/lib/libbz2.a"
      else tail -n 5 "$work/bzip2.log" >&2; warn "bzip2 did not build for Windows"; fi ;;
    libzstd)
      # One Huffman decoder and one sequence decoder instead of two of each, nothing inlined
      # twice, no error strings (the engine names the method and the cause itself).
      if make -C "$dir/lib" -j"$jobs" CC=$mingw-gcc-posix AR=$mingw-ar \
           ZSTD_LIB_COMPRESSION=0 ZSTD_LIB_DICTBUILDER=0 ZSTD_LIB_DEPRECATED=0 ZSTD_LEGACY_SUPPORT=0 \
           CFLAGS="$size_flags" \
           CPPFLAGS="-DZSTD_DISABLE_ASM -DHUF_FORCE_DECOMPRESS_X1 -DZSTD_FORCE_DECOMPRESS_SEQUENCES_SHORT -DZSTD_NO_INLINE -DZSTD_STRIP_ERROR_STRINGS" \
           libzstd.a >"$work/zstd.log" 2>&1; then
        $SUDO install -D -m 644 "$dir/lib/libzstd.a" "$mroot/lib/libzstd.a"
        for h in zstd.h zstd_errors.h zdict.h; do $SUDO install -D -m 644 "$dir/lib/$h" "$mroot/include/$h"; done
        stamp libzstd.a
        echo "build-codecs: installed $mroot/lib/libzstd.a"
      else tail -n 5 "$work/zstd.log" >&2; warn "libzstd did not build for Windows"; fi ;;
    xz-utils)
      # --enable-small: the CRC tables are computed at start, not carried.
      if (cd "$dir" && ./configure -q --host=$mingw CC=$mingw-gcc-posix CFLAGS="$size_flags" \
            --disable-shared --enable-static --enable-small \
            --disable-xz --disable-xzdec --disable-lzmadec --disable-lzmainfo --disable-scripts \
            --disable-doc --disable-nls --disable-encoders --enable-threads=no \
            --prefix="$work/xz-out" >"$work/xz.log" 2>&1 &&
          make -C src/liblzma -j"$jobs" >>"$work/xz.log" 2>&1 && make -C src/liblzma install >>"$work/xz.log" 2>&1); then
        $SUDO install -D -m 644 "$work/xz-out/lib/liblzma.a" "$mroot/lib/liblzma.a"
        $SUDO mkdir -p "$mroot/include/lzma"
        $SUDO cp -r "$work/xz-out/include/lzma.h" "$mroot/include/"
        $SUDO cp -r "$work/xz-out/include/lzma/." "$mroot/include/lzma/"
        stamp liblzma.a
        echo "build-codecs: installed $mroot/lib/liblzma.a"
      else tail -n 5 "$work/xz.log" >&2; warn "liblzma did not build for Windows"; fi ;;
  esac
done
exit 0
