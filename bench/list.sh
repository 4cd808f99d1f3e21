#!/usr/bin/env bash
# Listing a 200 000-entry archive: `kelvane -a ARCHIVE -l` against `unzip -l`, `7zz l` and
# `bsdtar -tvf` in one hyperfine run, with the ratio of each peer's time to ours.
# Usage: bench/list.sh [BUILD_DIR] [ENTRIES]   (BUILD_DIR defaults to ./build)
# ARKWELL_BASELINE=/path/to/an/older/kelvane adds that build to the same run ("before").
# The archive is the one bench/load_dir.sh makes (Python's zipfile, stored entries).
set -euo pipefail
build=${1:-build}
entries=${2:-200000}
prog="$build/bin/kelvane"
[ -x "$prog" ] || { echo "build $prog first (cmake --build $build)" >&2; exit 1; }
for tool in python3 unzip 7zz bsdtar hyperfine; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/arkwell-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
archive="$work/entries-$entries.zip"
python3 - "$archive" "$entries" <<'PY'
import sys, zipfile
path, n = sys.argv[1], int(sys.argv[2])
with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as z:
    for i in range(n):
        z.writestr(f"dir{i // 1000:03d}/file{i:06d}.txt", b"x" if i % 2 else b"")
PY
echo "archive: $archive ($(stat -c %s "$archive") bytes, $entries entries)"

# Output goes to /dev/null (hyperfine -N): what is measured is producing the text, not a
# terminal drawing it.
hyperfine -N -w 3 -r 10 --export-json "$work/result.json" \
  -n kelvane "$prog -a $archive -l" \
  -n unzip "unzip -l $archive" \
  -n 7zz "7zz l $archive" \
  -n bsdtar "bsdtar -tvf $archive" \
  ${ARKWELL_BASELINE:+-n before "$ARKWELL_BASELINE -a $archive -l"}

python3 - "$work/result.json" <<'PY'
import json, sys
res = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
ours = res.pop("kelvane")
def med(x): return x["median"]
print(f"kelvane -l: median {med(ours) * 1000:.0f} ms (mean {ours['mean'] * 1000:.0f} ms)")
for name, x in res.items():
    print(f"  {name}: median {med(x) * 1000:.0f} ms, kelvane / {name} = {med(ours) / med(x):.2f}")
PY
