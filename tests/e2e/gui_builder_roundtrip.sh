#!/bin/bash
# Builds a self-extracting file in the builder window (default archive name, default stub,
# Enter for the build, a name typed into the save dialog), runs it, extracts into a typed folder
# with overwrite ticked and compares the tree; then extracts again without overwrite and
# answers the overwrite question with Yes to All.
# Usage: gui_builder_roundtrip.sh BIN_DIR SOURCE_DIR
source "$(dirname "$0")/gui_builder_lib.sh"
gui_start "$1" "$2"
command -v python3 >/dev/null || gui_skip "python3 is not installed"
W=$GUI_WORK

# The source tree and its archive, as the window expects it: "Origen.zip" in the current folder.
mkdir -p "$W/tree/docs/deep" "$W/tree/empty-dir" "$W/run"
printf 'first file\n' >"$W/tree/a.txt"
head -c 300000 /dev/urandom >"$W/tree/docs/random.bin"
seq 1 20000 >"$W/tree/docs/deep/numbers.txt"
: >"$W/tree/docs/empty.txt"
(cd "$W/tree" && python3 -m zipfile -c "$W/run/Origen.zip" a.txt docs empty-dir)

# Builder: Enter builds, the save dialog starts beside the program and adds ".FXC".
gui_run "$W/run" "$W/app/vostrel"
BUILDER=$GUI_LAST
win=$(gui_window "$BUILDER" '^MakeSFX Vostrel$') || gui_fail "builder window"
gui_keys "$win" Return
dlg=$(gui_window "$BUILDER" '^Guarda archivo SFX $') || gui_fail "save dialog"
gui_type "$dlg" setup
gui_keys "$dlg" Return
box=$(gui_window "$BUILDER" '^vostrel$') || gui_fail "success message"
gui_keys "$box" Return
gui_wait_gone "$BUILDER" "$box"
SFX=$W/app/setup.FXC
[ -f "$SFX" ] || gui_fail "setup.FXC was not written"
cmp -n "$(stat -c %s "$W/app/kelvane")" "$SFX" "$W/app/kelvane" || gui_fail "stub bytes"
gui_keys "$win" Escape
gui_wait_exit "$BUILDER" || gui_fail "builder exit code"

# First run: a typed destination folder, overwrite ticked, Extraer.
run_stub() {  # run_stub DEST TICK_OVERWRITE
  gui_run "$W" "$SFX"
  STUB=$GUI_LAST
  stubwin=$(gui_window "$STUB" 'eXtractable') || gui_fail "stub window"
  gui_click "$stubwin" 200 42          # edPath
  gui_keys "$stubwin" ctrl+a BackSpace
  gui_type "$stubwin" "$1"
  [ "$2" = yes ] && gui_click "$stubwin" 14 72   # cboverwrite
  gui_click "$stubwin" 300 116         # bnExtract
}
run_stub "$W/out" yes
gui_close_report "$STUB"
gui_wait_exit "$STUB" || gui_fail "stub exit code"
gui_same_tree "$W/tree" "$W/out"

# Second run into the same folder without overwrite: the question comes; Yes to All replaces
# every file, including the one changed in between.
printf 'changed\n' >"$W/out/a.txt"
printf 'changed too\n' >"$W/out/docs/deep/numbers.txt"
run_stub "$W/out" no
# The engine's question carries the stub's application title.
ask=$(gui_window "$STUB" '^Vostrel$') || gui_fail "overwrite question"
gui_keys "$ask" a
gui_wait_gone "$STUB" "$ask"
gui_close_report "$STUB"
gui_wait_exit "$STUB" || gui_fail "stub exit code after Yes to All"
gui_same_tree "$W/tree" "$W/out"
echo "PASS"
