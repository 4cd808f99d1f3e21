#!/bin/bash
# Passwords typed into the Linux stub's password dialog: archives that Info-ZIP (ZipCrypto),
# 7-Zip (AES-256) and bsdtar (AES-256) encrypt here with ASCII, Latin-1, Cyrillic and CJK
# passwords are made self-extracting by vostrel; the typed password must extract the entry with
# its bytes. A wrong password must bring the dialog back, and Cancel then leaves no file.
# Usage: gui_stub_passwords.sh BIN_DIR SOURCE_DIR
source "$(dirname "$0")/gui_builder_lib.sh"
source "$(dirname "$0")/stub_password_archives.sh"
gui_start "$1" "$2"
for tool in zip 7zz bsdtar; do
  command -v "$tool" >/dev/null || gui_skip "$tool is not installed"
done
W=$GUI_WORK
make_password_archives "$W/a"
sed 's/^/note /' "$W/a/skipped.txt"

# enter_secret WINDOW TEXT: types TEXT into the focused field of WINDOW. xdotool types the
# characters the keyboard map lacks through a remapped spare key, and FLTK reads them as typed:
# a non-ASCII row extracts only when every byte arrived. (Under Wine they do not arrive; see
# wine_gui_stub_passwords.sh.)
enter_secret() {
  gui_type "$1" "$2"
}

# open_stub ROW DEST_NAME: builds ROW's self-extracting file, starts it, types the destination
# $W/out-DEST_NAME and clicks Extraer; the password dialog's id is in $pwwin.
open_stub() {
  "$W/app/vostrel" "$W/a/$1.zip" "$W/$1.run" >/dev/null || gui_fail "$1: vostrel could not build it"
  gui_run "$W" "$W/$1.run"
  STUB=$GUI_LAST
  local win
  win=$(gui_window "$STUB" 'eXtractable') || gui_fail "$1: stub window"
  gui_click "$win" 200 42              # edPath
  gui_keys "$win" ctrl+a BackSpace
  gui_type "$win" "$W/out-$2"
  gui_click "$win" 300 116             # bnExtract
  pwwin=$(gui_window "$STUB" '^Password for ') || gui_fail "$1: password dialog"
}

rows=0
while IFS=$'\t' read -r -u 3 row pw producer; do
  open_stub "$row" "$row"
  enter_secret "$pwwin" "$pw"
  gui_keys "$pwwin" Return
  gui_close_report "$STUB" "$row"
  gui_wait_exit "$STUB" || gui_fail "$row: stub exit code"
  cmp -s "$W/a/plain.txt" "$W/out-$row/plain.txt" || gui_fail "$row: plain.txt was not extracted with $pw"
  echo "ok   $row ($pw)"
  rows=$((rows + 1))
done 3<"$W/a/rows.tsv"
[ $rows -ge 9 ] || gui_fail "only $rows rows were made"

# Wrong passwords: the dialog comes back; Cancel (Esc) ends the run with no file at all.
for row in bsdtar-cyrillic infozip-latin1 7zz-ascii; do
  open_stub "$row" "wrong-$row"
  enter_secret "$pwwin" "wrong ключ"
  gui_keys "$pwwin" Return
  sleep 1
  kill -0 "$STUB" 2>/dev/null || gui_fail "$row: the run ended after a wrong password"
  pwwin=$(gui_window "$STUB" '^Password for ') || gui_fail "$row: the dialog did not come back"
  gui_keys "$pwwin" Escape
  gui_close_report "$STUB" "$row"
  gui_wait_exit "$STUB" || true
  [ -z "$(ls -A "$W/out-wrong-$row" 2>/dev/null)" ] ||
    gui_fail "$row: a wrong password left $(ls -A "$W/out-wrong-$row")"
  echo "ok   $row: wrong password asked again, cancel left nothing"
done
echo "PASS"
