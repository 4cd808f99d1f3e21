#!/usr/bin/env bash
# Installs everything Arkwell builds and tests with on Debian 12: compilers, libraries,
# the mingw-w64 cross toolchain, the arm64 cross compiler with arm64 zlib, Nettle and the
# decoders' libraries and qemu-user to run its result, Wine (32-bit), Xvfb tooling and the peer
# ZIP tools; then ISA-L's static library from Debian's source package (scripts/build-isal.sh)
# and, built for size from Debian's source packages, the decoders' libraries for mingw and
# arm64 and the Linux window's freetype (scripts/build-codecs.sh).
# Idempotent: returns quickly when everything is already there.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  zlib1g-dev nettle-dev libgtest-dev googletest libbz2-dev liblzma-dev libzstd-dev
  libfltk1.3-dev libx11-dev libxext-dev libxft-dev libxinerama-dev libxcursor-dev
  libxrender-dev libxfixes-dev libfontconfig1-dev
  # the static archives the Linux stub kelvane is linked from (FLTK's and X's dependencies)
  libxcb1-dev libxau-dev libxdmcp-dev libfreetype-dev libpng-dev libbrotli-dev libbz2-dev
  libexpat1-dev
  # the arm64 console stub, cross-built and run under qemu-user
  gcc-aarch64-linux-gnu g++-aarch64-linux-gnu zlib1g-dev:arm64 nettle-dev:arm64 qemu-user-static
  libbz2-dev:arm64 liblzma-dev:arm64 libzstd-dev:arm64
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix libz-mingw-w64-dev
  wine wine32:i386
  xvfb xdotool x11-utils imagemagick xclip
  zip unzip 7zip libarchive-tools python3 hyperfine xz-utils zstd
  # signing a Windows self-extracting file in the installer test
  osslsigncode openssl
  clang nasm
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: every package is installed"
else
  echo "install-deps: installing ${missing[*]}"
  for arch in i386 arm64; do
    if ! dpkg --print-foreign-architectures | grep -qx $arch; then
      $SUDO dpkg --add-architecture $arch
    fi
  done
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
bash "$(dirname "$0")/build-isal.sh"
bash "$(dirname "$0")/build-codecs.sh"
echo "install-deps: done"
