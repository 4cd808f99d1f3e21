#!/bin/bash
# Regenerates platform/codepage_tables.inc from Windows' own conversions: builds
# tools/codepage-dump with mingw-w64 and runs it under Wine (needs mingw-w64 and wine, see
# scripts/install-deps.sh).
#   scripts/gen-codepage-tables.sh
# Then, where localedef can build locales, it runs the dump again under one locale per
# ANSI/OEM pair: Wine takes its system code pages from the host locale, so each run checks
# that pair's in-place maps against the live OemToCharBuffA/CharToOemBuffA and that the
# tables do not depend on the locale. With python3 it finally lists where the tables differ
# from Python's strict cp437/cp1252 codecs (expected: only the bytes Python leaves undefined).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

i686-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -Wextra -static \
  "$ROOT/tools/codepage-dump/codepage_dump.cpp" -o "$OUT/codepage-dump.exe"
. "$ROOT/scripts/wine-env.sh"
# The C locale gives Wine's default pair, 1252/437.
LC_ALL=C wine "$OUT/codepage-dump.exe" > "$OUT/codepage_tables.inc"

if command -v localedef >/dev/null 2>&1; then
  mkdir "$OUT/locales"
  # One locale per pair; line 3 of the output names the system pair, the rest must match.
  for Locale in de_DE cs_CZ ru_RU el_GR tr_TR he_IL ar_SA lt_LT vi_VN th_TH; do
    if ! localedef -i "$Locale" -f UTF-8 "$OUT/locales/$Locale.UTF-8" >/dev/null 2>&1; then
      echo "skipped $Locale: localedef cannot build it"
      continue
    fi
    LOCPATH="$OUT/locales" LC_ALL="$Locale.UTF-8" wine "$OUT/codepage-dump.exe" \
      2> "$OUT/check.log" > "$OUT/check.inc"
    grep -v "best-fit units" "$OUT/check.log" | sed "s/^/$Locale: /"
    if ! cmp -s <(sed 3d "$OUT/check.inc") <(sed 3d "$OUT/codepage_tables.inc"); then
      echo "$Locale: the tables differ from those of the C locale" >&2
      exit 1
    fi
  done
fi

mv "$OUT/codepage_tables.inc" "$ROOT/platform/codepage_tables.inc"
echo "wrote platform/codepage_tables.inc"

command -v python3 >/dev/null 2>&1 || exit 0
python3 - "$ROOT/platform/codepage_tables.inc" <<'PY'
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
    # UTF-16 -> byte: Windows' result for every BMP unit against Python's strict encoder.
    to_byte = {}
    for b in range(255, -1, -1):
        to_byte[units[b]] = b
    m = re.search(r"Cp%dBestFit\[\] = \{(.*?)\};" % cp, text, re.S)
    for v in re.findall(r"0x[0-9A-F]+", m.group(1)) if m else []:
        to_byte[int(v, 16) >> 8] = int(v, 16) & 0xFF
    best_fit = differ = 0
    for u in range(0x10000):
        if 0xD800 <= u <= 0xDFFF:
            continue
        try:
            py = chr(u).encode("cp%d" % cp)[0]
        except UnicodeEncodeError:
            py = None
        win = to_byte.get(u)
        if py is None and win is not None:
            best_fit += 1
        elif py != win:
            differ += 1
            print("cp%d U+%04X: Windows %s, Python %s" % (cp, u, win, py))
    print("cp%d: %d characters Python refuses get a byte from Windows (best fit or a byte"
          " Python leaves undefined); %d disagree" % (cp, best_fit, differ))
PY
