#!/usr/bin/env bash
# Passwords typed into the Windows stub's password dialog under Wine: archives that Info-ZIP
# (ZipCrypto), 7-Zip (AES-256) and bsdtar (AES-256) encrypt here with ASCII, Latin-1, Cyrillic
# and CJK passwords are made self-extracting with kelvane.exe by the Linux vostrel; the
# password entered in the dialog must extract the entry with its bytes. A wrong password must
# bring the dialog back, and Cancel then leaves no file. Non-ASCII text is pasted (xclip, then
# Ctrl+V; Wine hands the X clipboard to the edit): xdotool's typing of characters the keyboard
# map lacks does not reach a Wine edit as typed.
# Usage: wine_gui_stub_passwords.sh LINUX_BIN SOURCE_DIR WIN32_BIN. Exit 77: skipped.
source "$(dirname "$0")/wine_lib.sh"
source "$(dirname "$0")/stub_password_archives.sh"
wine_gui_start "$@"
for tool in zip 7zz bsdtar xclip; do
  command -v "$tool" >/dev/null || wg_skip "$tool is not installed"
done
A=$WG_WORK/a
APP=$WG_WORK/app
make_password_archives "$A"
sed 's/^/note /' "$A/skipped.txt"

# enter_secret WINDOW TEXT: ASCII is typed, other text pasted from the clipboard.
enter_secret() {
  if printf '%s' "$2" | LC_ALL=C grep -q '[^ -~]'; then
    printf '%s' "$2" | xclip -selection clipboard -loops 1 &
    WG_PIDS+=($!)
    sleep 0.5
    wg_keys "$1" ctrl+v
  else
    wg_type "$1" "$2"
  fi
}

# open_stub ROW DEST_NAME: builds ROW's self-extracting file, starts it (pid $pid), types the destination
# and presses Enter; the password dialog's id is in $pwwin.
open_stub() {
  "$BIN/vostrel" "$A/$1.zip" "$APP/$1.exe" --stub "$WINBIN/kelvane.exe" >/dev/null ||
    wg_fail "$1: vostrel could not build it"
  wg_run "$APP" "$1.exe"
  pid=$WG_LAST
  local w
  w=$(wg_window '^Self\+File eXtractable') || exit 1
  sleep 1
  # Extraer has the focus; two tabs (Salir, the edit) select the edit's text.
  wg_keys "$w" Tab Tab
  wg_type "$w" "$(wg_winpath "$WG_WORK/out-$2")"
  wg_keys "$w" Return
  pwwin=$(wg_window '^Password for' 40) || exit 1
  # The dialog, like the window, can show before Wine delivers key presses to it.
  sleep 1
}

rows=0
while IFS=$'\t' read -r -u 3 row pw producer; do
  open_stub "$row" "$row"
  enter_secret "$pwwin" "$pw"
  wg_keys "$pwwin" Return
  wg_close_report "$row"
  wg_exited "$pid" 40
  # The next run must not find this run's window still on its way out.
  wg_gone '^Self\+File eXtractable' 20
  cmp -s "$A/plain.txt" "$WG_WORK/out-$row/plain.txt" || wg_fail "$row: plain.txt was not extracted with $pw"
  echo "ok   $row ($pw)"
  rows=$((rows + 1))
done 3<"$A/rows.tsv"
[ $rows -ge 9 ] || wg_fail "only $rows rows were made"

# Wrong passwords: the dialog comes back; Cancel (Esc) ends the run with no file at all.
for row in bsdtar-cjk infozip-cyrillic; do
  open_stub "$row" "wrong-$row"
  enter_secret "$pwwin" "wrong ключ"
  wg_keys "$pwwin" Return
  sleep 2
  kill -0 "$pid" 2>/dev/null || wg_fail "$row: the run ended after a wrong password"
  pwwin=$(wg_window '^Password for' 20) || exit 1
  wg_keys "$pwwin" Escape
  wg_close_report "$row"
  wg_exited "$pid" 40
  wg_gone '^Self\+File eXtractable' 20
  [ -z "$(ls -A "$WG_WORK/out-wrong-$row" 2>/dev/null)" ] ||
    wg_fail "$row: a wrong password left $(ls -A "$WG_WORK/out-wrong-$row")"
  echo "ok   $row: wrong password asked again, cancel left nothing"
done
echo "PASS"
exit 0
