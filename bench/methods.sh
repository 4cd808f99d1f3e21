#!/usr/bin/env bash
# Extraction speed per compression method: kelvane against 7-Zip (and bsdtar and unzip where
# they read the method) in one hyperfine run per method, on one 256 MiB text-like file made
# with 7-Zip (bzip2, LZMA, Deflate64, PPMd), the xz program (method 95) and the zstd program
# (method 93). Reports each tool's median and kelvane's ratio to 7-Zip.
# Usage: bench/methods.sh BIN_DIR [METHODS]   (METHODS: any of "bzip2 lzma xz zstd deflate64 ppmd")
# Data lives in a temporary folder that is removed afterwards (about 1 GiB at most).
set -euo pipefail
bin=$(realpath "$1")
methods=${2:-"bzip2 lzma xz zstd deflate64 ppmd"}
kelvane="$bin/kelvane"
[ -x "$kelvane" ] || { echo "$kelvane is missing" >&2; exit 1; }
for tool in python3 7zz xz zstd hyperfine; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/arkwell-methods.XXXXXX")
trap 'rm -rf "$work"' EXIT

# 32 MiB of distinct text-like data, repeated: no method's window reaches back 32 MiB at the
# levels used here, so the repetition does not flatter any of them.
python3 - "$work/big.txt" <<'PY'
import random, sys
rnd = random.Random(7)
words = ["".join(rnd.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rnd.randint(2, 9))) for _ in range(4000)]
parts, n = [], 0
while n < 32 << 20:
    w = rnd.choice(words) + (" " if rnd.random() < 0.85 else "\n")
    if rnd.random() < 0.09:
        w += rnd.randbytes(3).hex()
    parts.append(w); n += len(w)
piece = "".join(parts).encode()[:32 << 20]
with open(sys.argv[1], "wb") as f:
    for _ in range(8):
        f.write(piece)
PY

# raw_zip OUT METHOD FILE: a one-entry ZIP holding FILE's compressed bytes under METHOD.
raw_zip() {
  python3 - "$@" "$work/big.txt" <<'PY'
import binascii, struct, sys
out, method, packed_path, plain_path = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
crc, size = 0, 0
with open(plain_path, "rb") as f:
    while chunk := f.read(1 << 20):
        crc, size = binascii.crc32(chunk, crc), size + len(chunk)
packed = open(packed_path, "rb").read()
name = b"big.txt"
local = struct.pack("<4sHHHHHLLLHH", b"PK\x03\x04", 63, 0, method, 0, 0x5021, crc, len(packed), size, len(name), 0)
central = struct.pack("<4sHHHHHHLLLHHHHHLL", b"PK\x01\x02", 63, 63, 0, method, 0, 0x5021, crc, len(packed),
                      size, len(name), 0, 0, 0, 0, 0o644 << 16, 0) + name
with open(out, "wb") as f:
    f.write(local + name + packed + central)
    f.write(struct.pack("<4sHHHHLLH", b"PK\x05\x06", 0, 0, 1, 1, len(central), len(local) + len(name) + len(packed), 0))
PY
}

make_archive() {
  local m=$1 z="$work/$1.zip"
  case $m in
    bzip2) (cd "$work" && 7zz a -tzip -mm=BZip2 -mx=5 "$z" big.txt >/dev/null) ;;
    lzma) (cd "$work" && 7zz a -tzip -mm=LZMA -mx=1 "$z" big.txt >/dev/null) ;;
    xz) xz -c -1 -T2 "$work/big.txt" > "$work/packed" && raw_zip "$z" 95 "$work/packed" ;;
    zstd) zstd -q -c -3 "$work/big.txt" > "$work/packed" && raw_zip "$z" 93 "$work/packed" ;;
    deflate64) (cd "$work" && 7zz a -tzip -mm=Deflate64 -mx=5 "$z" big.txt >/dev/null) ;;
    ppmd) (cd "$work" && 7zz a -tzip -mm=PPMd -mx=5 "$z" big.txt >/dev/null) ;;
  esac
  rm -f "$work/packed"
}

printf '%-9s %10s %10s %10s %10s %8s\n' method kelvane 7zz bsdtar unzip "k/7zz"
for m in $methods; do
  make_archive "$m"
  z="$work/$m.zip"
  out="$work/out"
  cmds=(-n kelvane "$kelvane -a $z -d $out -o -q" -n 7zz "7zz x -y -bso0 -o$out $z")
  # The peers that read this method join the run.
  for peer in bsdtar unzip; do
    rm -rf "$out" && mkdir -p "$out"
    if [ $peer = bsdtar ]; then c="bsdtar -xf $z -C $out"; else c="unzip -qo $z -d $out"; fi
    if command -v $peer >/dev/null && $c >/dev/null 2>&1 && cmp -s "$out/big.txt" "$work/big.txt"; then
      cmds+=(-n "$peer" "$c")
    fi
  done
  rm -rf "$out"
  hyperfine -w 1 -r 5 --prepare "rm -rf $out && mkdir -p $out" --export-json "$work/$m.json" "${cmds[@]}" >/dev/null
  python3 - "$work/$m.json" "$m" <<'PY'
import json, statistics, sys
r = {x["command"]: statistics.median(x["times"]) for x in json.load(open(sys.argv[1]))["results"]}
cell = lambda k: f"{r[k]:9.2f}s" if k in r else f"{'-':>10}"
print(f"{sys.argv[2]:9} {cell('kelvane')} {cell('7zz')} {cell('bsdtar')} {cell('unzip')} {r['kelvane'] / r['7zz']:8.2f}")
PY
  rm -f "$z"
done
