#!/usr/bin/env bash
# Extraction speed and peak memory: our ExtractFiles (bench_extract) against unzip, 7-Zip and
# bsdtar in one hyperfine run per data set, with the ratio to the fastest peer (medians of 5).
#   a  one 512 MiB file, deflated about 3:1      c  one 512 MiB file, stored
#   b  20 000 files of 1-16 KiB in 200 folders   d  200 000 tiny entries
# Usage: bench/extract.sh [BUILD_DIR] [SETS]   (BUILD_DIR defaults to ./build, SETS to "a b c d")
# ARKWELL_BASELINE=/path/to/an/older/bench_extract adds that build to the same run ("before"),
# with the ratio of this build to it.
# Generated data lives in a temporary folder that is removed afterwards (about 2 GiB at most).
set -euo pipefail
build=${1:-build}
sets=${2:-"a b c d"}
prog="$(realpath "$build/bench/bench_extract")"
here="$(dirname "$(realpath "$0")")"
[ -x "$prog" ] || { echo "build $prog first (cmake --build $build --target bench_extract)" >&2; exit 1; }
for tool in python3 zip unzip 7zz bsdtar hyperfine /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/arkwell-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
out="$work/out"

# Input trees, each zipped by Info-ZIP zip (level 6, or stored for c) and then removed.
make_set() {
  local set=$1 src="$work/src-$1"
  mkdir -p "$src"
  python3 "$here/make_data.py" "$set" "$src"
  local level=-6
  [ "$set" = c ] && level=-0
  (cd "$src" && zip -q -r $level -X "$work/$set.zip" .)
  rm -rf "$src"
}

declare -A label=([a]="512 MiB deflated" [b]="20 000 files" [c]="512 MiB stored" [d]="200 000 tiny")
summary="$work/summary.txt"
: > "$summary"
for set in $sets; do
  make_set "$set"
  zipfile="$work/$set.zip"
  echo "== set $set (${label[$set]}): $(stat -c %s "$zipfile") bytes =="
  hyperfine -N -w 1 -r 5 --prepare "sh -c 'rm -rf $out && mkdir -p $out'" --export-json "$work/$set.json" \
    -n arkwell "$prog $zipfile $out" \
    -n unzip "unzip -o -q $zipfile -d $out" \
    -n 7zz "7zz x -y -bd -bso0 -o$out $zipfile" \
    -n bsdtar "bsdtar -xf $zipfile -C $out" \
    ${ARKWELL_BASELINE:+-n before "$ARKWELL_BASELINE $zipfile $out"}
  rm -rf "$out"
  mem() {
    rm -rf "$out"; mkdir -p "$out"
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk '/Maximum resident/ {print $6}'
  }
  ours_kb=$(mem "$prog" "$zipfile" "$out")
  unzip_kb=$(mem unzip -o -q "$zipfile" -d "$out")
  bsdtar_kb=$(mem bsdtar -xf "$zipfile" -C "$out")
  sevenz_kb=$(mem 7zz x -y -bd -bso0 "-o$out" "$zipfile")
  rm -rf "$out"
  python3 - "$work/$set.json" "$set" "$ours_kb" "$unzip_kb" "$bsdtar_kb" "$sevenz_kb" >> "$summary" <<'PY'
import json, statistics, sys
r = {x["command"]: statistics.median(x["times"]) for x in json.load(open(sys.argv[1]))["results"]}
ours = r.pop("arkwell")
before = r.pop("before", None)
best = min(r, key=r.get)
if before:
    print(f"set {sys.argv[2]}: before {before:.2f} s, now {ours:.2f} s, ratio now/before {ours / before:.3f}")
print(f"set {sys.argv[2]}: arkwell {ours:.2f} s, fastest peer {best} {r[best]:.2f} s, "
      f"ratio {ours / r[best]:.2f}; peak RSS arkwell {int(sys.argv[3]) / 1024:.1f} MiB, "
      f"unzip {int(sys.argv[4]) / 1024:.1f}, bsdtar {int(sys.argv[5]) / 1024:.1f}, "
      f"7zz {int(sys.argv[6]) / 1024:.1f}")
PY
  rm -f "$zipfile"
done
echo
cat "$summary"
