#!/usr/bin/env bash
# Builds the libFuzzer harnesses (clang, ASan + UBSan) and runs one for a given time.
# Usage: scripts/fuzz.sh NAME SECONDS [extra libFuzzer options...]
#   NAME: load_dir | extract | mask | crypto_read | inflate | decode | setup   (the program is fuzz_NAME)
# The corpus lives in a temporary folder ($ARKWELL_FUZZ_WORK, default /tmp/arkwell-fuzz/NAME),
# seeded from tests/data and ../shared/peer-corpus; findings land in its artifacts/ folder.
# Build folder: $ARKWELL_FUZZ_BUILD (default build/fuzz). Runs under nice -n 19.
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:?usage: scripts/fuzz.sh NAME SECONDS [libFuzzer options]}
seconds=${2:?usage: scripts/fuzz.sh NAME SECONDS [libFuzzer options]}
shift 2
build=${ARKWELL_FUZZ_BUILD:-build/fuzz}
work=${ARKWELL_FUZZ_WORK:-/tmp/arkwell-fuzz/$name}
jobs=${ARKWELL_JOBS:-2}

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DARKWELL_FUZZ=ON -DARKWELL_SANITIZE=ON -DARKWELL_TESTS=OFF >/dev/null
fi
nice -n 19 cmake --build "$build" -j"$jobs" --target "fuzz_$name"

mkdir -p "$work/corpus" "$work/seeds" "$work/artifacts"
# Seeds: every archive the tests and the peer corpus hold (copied, never written back).
case "$name" in
  mask)
    printf '\x80*\0.\0*\0a\0.\0t\0x\0t\0' > "$work/seeds/star-dot-star"
    printf '\x40a\0*\0?\0a\0b\0c\0' > "$work/seeds/wild"
    ;;
  inflate)
    printf '\x0c\x44the quick brown fox jumps over the lazy dog, the quick brown fox' > "$work/seeds/text"
    printf '\x01\x2f\xcbH\xcd\xc9\xc9\xd7Q(\xcf/\xcaI\x01\x00' > "$work/seeds/raw"
    ;;
  decode)
    # Byte 0 picks among the build's methods (0, 8, 9, 12, 14, 20, 93, 95, 98 with every
    # library), byte 1 the cap; the rest is one stream of each.
    methods=$(grep -o -m 1 'ARKWELL_DECODED_METHODS=[^ ]*' "$build/build.ninja" | tr -dc '0-9,')
    python3 - "$work/seeds" "$methods" <<'PYSEED'
import bz2, lzma, os, struct, subprocess, sys, tempfile, zipfile, zlib
text = b"the quick brown fox jumps over the lazy dog\n" * 300
methods = [int(m) for m in sys.argv[2].split(",")]
raw = zlib.compressobj(6, zlib.DEFLATED, -15)
props = lzma._encode_filter_properties({"id": lzma.FILTER_LZMA1})
zip_lzma = b"\x10\x02\x05\x00" + props + lzma.compress(text, format=lzma.FORMAT_RAW, filters=[{"id": lzma.FILTER_LZMA1}])
zstd = subprocess.run(["zstd", "-c", "-q"], input=text, capture_output=True).stdout

def seven(mode):
    # The entry's bytes as 7-Zip stores them.
    with tempfile.TemporaryDirectory() as d:
        open(os.path.join(d, "t.txt"), "wb").write(text)
        subprocess.run(["7zz", "a", "-tzip", "-bso0", f"-mm={mode}", "a.zip", "t.txt"], cwd=d, check=True)
        data = open(os.path.join(d, "a.zip"), "rb").read()
        info = zipfile.ZipFile(os.path.join(d, "a.zip")).infolist()[0]
        n, m = struct.unpack_from("<HH", data, info.header_offset + 26)
        start = info.header_offset + 30 + n + m
        return data[start:start + info.compress_size]

for method, name, make in [(0, "stored", lambda: text), (8, "deflate", lambda: raw.compress(text) + raw.flush()),
                           (9, "deflate64", lambda: seven("Deflate64")),
                           (12, "bzip2", lambda: bz2.compress(text)), (14, "lzma", lambda: zip_lzma),
                           (93, "zstd", lambda: zstd), (95, "xz", lambda: lzma.compress(text)),
                           (98, "ppmd", lambda: seven("PPMd:o=6:mem=1m"))]:
    if method in methods:
        with open(os.path.join(sys.argv[1], name), "wb") as f:
            f.write(bytes([methods.index(method), 0]) + make())
PYSEED
    ;;
  setup)
    printf 'title = \xc3\x91and\xc3\xba\nmessage = a\\nb\ndestination = %%HOME%%/x\noverwrite = always\nsilent = yes\nrun = "a b" c\\ %%DEST%%\n' > "$work/seeds/every-key"
    printf 'destination = temp\nrun = bin/setup "--dir=C:\\Program Files"\\\n' > "$work/seeds/temp-run"
    ;;
  crypto_read)
    printf '\x01\x03\x00\x00hello, world' > "$work/seeds/aes"
    printf '\x00\x00\x00\x00hello, world' > "$work/seeds/classic"
    printf '\x89\x00\x00\x00\xcbH\xcd\xc9\xc9\xd7Q(\xcf/\xcaI\x01\x00' > "$work/seeds/aes-deflated-descriptor"
    ;;
  *)
    find tests/data ../shared/peer-corpus -type f \
      \( -iname '*.zip' -o -iname '*.exe' -o -iname '*.jar' -o -iname '*.zip64' \) -size -1024k \
      -exec cp -t "$work/seeds" {} + 2>/dev/null || true
    ;;
esac

exec nice -n 19 "$build/fuzz/fuzz_$name" "$work/corpus" "$work/seeds" \
  -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -max_len=1048576 \
  -artifact_prefix="$work/artifacts/" -print_final_stats=1 "$@"
