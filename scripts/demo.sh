#!/usr/bin/env bash
# The main job: installs, builds, and makes a self-extracting file from a sample archive.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh linux

if [ ! -x build/linux/builder/vostrel ] || [ ! -x build/linux/stub/kelvane ]; then
  echo
  echo "Built so far: the platform layer and the engine library (build/linux/engine/libarkwell.a)."
  echo "The programs vostrel and kelvane do not exist yet, so no self-extracting file is made."
  exit 0
fi

work=$(mktemp -d)
mkdir -p "$work/sample/docs"
echo "Hello from Arkwell" > "$work/sample/hello.txt"
seq 1 20000 > "$work/sample/docs/numbers.txt"
(cd "$work/sample" && zip -qr "$work/sample.zip" .)
build/linux/builder/vostrel "$work/sample.zip" "$work/sample-sfx"
echo "Self-extracting file: $work/sample-sfx (run it, or: $work/sample-sfx -d DIR)"
