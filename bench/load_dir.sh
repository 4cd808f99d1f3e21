#!/usr/bin/env bash
# Opening a 200 000-entry archive: our LoadDir (bench_load_dir) against Python's zipfile and
# unzip -Z1, in one hyperfine run, with the ratios and our heap use per entry.
# Usage: bench/load_dir.sh [BUILD_DIR] [ENTRIES]   (BUILD_DIR defaults to ./build)
set -euo pipefail
build=${1:-build}
entries=${2:-200000}
prog="$build/bench/bench_load_dir"
[ -x "$prog" ] || { echo "build $prog first (cmake --build $build --target bench_load_dir)" >&2; exit 1; }
for tool in python3 unzip hyperfine; do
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

hyperfine -N -w 3 -r 15 --export-json "$work/result.json" \
  -n arkwell "$prog $archive" \
  -n python-zipfile "python3 -c 'import zipfile,sys; zipfile.ZipFile(sys.argv[1]).namelist()' $archive" \
  -n unzip-Z1 "unzip -Z1 $archive"

python3 - "$work/result.json" <<'PY'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
ours = r["arkwell"]
print(f"arkwell {ours*1000:.1f} ms; python zipfile is {r['python-zipfile']/ours:.2f}x slower, "
      f"unzip -Z1 is {r['unzip-Z1']/ours:.2f}x slower")
PY
"$prog" "$archive" --memory
