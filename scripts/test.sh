#!/usr/bin/env bash
# Installs what is missing, builds both targets and runs every test: the Linux tests
# natively, then the same unit tests as Windows programs under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh all

echo "== Linux tests =="
ctest --test-dir build/linux --output-on-failure -j2

echo "== Windows (i686) tests under Wine =="
source scripts/wine-env.sh
ctest --test-dir build/win32 --output-on-failure
echo "== all tests passed =="
