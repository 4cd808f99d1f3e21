#!/bin/bash
# The builder window checks the archive and the stub before it asks where to save: for each
# wrong input Enter (Hacer SFX) shows the error box at once, the save dialog never opens and
# nothing is written; the window stays and builds once the inputs are right. (The exact texts
# are checked in tests/builder; here the windows that come and do not come.)
# Usage: gui_builder_inputs.sh BIN_DIR SOURCE_DIR
source "$(dirname "$0")/gui_builder_lib.sh"
gui_start "$1" "$2"
command -v python3 >/dev/null || gui_skip "python3 is not installed"
command -v zip >/dev/null || gui_skip "zip is not installed"
W=$GUI_WORK
mkdir -p "$W/run" "$W/tree"
printf 'uno\n' >"$W/tree/a.txt"
(cd "$W/tree" && LC_ALL=C.UTF-8 zip -q "$W/run/good.zip" a.txt)
"$W/app/vostrel" "$W/run/good.zip" "$W/run/already.run" >/dev/null || gui_fail "vostrel could not build already.run"
printf 'not an archive\n' >"$W/run/text.zip"
printf 'not a program\n' >"$W/run/text-stub"
mkdir "$W/run/folder.zip"

gui_run "$W/run" "$W/app/vostrel"
BUILDER=$GUI_LAST
win=$(gui_window "$BUILDER" '^MakeSFX Vostrel$') || gui_fail "builder window"

# set_field Y TEXT: replaces the text of the edit at height Y (28: archive, 60: stub).
set_field() {
  gui_click "$win" 200 "$1"
  gui_keys "$win" ctrl+a BackSpace
  [ -n "$2" ] && gui_type "$win" "$2"
  return 0
}

# refused WHAT ARCHIVE STUB: Enter must bring the error box and no save dialog.
refused() {
  set_field 28 "$2"
  set_field 60 "$3"
  gui_keys "$win" Return
  local box
  box=$(gui_window "$BUILDER" '^vostrel$') || gui_fail "$1: no error box"
  # Had the dialog been opened first, it would be the window shown now instead of the box.
  xdotool search --all --onlyvisible --pid "$BUILDER" --name '^Guarda archivo SFX' >/dev/null 2>&1 &&
    gui_fail "$1: the save dialog opened"
  gui_keys "$box" Return
  gui_wait_gone "$BUILDER" "$box"
  sleep 0.3
  xdotool search --all --onlyvisible --pid "$BUILDER" --name '^Guarda archivo SFX' >/dev/null 2>&1 &&
    gui_fail "$1: the save dialog opened after the error box"
  kill -0 "$BUILDER" 2>/dev/null || gui_fail "$1: the builder ended"
  echo "ok   $1"
}

STUB=$W/app/kelvane
refused "archive field empty" "" "$STUB"
refused "archive missing" "$W/run/missing.zip" "$STUB"
refused "archive missing, non-ASCII name" "$W/run/falta ñandú.zip" "$STUB"
refused "archive is a folder" "$W/run/folder.zip" "$STUB"
refused "archive is no ZIP" "$W/run/text.zip" "$STUB"
refused "archive already is a self-extracting file" "$W/run/already.run" "$STUB"
refused "archive is the stub program" "$STUB" "$STUB"
refused "stub field empty" "$W/run/good.zip" ""
refused "stub missing" "$W/run/good.zip" "$W/app/no-kelvane"
refused "stub is a text file" "$W/run/good.zip" "$W/run/text-stub"
refused "stub is a ZIP archive" "$W/run/good.zip" "$W/run/good.zip"
refused "stub is a self-extracting file" "$W/run/good.zip" "$W/run/already.run"
[ "$(ls "$W/run" | sort | tr '\n' ' ')" = "already.run folder.zip good.zip text-stub text.zip " ] ||
  gui_fail "refused builds wrote files: $(ls "$W/run")"

# Right inputs: now the save dialog opens and the build succeeds.
set_field 28 "$W/run/good.zip"
set_field 60 "$STUB"
gui_keys "$win" Return
dlg=$(gui_window "$BUILDER" '^Guarda archivo SFX $') || gui_fail "save dialog after right inputs"
gui_type "$dlg" "$W/run/built"
gui_keys "$dlg" Return
box=$(gui_window "$BUILDER" '^vostrel$') || gui_fail "success message"
gui_keys "$box" Return
gui_wait_gone "$BUILDER" "$box"
[ -f "$W/run/built.FXC" ] || gui_fail "built.FXC was not written: $(ls "$W/run")"
unzip -Z1 "$W/run/built.FXC" 2>/dev/null | grep -qx a.txt || gui_fail "built.FXC does not list a.txt for unzip"
gui_keys "$win" Escape
gui_wait_exit "$BUILDER" || gui_fail "builder exit code"
echo "PASS"
