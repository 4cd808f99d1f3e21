#!/bin/sh
# Regenerates platform/codepage_tables.inc from Windows' own conversions: builds
# tools/codepage-dump with mingw-w64 and runs it under Wine (needs mingw-w64 and wine, see
# scripts/install-deps.sh). With python3 at hand it then lists where the tables differ from
# Python's strict cp437/cp1252 codecs (expected: only the bytes Python leaves undefined).
#   scripts/gen-codepage-tables.sh
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

i686-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -static \
  "$ROOT/tools/codepage-dump/codepage_dump.cpp" -o "$OUT/codepage-dump.exe"
. "$ROOT/scripts/wine-env.sh"
# Wine takes its code pages from the host locale; the C locale gives the default 1252/437.
LC_ALL=C wine "$OUT/codepage-dump.exe" > "$OUT/codepage_tables.inc"
mv "$OUT/codepage_tables.inc" "$ROOT/platform/codepage_tables.inc"
echo "wrote platform/codepage_tables.inc"

command -v python3 >/dev/null 2>&1 || exit 0
python3 - "$ROOT/platform/codepage_tables.inc" <<'EOF'
import re, sys
text = open(sys.argv[1]).read()
for cp in (437, 1252):
    body = re.search(r"Cp%dToUnicode\[256\] = \{(.*?)\};" % cp, text, re.S).group(1)
    units = [int(v, 16) for v in re.findall(r"0x[0-9A-F]+", body)]
    for b, u in enumerate(units):
        try:
            py = ord(bytes([b]).decode("cp%d" % cp))
        except UnicodeDecodeError:
            py = None
        if py != u:
            print("cp%d byte 0x%02X: Windows U+%04X, Python %s"
                  % (cp, b, u, "undefined" if py is None else "U+%04X" % py))
EOF
