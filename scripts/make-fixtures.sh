#!/usr/bin/env bash
# Regenerates the peer-tool fixtures in tests/data (not tests/data/crypto) and their .expect files.
# Needs Info-ZIP zip and zipinfo, 7zz, bsdtar and python3. Inputs have fixed contents and times
# and TZ is UTC, so most outputs are byte-identical on every run; tests/data/README.md names the
# few fields a tool fills from the clock.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT="$ROOT/tests/data"
EXPECT="$ROOT/scripts/fixture_expect.py"
export TZ=UTC LC_ALL=C.UTF-8
STAMP='2024-03-05 10:20:30'

for tool in zip zipinfo 7zz bsdtar python3; do
  command -v "$tool" >/dev/null || { echo "make-fixtures: $tool is missing" >&2; exit 1; }
done

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

# ---- inputs ----
mkdir -p src/dir
printf 'Hello, Arkwell.\nThis line repeats. This line repeats. This line repeats.\n' > src/hello.txt
: > src/empty.txt
# 700 pseudo-random bytes: deflate cannot shrink them.
python3 -c 'import random,sys; sys.stdout.buffer.write(random.Random(1).randbytes(700))' > src/dir/data.bin

mkdir -p tree/docs/notes/deep tree/empty-folder tree/bin
python3 - <<'EOF'
import random
# About 300 KiB of text that deflates to a few KiB.
with open('tree/big.txt', 'w', newline='\n') as f:
    n = 0
    while f.tell() < 300 * 1024:
        f.write('Line %03d: the quick brown fox jumps over the lazy dog.\n' % (n % 200))
        n += 1
open('tree/docs/readme.txt', 'w', newline='\n').write('Read me first.\n')
open('tree/docs/notes/todo.txt', 'w', newline='\n').write('1. extract\n2. compare\n' * 40)
open('tree/docs/notes/deep/leaf.txt', 'w', newline='\n').write('leaf\n')
open('tree/bin/random.bin', 'wb').write(random.Random(2).randbytes(3000))
open('tree/bin/one.bin', 'wb').write(b'\x01')
open('tree/zero.txt', 'w').close()
EOF

mkdir -p s7/Ordner
printf 'seven zip\n' > s7/Ordner/inner.txt
printf 'Grüße aus Köln\n' > 's7/Grüße.txt'
python3 -c "open('s7/Ordner/lines.txt','w',newline='\n').write(''.join('Zeile %d\n' % (i % 10) for i in range(400)))"

# A fake stub: 4096 bytes starting "MZ"; never run, only placed in front of archives.
printf 'MZ Arkwell test stub, not a program.\n' > stub.bin
truncate -s 4096 stub.bin

find src tree s7 -exec touch -d "$STAMP" {} +

# ---- Info-ZIP zip ----
rm -f "$OUT"/*.zip "$OUT"/*.exe "$OUT"/*.expect
(cd src && zip -X -q -n .bin "$OUT/plain.zip" hello.txt empty.txt dir/ dir/data.bin)
(cd src && zip -X -q -fz "$OUT/zip64.zip" hello.txt dir/data.bin)
# Output to a pipe: zip cannot seek back, so every entry gets a signed data descriptor.
(cd src && zip -X -q - hello.txt dir/data.bin | cat > "$OUT/streamed.zip")
# Input and output are pipes: unknown size, so Zip64 local block and 8-byte descriptor sizes.
(cd src && cat hello.txt | zip -X -q - - | cat > "$OUT/streamed-stdin.zip")
(cd src && printf 'Arkwell fixture comment with a fake end signature: PK\005\006 here\n' |
  zip -X -q -z "$OUT/comment.zip" hello.txt)
(cd src && zip -X -q "$WORK/sfx-base.zip" hello.txt empty.txt dir/data.bin)
cat stub.bin sfx-base.zip > "$OUT/sfx-unfixed.exe"
cp "$OUT/sfx-unfixed.exe" "$OUT/sfx-fixed.exe"
zip -q -A "$OUT/sfx-fixed.exe"
(zip -X -q -r "$OUT/tree.zip" tree)
# A UTF-8 locale: zip stores the name's UTF-8 bytes as they are, without flag bit 11.
(cd s7 && zip -X -q "$OUT/infozip-utf8.zip" Grüße.txt)

# ---- 7-Zip (NTFS time block with modification time only) ----
(cd s7 && 7zz a -tzip -mtc=off -mta=off "$OUT/7z.zip" Ordner Grüße.txt >/dev/null)

# ---- bsdtar ----
(cd src && bsdtar --format zip -cf "$OUT/bsdtar.zip" hello.txt empty.txt dir)

# ---- Python's zipfile ----
python3 - "$OUT" <<'EOF'
import sys, zipfile
out = sys.argv[1]
STAMP = (2024, 3, 5, 10, 20, 30)

def info(name, comment=b''):
    i = zipfile.ZipInfo(name, STAMP)
    i.create_system = 3
    i.external_attr = 0o100644 << 16
    i.compress_type = zipfile.ZIP_DEFLATED
    i.comment = comment
    return i

# Non-ASCII names: zipfile sets the UTF-8 flag itself. One name lies outside the BMP.
with zipfile.ZipFile(out + '/utf8-names.zip', 'w') as z:
    for name in ['café.txt', 'Ελληνικά/αρχείο.txt', '日本語.txt', 'emoji-\U0001F600.txt', 'plain.txt']:
        z.writestr(info(name), ('content of ' + name + '\n').encode('utf-8'))

# Names stored as code page 437 bytes WITHOUT the UTF-8 flag, as DOS-era tools wrote them.
class Cp437Info(zipfile.ZipInfo):
    def _encodeFilenameFlags(self):
        return self.filename.encode('cp437'), self.flag_bits

with zipfile.ZipFile(out + '/cp437-names.zip', 'w') as z:
    for name in ['Müller.txt', 'Ärger/Öl.txt', 'naïve ½.txt']:
        i = Cp437Info(name, STAMP)
        i.create_system = 0
        i.external_attr = 0x20
        i.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(i, ('content of ' + name + '\n').encode('utf-8'))

with zipfile.ZipFile(out + '/comments.zip', 'w') as z:
    z.writestr(info('first.txt', b'comment of the first entry'), b'first\n' * 20)
    z.writestr(info('second.txt'), b'second\n')
    z.writestr(info('third.txt', b'\xe9t\xe9 raw bytes, not text'), b'third\n' * 5)
    z.comment = b'the archive comment'
EOF

# ---- expectations ----
for f in "$OUT"/*.zip "$OUT"/*.exe; do
  python3 "$EXPECT" "$f"
done
ls -l "$OUT"
