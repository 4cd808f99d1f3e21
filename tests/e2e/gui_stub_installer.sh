#!/bin/bash
# The Linux stub window of files built with settings, under Xvfb with xdotool: the message
# comes first under the settings' title and "No" ends the program with 6, nothing written; the
# license shows next, Enter alone declines it (6, nothing written); accepted, the window has the
# title and the settings' folder, Extraer extracts there, runs the program, and the report names
# its exit code, which is the program's exit code.
# Usage: gui_stub_installer.sh BIN_DIR SOURCE_DIR
source "$(dirname "$0")/gui_builder_lib.sh"
gui_start "$1" "$2"
W=$GUI_WORK
command -v zip >/dev/null || gui_skip "Info-ZIP zip is not installed"
command -v 7zz >/dev/null || gui_skip "7-Zip is not installed"
export LC_ALL=C.UTF-8

mkdir -p "$W/src/bin" "$W/src/datos ñ"
printf '#!/bin/sh\npwd > "$1"\nexit 5\n' >"$W/src/bin/setup.sh"
chmod +x "$W/src/bin/setup.sh"
printf 'Licencia de Ñandú\n' >"$W/src/LICENCIA.txt"
printf 'texto\n' >"$W/src/datos ñ/日本.txt"
(cd "$W/src" && zip -q -r "$W/a.zip" .) || gui_fail "zip could not make a.zip"

build() {
  local out=$1
  shift
  "$W/app/vostrel" "$W/a.zip" "$W/$out" "$@" >"$W/vostrel.out" 2>&1 || gui_fail "vostrel $out: $(cat "$W/vostrel.out")"
}
build message.run --title "Instalar Ñandú" --message "¿Instalar Ñandú?"
build license.run --license LICENCIA.txt
build full.run --title "Instalar Ñandú" --license LICENCIA.txt --dest "%SFXDIR%/instalado" \
  --run "bin/setup.sh $W/mark"

# runs NAME.run in $W; the process is $STUB, its standard error $W/NAME.err.
start() {
  (cd "$W" && exec "$W/$1.run") >"$W/$1.out" 2>"$W/$1.err" &
  STUB=$!
  GUI_PIDS+=("$STUB")
}
# named TITLE_REGEX: a visible window so named, waited for up to 10 s. By name only: the boxes
# shown before the main window carry no process id, and this display runs nothing else.
named() {
  local t w
  for t in $(seq 100); do
    w=$(xdotool search --all --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$STUB" 2>/dev/null || break
    sleep 0.1
  done
  return 1
}
expect_exit() {
  local rc=0
  gui_wait_exit "$STUB" || rc=$?
  [ "$rc" = "$2" ] || gui_fail "$1: exit code $rc, expected $2: $(cat "$W/$1.err")"
}

# 1. The message under the settings' title (found by its ASCII part: xdotool matches names
#    as Latin-1); Tab to No, Enter: nothing written.
start message
box=$(named '^Instalar ') || gui_fail "message: no box"
gui_keys "$box" Tab Return
expect_exit message 6
[ -e "$W/datos ñ" ] && gui_fail "message: files were written after No"

# 2. The license: Enter alone declines it.
start license
box=$(named '^Licencia$') || gui_fail "license: no license window"
gui_keys "$box" Return
expect_exit license 6
[ -e "$W/datos ñ" ] && gui_fail "license: files were written after declining"

# 3. Accepted: the window offers the settings' folder under their title; Extraer extracts,
#    runs the program there, and ends with its exit code after the report.
start full
box=$(named '^Licencia$') || gui_fail "full: no license window"
gui_click "$box" 412 396
win=$(gui_window "$STUB" '^Instalar ') || gui_fail "full: no window with the title"
gui_click "$win" 300 116
gui_close_report "$STUB"
expect_exit full 5
grep -qF "bin/setup.sh ended with exit code 5." "$W/full.err" || gui_fail "full: report: $(cat "$W/full.err")"
[ "$(cat "$W/mark")" = "$W/instalado" ] || gui_fail "full: the program ran in '$(cat "$W/mark" 2>/dev/null)'"
# 7-Zip reads Info-ZIP's Unicode path fields, which Python's zipfile ignores.
7zz x -y -o"$W/peer" "$W/a.zip" >/dev/null || gui_fail "7zz could not extract a.zip"
gui_same_tree "$W/peer" "$W/instalado"
echo "gui_stub_installer: ok"
