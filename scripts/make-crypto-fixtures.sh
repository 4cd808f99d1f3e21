#!/usr/bin/env bash
# Rebuilds the encrypted interop fixtures in tests/data/crypto/ with the peer tools
# (Info-ZIP zip, 7-Zip 7zz, bsdtar). Salts and random header bytes differ on every run, so
# rebuilt archives differ from the committed ones byte for byte but decrypt to the same text.
set -euo pipefail

OUT="$(cd "$(dirname "$0")/.." && pwd)/tests/data/crypto"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

# The plaintext of every non-empty fixture: 40 numbered lines, 2 080 bytes, compressible.
for i in $(seq -w 1 40); do
  printf 'Line %s: Arkwell decrypts what the peers encrypted.\n' "$i"
done > plain.txt
: > empty.txt
touch -d '2024-03-05 14:37:22' plain.txt empty.txt
cp plain.txt "$OUT/plain.txt"
touch -d '2024-03-05 14:37:22' "$OUT/plain.txt"

rm -f "$OUT"/*.zip

# Info-ZIP zip, traditional encryption.
zip -q -X -0 -P zc-stored "$OUT/infozip-classic-stored.zip" plain.txt
zip -q -X -9 -P zc-deflated "$OUT/infozip-classic-deflated.zip" plain.txt
zip -q -X -0 -P zc-empty "$OUT/infozip-classic-empty.zip" empty.txt
# From a pipe into a pipe: zip cannot seek back, so it sets flag bit 3 and takes the
# check byte from the modification time.
cat plain.txt | zip -q -X -0 -P zc-streamed - - > "$OUT/infozip-classic-streamed.zip"

# 7-Zip: traditional and WinZip AES, stored (-mx0) and deflated (-mx9).
7zz a -bso0 -bsp0 -tzip -mx0 -pz7-zipcrypto -mem=ZipCrypto "$OUT/7z-zipcrypto-stored.zip" plain.txt
for bits in 128 192 256; do
  7zz a -bso0 -bsp0 -tzip -mx0 "-pz7-aes$bits" "-mem=AES$bits" "$OUT/7z-aes$bits-stored.zip" plain.txt
  7zz a -bso0 -bsp0 -tzip -mx9 "-pz7-aes$bits" "-mem=AES$bits" "$OUT/7z-aes$bits-deflated.zip" plain.txt
done
7zz a -bso0 -bsp0 -tzip -mx0 -pz7-aes256 -mem=AES256 "$OUT/7z-aes256-empty.zip" empty.txt

# bsdtar (libarchive): traditional, AES-128 and AES-256.
bsdtar --format zip --options zip:encryption=traditional --passphrase bt-traditional \
  -cf "$OUT/bsdtar-traditional.zip" plain.txt
bsdtar --format zip --options zip:encryption=aes128 --passphrase bt-aes128 \
  -cf "$OUT/bsdtar-aes128.zip" plain.txt
bsdtar --format zip --options zip:encryption=aes256 --passphrase bt-aes256 \
  -cf "$OUT/bsdtar-aes256.zip" plain.txt

ls -l "$OUT"
