#!/usr/bin/env bash
# Installs everything Arkwell builds and tests with on Debian 12: compilers, libraries,
# the mingw-w64 cross toolchain, Wine (32-bit), Xvfb tooling and the peer ZIP tools; then
# ISA-L's static library from Debian's source package (scripts/build-isal.sh) and the
# decoders' libraries for mingw (scripts/build-codecs.sh).
# Idempotent: returns quickly when everything is already there.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  zlib1g-dev nettle-dev libgtest-dev googletest libbz2-dev liblzma-dev libzstd-dev
  libfltk1.3-dev libx11-dev libxext-dev libxft-dev libxinerama-dev libxcursor-dev
  libxrender-dev libxfixes-dev libfontconfig1-dev
  # the static archives the Linux programs are linked from (FLTK's and X's dependencies)
  libxcb1-dev libxau-dev libxdmcp-dev libfreetype-dev libpng-dev libbrotli-dev libbz2-dev
  libexpat1-dev
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix libz-mingw-w64-dev
  wine wine32:i386
  xvfb xdotool x11-utils imagemagick xclip
  zip unzip 7zip libarchive-tools python3 hyperfine xz-utils zstd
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
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
bash "$(dirname "$0")/build-isal.sh"
bash "$(dirname "$0")/build-codecs.sh"
echo "install-deps: done"
