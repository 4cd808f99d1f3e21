#!/usr/bin/env bash
# Encrypted extraction speed: our ExtractFiles (bench_extract) against 7-Zip and bsdtar on the
# 512 MiB text-like file (set a of extract.sh), zipped by 7-Zip with AES-256, with ZipCrypto and
# unencrypted, one hyperfine run per archive; prints each ratio to the fastest peer and our
# AES-256 time over our unencrypted time.
# Usage: bench/extract_encrypted.sh [BUILD_DIR] [RUNS]   (BUILD_DIR defaults to ./build, RUNS to 3)
# Generated data lives in a temporary folder that is removed afterwards (about 2 GiB at most).
set -euo pipefail
build=${1:-build}
runs=${2:-3}
prog="$(realpath "$build/bench/bench_extract")"
here="$(dirname "$(realpath "$0")")"
[ -x "$prog" ] || { echo "build $prog first (cmake --build $build --target bench_extract)" >&2; exit 1; }
for tool in python3 7zz bsdtar hyperfine; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/arkwell-bench-crypto.XXXXXX")
trap 'rm -rf "$work"' EXIT
out="$work/out"
# A throwaway password for generated data. The peers only take it on their command line; ours
# reads it from a file so that it never shows in a process list.
pass="Bench-crypto-7f3a"
passfile="$work/password"
(umask 077 && printf '%s\n' "$pass" > "$passfile")

mkdir -p "$work/src"
python3 "$here/make_data.py" a "$work/src"
want=$(sha256sum < "$work/src/big.bin")
for kind in aes256 zipcrypto plain; do
  case $kind in
    aes256) enc=(-mem=AES256 "-p$pass") ;;
    zipcrypto) enc=(-mem=ZipCrypto "-p$pass") ;;
    plain) enc=() ;;
  esac
  (cd "$work/src" && 7zz a -tzip -mx=5 "${enc[@]}" -bd -bso0 "$work/$kind.zip" big.bin)
done
rm -rf "$work/src"

declare -A label=([aes256]="AES-256" [zipcrypto]="ZipCrypto" [plain]="unencrypted")
for kind in aes256 zipcrypto plain; do
  zipfile="$work/$kind.zip"
  echo "== ${label[$kind]}: $(stat -c %s "$zipfile") bytes =="
  # A timing of a wrong result is worthless: check our output once before measuring.
  rm -rf "$out" && mkdir -p "$out"
  "$prog" --password-file "$passfile" "$zipfile" "$out"
  [ "$(sha256sum < "$out/big.bin")" = "$want" ] || { echo "arkwell extracted wrong data" >&2; exit 1; }
  hyperfine -N -w 1 -r "$runs" --prepare "sh -c 'rm -rf $out && mkdir -p $out'" \
    --export-json "$work/$kind.json" \
    -n arkwell "$prog --password-file $passfile $zipfile $out" \
    -n 7zz "7zz x -y -bd -bso0 -p$pass -o$out $zipfile" \
    -n bsdtar "bsdtar --passphrase $pass -xf $zipfile -C $out"
done
rm -rf "$out"

echo
python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
ours = {}
for kind, name in (("aes256", "AES-256"), ("zipcrypto", "ZipCrypto"), ("plain", "unencrypted")):
    r = {x["command"]: (x["mean"], x["user"], x["system"])
         for x in json.load(open(f"{work}/{kind}.json"))["results"]}
    mine = r.pop("arkwell")
    ours[kind] = mine[0]
    best = min(r, key=lambda k: r[k][0])
    peers = ", ".join(f"{k} {v[0]:.2f} s ({v[1]:.2f} user)" for k, v in sorted(r.items()))
    print(f"{name}: arkwell {mine[0]:.2f} s ({mine[1]:.2f} user, {mine[2]:.2f} system), {peers}; "
          f"ratio to fastest peer {best}: {mine[0] / r[best][0]:.2f}")
print(f"arkwell AES-256 / unencrypted: {ours['aes256'] / ours['plain']:.2f}")
PY
