#!/usr/bin/env bash
# Self-extractor assembly of a 512 MiB archive: our MakeSFX (bench_make_sfx) against
# `cat stub zip > out` and `cat stub zip > out && zip -A out`, in one hyperfine run, with the
# ratios. Every result is checked with unzip -t first. Generated data lives in a temporary
# folder (about 1.6 GiB at the peak) that is removed afterwards.
# Usage: bench/make_sfx.sh [BUILD_DIR] [MIB]   (BUILD_DIR defaults to ./build, MIB to 512)
set -euo pipefail
build=${1:-build}
mib=${2:-512}
prog="$build/bench/bench_make_sfx"
[ -x "$prog" ] || { echo "build $prog first (cmake --build $build --target bench_make_sfx)" >&2; exit 1; }
for tool in python3 zip unzip hyperfine; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/arkwell-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
stub="$work/stub.exe"
archive="$work/data.zip"
# A 256 KiB stub and an archive of incompressible stored entries, 8 MiB each.
head -c 262144 /dev/urandom > "$stub"
python3 - "$archive" "$mib" <<'PY'
import os, sys, zipfile
path, mib = sys.argv[1], int(sys.argv[2])
with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as z:
    for i in range(max(1, mib // 8)):
        with z.open(f"part{i:03d}.bin", "w") as f:
            for _ in range(8):
                f.write(os.urandom(1 << 20))
PY
echo "stub $(stat -c %s "$stub") bytes, archive $(stat -c %s "$archive") bytes"

ours="$work/out-arkwell.exe"
cat_out="$work/out-cat.exe"
zipa_out="$work/out-zipA.exe"
"$prog" "$stub" "$archive" "$ours"
cat "$stub" "$archive" > "$zipa_out" && zip -qA "$zipa_out"
unzip -tqq "$ours"
unzip -tqq "$zipa_out"
cmp "$ours" "$zipa_out" && echo "MakeSFX's result equals zip -A's byte for byte"

# Outputs are removed before each run, so no command pays for truncating an old one.
hyperfine -w 2 -r 15 --prepare "rm -f $work/out-*.exe" --export-json "$work/result.json" \
  -n arkwell "$prog $stub $archive $ours" \
  -n cat "cat $stub $archive > $cat_out" \
  -n cat+zip-A "cat $stub $archive > $zipa_out && zip -qA $zipa_out"

python3 - "$work/result.json" <<'PY'
import json, sys
res = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
# A busy machine stretches single runs: the ratios of the medians and of the fastest runs
# are printed beside the ratio of the means.
for stat in ("mean", "median", "min"):
    ours, cat, zipa = (res[k][stat] for k in ("arkwell", "cat", "cat+zip-A"))
    print(f"{stat:6}: arkwell {ours:.3f} s, cat {cat:.3f} s, cat + zip -A {zipa:.3f} s; "
          f"arkwell/cat = {ours / cat:.2f}, arkwell/(cat + zip -A) = {ours / zipa:.2f}")
PY
