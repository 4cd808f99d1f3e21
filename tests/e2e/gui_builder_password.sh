#!/bin/bash
# An encrypted archive made into a self-extracting file by vostrel: its window asks for the
# password through the engine's dialog, and the typed password extracts the entry intact.
# Usage: gui_builder_password.sh BIN_DIR SOURCE_DIR
source "$(dirname "$0")/gui_builder_lib.sh"
gui_start "$1" "$2"
W=$GUI_WORK
DATA=$SRC/tests/data/crypto

"$W/app/vostrel" "$DATA/7z-aes256-deflated.zip" "$W/secret.run" >"$W/vostrel.out" 2>&1 ||
  gui_fail "vostrel: $(cat "$W/vostrel.out")"
grep -qx 'SFX archivo secret.run creado exitosamente.' "$W/vostrel.out" ||
  gui_fail "result line: $(cat "$W/vostrel.out")"

gui_run "$W" "$W/secret.run"
STUB=$GUI_LAST
win=$(gui_window "$STUB" 'eXtractable') || gui_fail "stub window"
gui_click "$win" 200 42              # edPath
gui_keys "$win" ctrl+a BackSpace
gui_type "$win" "$W/out"
gui_click "$win" 300 116             # bnExtract
pw=$(gui_window "$STUB" '^Password for ') || gui_fail "password dialog"
gui_type "$pw" z7-aes256
gui_keys "$pw" Return
gui_close_report "$STUB"
gui_wait_exit "$STUB" || gui_fail "stub exit code"
cmp "$DATA/plain.txt" "$W/out/plain.txt" || gui_fail "plain.txt differs"
echo "PASS"
