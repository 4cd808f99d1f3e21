#!/usr/bin/env bash
# Builds ISA-L's static library (Intel's SIMD inflate, about twice zlib's speed) from Debian's
# own source package: Debian ships it only as a shared library, and the programs and every
# self-extracting file they make must not depend on one. Installs PREFIX/lib/libisal.a and
# PREFIX/include/isa-l/. x86-64 only; idempotent. When anything fails the build goes on with
# zlib alone, so this script warns and still succeeds.
set -uo pipefail
prefix=${ISAL_PREFIX:-/usr/local}
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ "$(uname -m)" != x86_64 ]; then
  echo "build-isal: not an x86-64 machine, zlib alone is used"
  exit 0
fi
if [ -f "$prefix/lib/libisal.a" ] && [ -f "$prefix/include/isa-l/igzip_lib.h" ]; then
  echo "build-isal: $prefix/lib/libisal.a is there"
  exit 0
fi

work=$(mktemp -d)
src_list=/etc/apt/sources.list.d/arkwell-deb-src.sources
cleanup() {
  rm -rf "$work"
  $SUDO rm -f "$src_list" /etc/apt/sources.list.d/arkwell-deb-src.list
}
trap cleanup EXIT
fail() {
  echo "build-isal: $1; inflating falls back to zlib alone" >&2
  exit 0
}

# Source packages come from the archive the system already uses: a deb-src twin of its own
# Debian source list, removed again at the end.
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $SUDO tee "$src_list" >/dev/null
elif [ -f /etc/apt/sources.list ]; then
  grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' |
    $SUDO tee /etc/apt/sources.list.d/arkwell-deb-src.list >/dev/null
else
  fail "no Debian source list found"
fi
$SUDO apt-get update -qq || fail "apt-get update failed"
(cd "$work" && apt-get source --download-only -qq libisal 2>/dev/null) || fail "the libisal source package could not be fetched"
tar -C "$work" -xf "$work"/libisal_*.orig.tar.* || fail "the source archive did not unpack"
dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
make -C "$dir" -f Makefile.unx -j2 lib >"$work/build.log" 2>&1 || {
  tail -n 20 "$work/build.log" >&2
  fail "the library did not build"
}
$SUDO install -D -m 644 "$dir/bin/isa-l.a" "$prefix/lib/libisal.a"
$SUDO install -d "$prefix/include/isa-l"
$SUDO install -m 644 "$dir"/include/*.h "$prefix/include/isa-l/"
echo "build-isal: installed $prefix/lib/libisal.a"
