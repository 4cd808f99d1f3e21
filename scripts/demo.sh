#!/usr/bin/env bash
# The main job: installs what is missing, builds, and makes a self-extracting file from a
# sample archive with vostrel, then runs it to show that it extracts itself.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh linux

bin=build/linux/bin
if [ ! -x "$bin/vostrel" ] || [ ! -x "$bin/kelvane" ]; then
  echo "vostrel or kelvane did not build; see the build output above." >&2
  exit 1
fi

out=${ARKWELL_DEMO_DIR:-$(mktemp -d)}
mkdir -p "$out/sample/docs"
echo "Hello from Arkwell" > "$out/sample/hello.txt"
seq 1 20000 > "$out/sample/docs/numbers.txt"
rm -f "$out/sample.zip"
(cd "$out/sample" && zip -qr "$out/sample.zip" .)

"$bin/vostrel" "$out/sample.zip" "$out/sample-sfx"
chmod +x "$out/sample-sfx"
"$out/sample-sfx" --list
"$out/sample-sfx" -q -o -d "$out/extracted"
diff -r "$out/sample" "$out/extracted" && echo "extracted tree matches the sample"
echo
echo "Self-extracting file: $out/sample-sfx"
echo "Run it for its window, or '$out/sample-sfx -d DIR' to extract from the command line."
