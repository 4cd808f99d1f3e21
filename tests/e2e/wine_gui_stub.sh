#!/usr/bin/env bash
# The Windows stub's window under Wine and Xvfb: a self-extracting file made by the Linux
# vostrel with kelvane.exe opens its window; a folder typed into it and Enter (Extraer, the
# default button) extract the tree; a second run onto the same files asks the overwrite
# question, and Yes to All replaces them; an encrypted entry asks for its password in the
# password dialog. Every run ends with the report box; the report is also on standard error,
# which the later cases read with the exit code: Tab+Enter on No keeps a file, Tab+Enter on
# Ignore goes on past a damaged entry, a wrong password brings the dialog back taller by its
# wrong-password line and Skip all skips every encrypted entry, Esc cancels a running
# extraction. Usage: wine_gui_stub.sh LINUX_BIN SOURCE_DIR WIN32_BIN. Exit 77: skipped.
source "$(dirname "$0")/wine_lib.sh"
wine_gui_start "$@"

STUB_WINDOW='^Self\+File eXtractable'
APP=$WG_WORK/app
DEST=$WG_WORK/dest
"$BIN/vostrel" "$SRC/tests/data/tree.zip" "$APP/tree.exe" --stub "$WINBIN/kelvane.exe" >/dev/null ||
  wg_fail "vostrel could not build tree.exe"

# extract_with_window EXE [DEST]: starts EXE (pid in $WG_LAST, standard error in
# $WG_WORK/EXE.err), types DEST over the folder edit, presses Enter.
extract_with_window() {
  (cd "$APP" && exec wine "$1") >>"$WG_WORK/programs.log" 2>"$WG_WORK/$1.err" &
  WG_LAST=$!
  WG_PIDS+=("$WG_LAST")
  local w
  w=$(wg_window "$STUB_WINDOW") || exit 1
  # A window can show before Wine delivers its first key presses to it.
  sleep 1
  # Extraer has the focus; two tabs (Salir, the edit) select the edit's text.
  wg_keys "$w" Tab Tab
  wg_type "$w" "$(wg_winpath "${2:-$DEST}")"
  wg_keys "$w" Return
  STUB_WIN=$w
}

# close_report [QUESTION]: Enter closes the report box, a window titled as the questions but
# not QUESTION, the one answered just before.
close_report() {
  local b t
  for t in $(seq 200); do
    b=$(xdotool search --onlyvisible --name '^Vostrel$' 2>/dev/null | grep -vx "${1:-none}" | head -1)
    [ -n "$b" ] && break
    sleep 0.2
  done
  [ -n "$b" ] || wg_fail "no report box"
  wg_keys "$b" Return
}

# report EXE CODE LINES...: closes the report box; the program ends with CODE and its standard
# error holds each line.
report() {
  local exe=$1 code=$2 line
  shift 2
  close_report "${QUESTION:-none}"
  QUESTION=none
  wg_status "$pid" 40
  [ "$WG_RC" = "$code" ] || wg_fail "$exe: exit code $WG_RC, expected $code: $(cat "$WG_WORK/$exe.err")"
  for line in "$@"; do
    grep -qF -- "$line" "$WG_WORK/$exe.err" || wg_fail "$exe: no '$line' in: $(cat "$WG_WORK/$exe.err")"
  done
}

# 1. Fresh extraction through the window.
extract_with_window tree.exe
pid=$WG_LAST
report tree.exe 0 "Extracted "
[ -f "$DEST/tree/docs/notes/deep/leaf.txt" ] || wg_fail "the tree was not extracted into $DEST"
[ -d "$DEST/tree/empty-folder" ] || wg_fail "the empty folder was not created"
cmp -s "$DEST/tree/bin/random.bin" <(unzip -p "$SRC/tests/data/tree.zip" tree/bin/random.bin 2>/dev/null ||
  python3 -c "import zipfile,sys; sys.stdout.buffer.write(zipfile.ZipFile('$SRC/tests/data/tree.zip').read('tree/bin/random.bin'))") ||
  wg_fail "random.bin has other bytes than in the archive"

# 2. Again onto changed files, check box not ticked: the overwrite prompt; Yes to All
#    (mnemonic A) replaces this file and every later one without another question.
echo changed >"$DEST/tree/zero.txt"
echo changed >"$DEST/tree/docs/readme.txt"
extract_with_window tree.exe
pid=$WG_LAST
q=$(wg_window '^Vostrel$') || exit 1
wg_keys "$q" a
QUESTION=$q
report tree.exe 0 "Extracted "
[ ! -s "$DEST/tree/zero.txt" ] || wg_fail "zero.txt was not replaced after Yes to All"
grep -q changed "$DEST/tree/docs/readme.txt" && wg_fail "readme.txt was not replaced after Yes to All"

# 3. An encrypted entry: the password dialog, typed password, Enter (OK).
"$BIN/vostrel" "$SRC/tests/data/crypto/7z-aes256-deflated.zip" "$APP/secret.exe" \
  --stub "$WINBIN/kelvane.exe" >/dev/null || wg_fail "vostrel could not build secret.exe"
extract_with_window secret.exe
pid=$WG_LAST
p=$(wg_window '^Password for') || exit 1
wg_type "$p" z7-aes256
wg_keys "$p" Return
report secret.exe 0 "Extracted 1 file."
cmp -s "$DEST/plain.txt" "$SRC/tests/data/crypto/plain.txt" ||
  wg_fail "plain.txt was not decrypted with the typed password"

# Fixtures for the rest, from real producers: Python's zipfile (a damaged entry made by
# changing a stored byte after writing; a big entry for the cancel) and Info-ZIP zip (two
# encrypted entries around a plain one).
python3 - "$WG_WORK" <<'PY'
import sys, zipfile
w = sys.argv[1]
with zipfile.ZipFile(f"{w}/damaged.zip", "w", zipfile.ZIP_STORED) as z:
    z.writestr("bad.txt", "good content here\n")
    z.writestr("next.txt", "after the damaged one\n")
b = bytearray(open(f"{w}/damaged.zip", "rb").read())
b[b.find(b"good content")] ^= 0x20
open(f"{w}/damaged.zip", "wb").write(b)
with zipfile.ZipFile(f"{w}/big.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("first.txt", "first\n")
    z.writestr("big.bin", bytes(300 * 1024 * 1024))
PY
mkdir -p "$WG_WORK/src"
(cd "$WG_WORK/src" && printf 'one\n' >x.txt && printf 'two\n' >y.txt && printf 'plain\n' >b.txt &&
  zip -q -P $'r\u00e9ght' ../secret2.zip x.txt && zip -q ../secret2.zip b.txt &&
  zip -q -P $'r\u00e9ght' ../secret2.zip y.txt) || wg_fail "zip could not make secret2.zip"
for f in damaged big secret2; do
  "$BIN/vostrel" "$WG_WORK/$f.zip" "$APP/$f.exe" --stub "$WINBIN/kelvane.exe" >/dev/null ||
    wg_fail "vostrel could not build $f.exe"
done

# 4. The overwrite question (asked before any password): Yes has the focus; Tab to No and
#    Enter keep the file, status 0.
echo kept >"$DEST/plain.txt"
extract_with_window secret.exe
pid=$WG_LAST
q=$(wg_window '^Vostrel$') || exit 1
wg_keys "$q" Tab Return
QUESTION=$q
report secret.exe 0 "plain.txt (not overwritten)"
[ "$(cat "$DEST/plain.txt")" = kept ] || wg_fail "Tab+Enter on No overwrote plain.txt"

# 5. A damaged entry: Abort has the focus; Tab Tab to Ignore and Enter go on with next.txt.
extract_with_window damaged.exe "$WG_WORK/out5"
pid=$WG_LAST
q=$(wg_window '^Vostrel$') || exit 1
wg_keys "$q" Tab Tab Return
QUESTION=$q
report damaged.exe 1 "Extracted 1 file." "bad.txt (ignored after an error"
[ "$(cat "$WG_WORK/out5/next.txt")" = "after the damaged one" ] || wg_fail "Ignore did not go on"
[ ! -e "$WG_WORK/out5/bad.txt" ] || wg_fail "the damaged entry was kept"

# 6. A wrong password: the dialog comes back taller by its wrong-password line; Tab from the
#    field past OK and Cancel to Skip all, Enter: both encrypted entries skipped, status 1.
height() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p'; }
extract_with_window secret2.exe "$WG_WORK/out6"
pid=$WG_LAST
p=$(wg_window '^Password for') || exit 1
h1=$(height "$p")
wg_type "$p" wrong
wg_keys "$p" Return
p1=$p p=
for t in $(seq 200); do
  p=$(xdotool search --onlyvisible --name '^Password for' 2>/dev/null | grep -vx "$p1" | head -1)
  [ -n "$p" ] && break
  sleep 0.2
done
[ -n "$p" ] || wg_fail "no password dialog after a wrong password"
sleep 0.5
h2=$(height "$p")
[ -n "$h1" ] && [ "$h2" -gt "$h1" ] || wg_fail "no wrong-password line (heights $h1, $h2)"
wg_keys "$p" Tab Tab Tab Return
report secret2.exe 1 "Extracted 1 file." "x.txt (no password given)" "y.txt (no password given)"
[ "$(cat "$WG_WORK/out6/b.txt")" = plain ] || wg_fail "b.txt was not extracted"

# 7. Esc while big.bin is written: Salir has the focus once Extraer is disabled, so Esc
#    cancels; first.txt stays, nothing of big.bin is left, status 1.
extract_with_window big.exe "$WG_WORK/out7"
pid=$WG_LAST
for t in $(seq 200); do
  [ -e "$WG_WORK/out7/first.txt" ] && break
  sleep 0.05
done
xdotool key Escape
report big.exe 1 "Cancelled"
[ -e "$WG_WORK/out7/first.txt" ] || wg_fail "first.txt was not extracted"
left=$(ls -A "$WG_WORK/out7" | grep -v '^first.txt$' || true)
[ -z "$left" ] || wg_fail "left behind after the cancel: $left"
echo "PASS"
exit 0
