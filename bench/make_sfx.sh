#!/usr/bin/env bash
# Self-extractor assembly by the command-line builder: `vostrel A.zip OUT --stub kelvane` against
# `cat kelvane A.zip > OUT` in one hyperfine run, on set (a) of extract.sh (one 512 MiB text-like
# file, zipped by Info-ZIP zip -6); prints both means, the ratio vostrel/cat and vostrel's peak
# RSS. vostrel's result is checked with unzip -t first.
# Usage: bench/make_sfx.sh [BIN_DIR] [RUNS]   (BIN_DIR defaults to ./build/linux/bin, RUNS to 10)
# Generated data lives in a temporary folder (about 1.1 GiB at the peak) that is removed afterwards.
set -euo pipefail
bin=${1:-build/linux/bin}
runs=${2:-10}
prog="$(realpath "$bin/vostrel")"
stub="$(realpath "$bin/kelvane")"
here="$(dirname "$(realpath "$0")")"
for f in "$prog" "$stub"; do
  [ -x "$f" ] || { echo "build $f first" >&2; exit 1; }
done
for tool in python3 zip unzip hyperfine; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/arkwell-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
archive="$work/a.zip"
sfx="$work/out.sfx"
cat_out="$work/out.cat"

# The same bytes as extract.sh's set (a), zipped the same way.
mkdir -p "$work/src"
python3 "$here/make_data.py" a "$work/src"
(cd "$work/src" && zip -q -r -6 -X "$archive" .)
rm -rf "$work/src"
echo "stub $(stat -c %s "$stub") bytes, archive $(stat -c %s "$archive") bytes"

# A timing of a wrong result is worthless: check vostrel's output once before measuring.
"$prog" "$archive" "$sfx" --stub "$stub" >/dev/null
unzip -tqq "$sfx"
cat "$stub" "$archive" > "$cat_out" && zip -qA "$cat_out"
if cmp -s "$sfx" "$cat_out"; then
  echo "vostrel's result equals cat + zip -A's byte for byte"
else
  echo "note: vostrel's result differs from cat + zip -A's (unzip -t passed)"
fi

# Outputs are removed before each run, so every run creates its file afresh.
hyperfine -w 1 -r "$runs" --prepare "rm -f $sfx $cat_out" --export-json "$work/result.json" \
  -n vostrel "$prog $archive $sfx --stub $stub" \
  -n cat "cat $stub $archive > $cat_out"

# Peak RSS of one vostrel run, in KiB.
rm -f "$sfx"
if [ -x /usr/bin/time ]; then
  rss_kb=$(/usr/bin/time -v "$prog" "$archive" "$sfx" --stub "$stub" 2>&1 >/dev/null |
           awk '/Maximum resident/ {print $6}')
else
  rss_kb=$(python3 - "$prog" "$archive" "$sfx" --stub "$stub" <<'PY'
import resource, subprocess, sys
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
PY
)
fi
rm -f "$sfx" "$cat_out"

echo
python3 - "$work/result.json" "$rss_kb" "$SECONDS" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
ours, cat = r["vostrel"], r["cat"]
print(f"mean:   vostrel {ours['mean']:.3f} s (± {ours['stddev']:.3f}), "
      f"cat {cat['mean']:.3f} s (± {cat['stddev']:.3f}), "
      f"ratio vostrel/cat {ours['mean'] / cat['mean']:.2f} (target at most 1.5)")
# A busy machine stretches single runs: the ratio of the medians is less sensitive to that.
print(f"median: vostrel {ours['median']:.3f} s, cat {cat['median']:.3f} s, "
      f"ratio {ours['median'] / cat['median']:.2f}")
print(f"peak RSS vostrel {int(sys.argv[2]) / 1024:.1f} MiB; whole script {sys.argv[3]} s")
PY
