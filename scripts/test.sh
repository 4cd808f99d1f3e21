#!/usr/bin/env bash
# Installs what is missing, builds both targets (and the arm64 console stub) and runs every
# test: the Linux tests natively (the arm64 stub under qemu-user among them), then the same
# unit tests as Windows programs under Wine, then the Linux tests again from a third build
# with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh all

echo "== Linux tests =="
ctest --test-dir build/linux --output-on-failure -j2

echo "== Windows (i686) tests under Wine =="
source scripts/wine-env.sh
ctest --test-dir build/win32 --output-on-failure

echo "== Linux tests with AddressSanitizer and UndefinedBehaviorSanitizer =="
bash scripts/build.sh sanitize
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1} \
LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0} \
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
  ctest --test-dir build/sanitize --output-on-failure -j2
echo "== all tests passed =="
