#!/usr/bin/env bash
# Builds static libraries from Debian's own source packages, for size:
# - the decoders (bzip2, xz-utils for liblzma, libzstd), decode-only, for the stubs built for
#   size: mingw-w64 i686 (the Windows programs), installed under /usr/i686-w64-mingw32, where the
#   mingw toolchain file looks; aarch64 Linux (the arm64 console stub), under
#   /usr/local/aarch64-linux-gnu, which the arm64 toolchain file searches before Debian's arm64
#   packages. Every stub of those machines carries them, and speed there comes second. The
#   x86-64 Linux programs keep Debian's libbz2-dev, liblzma-dev and libzstd-dev, built for speed.
# - freetype for the Linux window programs, under /usr/local/lib/arkwell-freetype, where ui/fltk
#   looks first: the version and patches of Debian's libfreetype-dev (whose headers FLTK, Xft
#   and fontconfig were built with), without brotli, which only WOFF2 web fonts need (209 KiB
#   less in kelvane).
# - the C sources of the Deflate64 and PPMd decoders, which no Debian package builds as a
#   library, unpacked into /usr/local/src/arkwell-codecs, where engine/CMakeLists.txt compiles
#   them for every target.
# ARKWELL_CODECS_PREFIX, ARKWELL_CODECS_PREFIX_ARM64 and ARKWELL_FREETYPE_PREFIX install
# elsewhere, to try other flags without touching the libraries other builds on the machine link.
# Idempotent: a library is built again when it is missing or was built with other flags (the
# stamp beside it). When a library fails to build, the build goes on without it (a stub then
# refuses that method by name; kelvane links Debian's freetype), so this script warns and still
# succeeds.
set -uo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
jobs=${ARKWELL_JOBS:-2}
# -Os, and each function in its own section without unwind tables: the PE linker keeps every
# function an .eh_frame entry names, so --gc-sections drops unused C code only without them (no
# exception ever passes through these libraries: they call back nothing of ours).
size_flags="-Os -ffunction-sections -fdata-sections -fno-asynchronous-unwind-tables"
# Raise when the flags below change, so that machines built with the old ones rebuild.
stamp_text="size-1"

# The targets: name, C compiler, binutils prefix, --host, install prefix.
targets=()
if command -v i686-w64-mingw32-gcc-posix >/dev/null; then
  targets+=("windows i686-w64-mingw32-gcc-posix i686-w64-mingw32 i686-w64-mingw32 ${ARKWELL_CODECS_PREFIX:-/usr/i686-w64-mingw32}")
fi
if command -v aarch64-linux-gnu-gcc >/dev/null; then
  targets+=("arm64 aarch64-linux-gnu-gcc aarch64-linux-gnu aarch64-linux-gnu ${ARKWELL_CODECS_PREFIX_ARM64:-/usr/local/aarch64-linux-gnu}")
fi

# built PREFIX LIB: LIB is installed under PREFIX and was built with today's flags.
built() { [ -f "$1/lib/$2" ] && [ "$(cat "$1/lib/$2.arkwell-stamp" 2>/dev/null)" = "$stamp_text" ]; }
stamp() { echo "$stamp_text" | $SUDO tee "$1/lib/$2.arkwell-stamp" >/dev/null; }

want=()
for t in "${targets[@]}"; do
  read -r name cc tools host root <<<"$t"
  built "$root" libbz2.a || want+=("bzip2 $t")
  built "$root" liblzma.a || want+=("xz-utils $t")
  built "$root" libzstd.a || want+=("libzstd $t")
done
ft_root=${ARKWELL_FREETYPE_PREFIX:-/usr/local/lib/arkwell-freetype}
if [ "$(uname -m)" = x86_64 ] && command -v gcc >/dev/null; then
  built "$ft_root" libfreetype.a || want+=("freetype linux gcc x86_64-linux-gnu x86_64-linux-gnu $ft_root")
fi
# The decoders kept as sources: folder, then the files engine/CMakeLists.txt compiles or includes.
csrc=/usr/local/src/arkwell-codecs
infback9_files=(infback9.c inftree9.c infback9.h inftree9.h inflate9.h inffix9.h zutil.h zlib.h zconf.h)
ppmd8_files=(Ppmd8.c Ppmd8Dec.c Ppmd8.h Ppmd.h Precomp.h Compiler.h CpuArch.h 7zTypes.h 7zWindows.h)
want_src=()
[ -f $csrc/infback9/SOURCE ] || want_src+=(infback9)
[ -f $csrc/ppmd8/SOURCE ] || want_src+=(ppmd8)

if [ ${#want[@]} -eq 0 ] && [ ${#want_src[@]} -eq 0 ]; then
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

# unpack PACKAGE TARGET: the upstream source tree of Debian's PACKAGE, fetched once and
# unpacked afresh for each target, printed as a path. The newest version first; when its files
# cannot be fetched (a security update's source is not always mirrored), the ones before it.
unpack() {
  local dl="$work/dl/$1"
  if [ ! -f "$dl/fetched" ]; then
    mkdir -p "$dl"
    local v
    for v in $(apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -rV | uniq); do
      rm -f "$dl"/*
      if (cd "$dl" && apt-get source --download-only -qq "$1=$v" >/dev/null 2>&1); then touch "$dl/fetched"; break; fi
    done
    [ -f "$dl/fetched" ] || return 1
  fi
  mkdir -p "$work/$2/$1"
  if [ "${3:-}" = patched ]; then
    # With Debian's patches (its security fixes among them).
    dpkg-source --no-check -x "$dl"/*.dsc "$work/$2/$1/src" >/dev/null 2>&1 || return 1
    echo "$work/$2/$1/src"
    return 0
  fi
  local tarball
  tarball=$(ls "$dl"/*.orig.tar.* | grep -v '\.asc$' | head -n 1)
  tar -C "$work/$2/$1" -xf "$tarball" 2>/dev/null || return 1
  find "$work/$2/$1" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

# unpack_files PACKAGE [MEMBER...]: the upstream source tree of Debian's PACKAGE, printed as a path;
# with MEMBERs (tar wildcards), only those files of it. The newest version first; when its
# files cannot be fetched (a security update's source is not always mirrored), the ones before
# it.
unpack_files() {
  local pkg=$1
  shift
  mkdir -p "$work/$pkg"
  local v fetched=""
  for v in $(apt-cache showsrc "$pkg" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -rV | uniq); do
    rm -f "$work/$pkg"/*
    if (cd "$work/$pkg" && apt-get source --download-only -qq "$pkg=$v" >/dev/null 2>&1); then fetched=$v; break; fi
  done
  [ -n "$fetched" ] || return 1
  echo "$pkg $fetched" >"$work/$pkg.version"
  local tarball
  tarball=$(ls "$work/$pkg"/*.orig.tar.* | grep -v '\.asc$' | head -n 1)
  if [ $# -gt 0 ]; then
    tar -C "$work/$pkg" -xf "$tarball" --wildcards "$@" 2>/dev/null || return 1
  else
    tar -C "$work/$pkg" -xf "$tarball" 2>/dev/null || return 1
  fi
  find "$work/$pkg" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

for w in "${want[@]}"; do
  read -r pkg name cc tools host root <<<"$w"
  how=""
  [ "$pkg" = freetype ] && how=patched
  dir=$(unpack "$pkg" "$name" $how) || { warn "the $pkg source package could not be fetched"; continue; }
  log="$work/$name-$pkg.log"
  case "$pkg" in
    bzip2)
      # Windows: BZ_NO_STDIO, no FILE functions, and the engine supplies bz_internal_error (its
      # fprintf would pull the printf family into the stubs; static glibc has it anyway).
      bz_flags=""
      [ "$name" = windows ] && bz_flags="-DBZ_NO_STDIO"
      if make -C "$dir" -j"$jobs" CC="$cc" AR="$tools-ar" RANLIB="$tools-ranlib" \
           CFLAGS="-Wall $size_flags -D_FILE_OFFSET_BITS=64 $bz_flags" libbz2.a >"$log" 2>&1; then
        $SUDO install -D -m 644 "$dir/libbz2.a" "$root/lib/libbz2.a"
        $SUDO install -D -m 644 "$dir/bzlib.h" "$root/include/bzlib.h"
        stamp "$root" libbz2.a
        echo "build-codecs: installed $root/lib/libbz2.a"
      else tail -n 5 "$log" >&2; warn "bzip2 did not build for $name"; fi ;;
    libzstd)
      # One Huffman decoder and one sequence decoder instead of two of each, nothing inlined
      # twice, no error strings (the engine names the method and the cause itself).
      if make -C "$dir/lib" -j"$jobs" CC="$cc" AR="$tools-ar" \
           ZSTD_LIB_COMPRESSION=0 ZSTD_LIB_DICTBUILDER=0 ZSTD_LIB_DEPRECATED=0 ZSTD_LEGACY_SUPPORT=0 \
           CFLAGS="$size_flags" \
           CPPFLAGS="-DZSTD_DISABLE_ASM -DHUF_FORCE_DECOMPRESS_X1 -DZSTD_FORCE_DECOMPRESS_SEQUENCES_SHORT -DZSTD_NO_INLINE -DZSTD_STRIP_ERROR_STRINGS" \
           libzstd.a >"$log" 2>&1; then
        $SUDO install -D -m 644 "$dir/lib/libzstd.a" "$root/lib/libzstd.a"
        for h in zstd.h zstd_errors.h zdict.h; do $SUDO install -D -m 644 "$dir/lib/$h" "$root/include/$h"; done
        stamp "$root" libzstd.a
        echo "build-codecs: installed $root/lib/libzstd.a"
      else tail -n 5 "$log" >&2; warn "libzstd did not build for $name"; fi ;;
    xz-utils)
      # --enable-small: the CRC tables are computed at start, not carried. Linux keeps the
      # threaded decoder, which the engine uses for large .xz entries.
      threads=no
      [ "$name" = windows ] || threads=posix
      if (cd "$dir" && ./configure -q --host="$host" CC="$cc" CFLAGS="$size_flags" \
            --disable-shared --enable-static --enable-small \
            --disable-xz --disable-xzdec --disable-lzmadec --disable-lzmainfo --disable-scripts \
            --disable-doc --disable-nls --disable-encoders --enable-threads=$threads \
            --prefix="$work/$name-xz-out" >"$log" 2>&1 &&
          make -C src/liblzma -j"$jobs" >>"$log" 2>&1 && make -C src/liblzma install >>"$log" 2>&1); then
        $SUDO install -D -m 644 "$work/$name-xz-out/lib/liblzma.a" "$root/lib/liblzma.a"
        $SUDO mkdir -p "$root/include/lzma"
        $SUDO cp -r "$work/$name-xz-out/include/lzma.h" "$root/include/"
        $SUDO cp -r "$work/$name-xz-out/include/lzma/." "$root/include/lzma/"
        stamp "$root" liblzma.a
        echo "build-codecs: installed $root/lib/liblzma.a"
      else tail -n 5 "$log" >&2; warn "liblzma did not build for $name"; fi ;;
    freetype)
      # Every font driver, PNG (colour bitmap glyphs) and zlib stay: text looks as with
      # Debian's build. -fPIC: kelvane is a PIE. Sections per function, as the rest is built.
      if (cd "$dir" && ./configure -q --disable-shared --enable-static --with-zlib=yes --with-png=yes \
            --without-brotli --without-bzip2 --without-harfbuzz \
            CFLAGS="-O2 -fPIC -ffunction-sections -fdata-sections" --prefix="$work/ft-out" >"$log" 2>&1 &&
          make -j"$jobs" >>"$log" 2>&1 && make install >>"$log" 2>&1); then
        $SUDO install -D -m 644 "$work/ft-out/lib/libfreetype.a" "$root/lib/libfreetype.a"
        stamp "$root" libfreetype.a
        echo "build-codecs: installed $root/lib/libfreetype.a"
      else tail -n 5 "$log" >&2; warn "freetype did not build: kelvane links Debian's, with brotli"; fi ;;
  esac
done

# place NAME FROM FILE...: copies FILEs (paths under FROM) into $csrc/NAME, whole or not at all,
# with a SOURCE note naming the package they came from.
place() {
  local name=$1 from=$2 f
  shift 2
  local stage=$work/place-$name
  mkdir -p "$stage"
  for f in "$@"; do
    cp "$from/$f" "$stage/" 2>/dev/null || { warn "$name: $f is missing from its source package"; return 1; }
  done
  cat "$work"/*.version >"$stage/SOURCE"
  $SUDO mkdir -p "$csrc"
  $SUDO rm -rf "$csrc/$name"
  $SUDO cp -r "$stage" "$csrc/$name"
  echo "build-codecs: unpacked $csrc/$name"
}

for name in "${want_src[@]}"; do
  rm -f "$work"/*.version
  case "$name" in
    infback9)
      # Debian's zlib source package leaves contrib/ out; binutils carries zlib whole.
      if dir=$(unpack_files binutils '*/zlib/contrib/infback9/*' '*/zlib/zutil.h' '*/zlib/zlib.h' '*/zlib/zconf.h'); then
        srcs=()
        for f in "${infback9_files[@]}"; do
          case $f in z*) srcs+=("zlib/$f") ;; *) srcs+=("zlib/contrib/infback9/$f") ;; esac
        done
        place infback9 "$dir" "${srcs[@]}" || warn "Deflate64 will not be decoded"
      else warn "the binutils source package could not be fetched: Deflate64 will not be decoded"; fi ;;
    ppmd8)
      if dir=$(unpack_files 7zip "${ppmd8_files[@]/#/*/C/}"); then
        place ppmd8 "$dir" "${ppmd8_files[@]/#/C/}" || warn "PPMd will not be decoded"
      else warn "the 7zip source package could not be fetched: PPMd will not be decoded"; fi ;;
  esac
done
exit 0
