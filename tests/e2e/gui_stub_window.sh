#!/bin/bash
# The Linux stub window under Xvfb, driven by xdotool: Enter presses the focused button (Tab to
# "No" keeps the old file, Tab to "Ignore" goes on past a damaged entry), the password dialog
# says when a password was wrong and "Skip all" skips every encrypted entry, Esc cancels a
# running extraction, and every run ends with its report (also on standard error, which is
# what this test reads) and the command line's exit code.
# Usage: gui_stub_window.sh BIN_DIR SOURCE_DIR
source "$(dirname "$0")/gui_builder_lib.sh"
gui_start "$1" "$2"
W=$GUI_WORK
command -v zip >/dev/null || gui_skip "Info-ZIP zip is not installed"
export LC_ALL=C.UTF-8

# Fixtures from real producers: Python's zipfile for plain and damaged entries, Info-ZIP zip
# for the encrypted ones.
mkdir -p "$W/src"
python3 - "$W" <<'PY'
import sys, zipfile, zlib
w = sys.argv[1]
with zipfile.ZipFile(f"{w}/plain.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("a.txt", "new a\n")
    z.writestr("\u00fcber/\u6587\u4ef6.txt", "unicode\n")
# A damaged entry: bad.txt's stored bytes changed after writing, so its CRC no longer fits.
with zipfile.ZipFile(f"{w}/damaged.zip", "w", zipfile.ZIP_STORED) as z:
    z.writestr("bad.txt", "good content here\n")
    z.writestr("next.txt", "after the damaged one\n")
b = bytearray(open(f"{w}/damaged.zip", "rb").read())
at = b.find(b"good content")
b[at] ^= 0x20
open(f"{w}/damaged.zip", "wb").write(b)
# One big entry that takes a while to write, for the cancel.
with zipfile.ZipFile(f"{w}/big.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("first.txt", "first\n")
    z.writestr("big.bin", bytes(300 * 1024 * 1024))
PY
(cd "$W/src" && printf 'one\n' >x.txt && printf 'two\n' >y.txt && printf 'plain\n' >b.txt &&
  zip -q -P $'r\u00e9ght' "$W/secret.zip" x.txt && zip -q "$W/secret.zip" b.txt &&
  zip -q -P $'r\u00e9ght' "$W/secret.zip" y.txt) || gui_fail "zip could not make secret.zip"

for f in plain damaged big secret; do
  "$W/app/vostrel" "$W/$f.zip" "$W/$f.run" >"$W/vostrel.out" 2>&1 ||
    gui_fail "vostrel $f: $(cat "$W/vostrel.out")"
done

# start NAME DEST: runs NAME.run with standard error kept in $W/NAME.err, types DEST into the
# folder field and presses Extraer. The window is $WIN, the process $STUB.
start() {
  (cd "$W" && exec "$W/$1.run") >"$W/$1.out" 2>"$W/$1.err" &
  STUB=$!
  GUI_PIDS+=("$STUB")
  WIN=$(gui_window "$STUB" 'eXtractable') || gui_fail "$1: stub window"
  gui_click "$WIN" 200 42
  gui_keys "$WIN" ctrl+a BackSpace
  gui_type "$WIN" "$2"
  gui_click "$WIN" 300 116
}

# report NAME CODE LINES...: the report box is shown and closed with Enter; the process ends
# with CODE and its standard error holds each line.
report() {
  local name=$1 code=$2 box rc=0
  shift 2
  box=$(gui_window "$STUB" '^Vostrel$') || gui_fail "$name: no report box"
  gui_keys "$box" Return
  gui_wait_exit "$STUB" || rc=$?
  [ "$rc" = "$code" ] || gui_fail "$name: exit code $rc, expected $code; report: $(cat "$W/$name.err")"
  local line
  for line in "$@"; do
    grep -qF -- "$line" "$W/$name.err" || gui_fail "$name: no '$line' in the report: $(cat "$W/$name.err")"
  done
}

# 1. Success: both entries, the report, status 0; the tree as Python's zipfile extracts it.
start plain "$W/out1"
report plain 0 "Extracted 2 files."
python3 -c "import zipfile,sys; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])" "$W/plain.zip" "$W/peer1"
gui_same_tree "$W/peer1" "$W/out1"

# 2. The overwrite question: Yes has the focus; Tab to No and Enter keep the old file. Kept by
#    choice: status 0, and the report names it.
mkdir -p "$W/out2" && echo old >"$W/out2/a.txt"
start plain "$W/out2"
q=$(gui_window "$STUB" '^Vostrel$') || gui_fail "overwrite question"
gui_keys "$q" Tab Return
gui_wait_gone "$STUB" "$q"
report plain 0 "Extracted 1 file." "a.txt (not overwritten)"
[ "$(cat "$W/out2/a.txt")" = old ] || gui_fail "Tab+Enter on No overwrote a.txt"

# 3. A damaged entry: Abort has the focus; Tab Tab to Ignore and Enter go on with next.txt.
start damaged "$W/out3"
q=$(gui_window "$STUB" '^Vostrel$') || gui_fail "failure question"
gui_keys "$q" Tab Tab Return
gui_wait_gone "$STUB" "$q"
report damaged 1 "Extracted 1 file." "bad.txt (ignored after an error"
[ "$(cat "$W/out3/next.txt")" = "after the damaged one" ] || gui_fail "Ignore did not go on to next.txt"
[ ! -e "$W/out3/bad.txt" ] || gui_fail "the damaged entry was kept"

# 4. Passwords: a wrong one brings the dialog back with a line saying so (the dialog grows by
#    that line); then Tab to "Skip all" and Enter skip both encrypted entries.
start secret "$W/out4"
p=$(gui_window "$STUB" '^Password for "x.txt"') || gui_fail "password dialog"
h1=$(xdotool getwindowgeometry "$p" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
gui_type "$p" wrong
gui_keys "$p" Return
gui_wait_gone "$STUB" "$p"
p=$(gui_window "$STUB" '^Password for "x.txt"') || gui_fail "password dialog after a wrong password"
h2=$(xdotool getwindowgeometry "$p" | sed -n 's/.*Geometry: [0-9]*x\([0-9]*\).*/\1/p')
[ -n "$h1" ] && [ "$h2" -gt "$h1" ] || gui_fail "no wrong-password line (heights $h1, $h2)"
gui_keys "$p" Tab Tab Tab Return
report secret 1 "Extracted 1 file." "x.txt (no password given)" "y.txt (no password given)"
[ "$(cat "$W/out4/b.txt")" = plain ] || gui_fail "b.txt was not extracted"
[ ! -e "$W/out4/x.txt" ] && [ ! -e "$W/out4/y.txt" ] || gui_fail "a skipped entry was written"

# 5. Esc while big.bin is written cancels: first.txt stays, nothing of big.bin is left.
start big "$W/out5"
for t in $(seq 100); do
  [ -e "$W/out5/first.txt" ] && break
  sleep 0.05
done
gui_keys "$WIN" Escape
report big 1 "Cancelled"
[ -e "$W/out5/first.txt" ] || gui_fail "first.txt was not extracted"
[ ! -e "$W/out5/big.bin" ] || gui_fail "big.bin was left after the cancel"
leftover=$(ls -A "$W/out5" | grep -v '^first.txt$' || true)
[ -z "$leftover" ] || gui_fail "left behind after the cancel: $leftover"
echo "PASS"
