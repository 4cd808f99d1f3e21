#!/usr/bin/env bash
# Configures and builds Arkwell: build/win32 with mingw-w64 (i686), build/arm64 (the arm64
# console stub alone, when the cross compiler is there), then build/linux natively, in Release
# (which copies the other builds' stubs beside vostrel for vostrel --target).
# Usage: scripts/build.sh [linux|win32|arm64|all|sanitize]   (default: all)
# sanitize: build/sanitize, the Linux build with AddressSanitizer and UBSan (not part of all).
set -euo pipefail
cd "$(dirname "$0")/.."
which=${1:-all}
jobs=${ARKWELL_JOBS:-2}

if [ "$which" = win32 ] || [ "$which" = all ]; then
  cmake -S . -B build/win32 -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake >/dev/null
  cmake --build build/win32 -j"$jobs"
fi
if [ "$which" = arm64 ] || { [ "$which" = all ] && command -v aarch64-linux-gnu-g++ >/dev/null; }; then
  # Size over speed: nothing but this stub is built here, and every arm64 SFX carries it.
  cmake -S . -B build/arm64 -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel -DARKWELL_CONSOLE_STUB_ONLY=ON \
        -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-aarch64-linux-gnu.cmake >/dev/null
  cmake --build build/arm64 -j"$jobs" --target kelvane-console
fi
if [ "$which" = linux ] || [ "$which" = all ]; then
  cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/linux -j"$jobs"
fi
if [ "$which" = sanitize ]; then
  cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DARKWELL_SANITIZE=ON >/dev/null
  cmake --build build/sanitize -j"$jobs"
fi
