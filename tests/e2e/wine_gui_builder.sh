#!/usr/bin/env bash
# The Windows builder's window under Wine and Xvfb. Wrong inputs (an empty archive edit, a file
# that is no ZIP, an archive that already is a self-extracting file, a stub that is no stub)
# bring the error box at once, never the save dialog, and write nothing. Then archive and stub
# typed into the edits,
# Enter (Hacer SFX, the default button) opens the save dialog, a name typed there without an
# extension gets ".FXC", the success message names the file, and the file extracts as the
# archive; Esc (Salir, the cancel button) then ends the program.
# Usage: wine_gui_builder.sh LINUX_BIN SOURCE_DIR WIN32_BIN. Exit 77: skipped.
source "$(dirname "$0")/wine_lib.sh"
wine_gui_start "$@"
[ -f "$WINBIN/vostrel.exe" ] || wg_skip "vostrel.exe is not built in $WINBIN"

APP=$WG_WORK/app
cp "$WINBIN/vostrel.exe" "$WINBIN/kelvane.exe" "$APP/"
IN=$WG_WORK/in
mkdir -p "$IN"
printf 'not an archive\n' >"$IN/text.zip"
"$BIN/vostrel" "$SRC/tests/data/plain.zip" "$IN/already.exe" --stub "$WINBIN/kelvane.exe" >/dev/null ||
  wg_fail "vostrel could not build already.exe"

# refused WHAT ARCHIVE STUB: a fresh window with the two edits replaced (an empty ARCHIVE clears
# its edit); Enter must show the error box, not the save dialog.
refused() {
  wg_run "$APP" vostrel.exe
  local pid=$WG_LAST w box
  w=$(wg_window '^MakeSFX') || exit 1
  # A window (and the box below) can show before Wine delivers its first key presses to it.
  sleep 2
  wg_keys "$w" Tab Tab Tab Tab Tab Tab Tab
  if [ -n "$2" ]; then wg_type "$w" "$(wg_winpath "$2")"; else wg_keys "$w" BackSpace; fi
  wg_keys "$w" Tab Tab
  wg_type "$w" "$(wg_winpath "$3")"
  wg_keys "$w" Return
  box=$(wg_window '^vostrel$' 30) || exit 1
  xdotool search --onlyvisible --name '^Guarda archivo SFX' >/dev/null 2>&1 && wg_fail "$1: the save dialog opened"
  sleep 1
  wg_keys "$box" Return
  wg_gone '^vostrel$' 20
  sleep 0.5
  xdotool search --onlyvisible --name '^Guarda archivo SFX' >/dev/null 2>&1 &&
    wg_fail "$1: the save dialog opened after the error box"
  w=$(wg_window '^MakeSFX') || exit 1
  wg_keys "$w" Escape
  wg_exited "$pid" 20
  echo "ok   $1"
}
refused "archive edit empty" "" "$APP/kelvane.exe"
refused "archive is no ZIP" "$IN/text.zip" "$APP/kelvane.exe"
refused "archive already is a self-extracting file" "$IN/already.exe" "$APP/kelvane.exe"
refused "stub is no stub program" "$SRC/tests/data/plain.zip" "$IN/text.zip"
[ "$(ls "$IN" | tr '\n' ' ')$(ls "$APP" | tr '\n' ' ')" = "already.exe text.zip kelvane.exe vostrel.exe " ] ||
  wg_fail "refused builds wrote files: $(ls "$IN" "$APP")"

wg_run "$APP" vostrel.exe
pid=$WG_LAST
w=$(wg_window '^MakeSFX') || exit 1
sleep 2
# The archive edit has the focus; seven tab stops (the target list after the stub's button)
# and Tab from Salir (the last) comes back to it and selects its text, so typing replaces
# "Origen.zip".
wg_keys "$w" Tab Tab Tab Tab Tab Tab Tab
wg_type "$w" "$(wg_winpath "$SRC/tests/data/utf8-names.zip")"
wg_keys "$w" Tab Tab
wg_type "$w" "$(wg_winpath "$APP/kelvane.exe")"
wg_keys "$w" Return
s=$(wg_window '^Guarda archivo SFX') || exit 1
wg_type "$s" "$(wg_winpath "$APP/built")"
wg_keys "$s" Return
m=$(wg_window '^vostrel$') || exit 1
[ -f "$APP/built.FXC" ] || wg_fail "the bare name did not get the default extension .FXC: $(ls "$APP")"
wg_keys "$m" Return
wg_gone '^vostrel$' 20

# The result is the stub followed by the archive, and gives the archive's tree.
cmp -s -n "$(stat -c %s "$APP/kelvane.exe")" "$APP/built.FXC" "$APP/kelvane.exe" ||
  wg_fail "built.FXC does not start with the stub"
"$BIN/kelvane" -a "$APP/built.FXC" -d "$WG_WORK/got" -o -q || wg_fail "built.FXC does not extract"
"$BIN/kelvane" -a "$SRC/tests/data/utf8-names.zip" -d "$WG_WORK/want" -o -q
diff -r "$WG_WORK/want" "$WG_WORK/got" >/dev/null || wg_fail "built.FXC extracts another tree"

w=$(wg_window '^MakeSFX') || exit 1
wg_keys "$w" Escape
wg_exited "$pid" 20
echo "PASS"
exit 0
