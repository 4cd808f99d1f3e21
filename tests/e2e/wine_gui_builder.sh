#!/usr/bin/env bash
# The Windows builder's window under Wine and Xvfb: archive and stub typed into the edits,
# Enter (Hacer SFX, the default button) opens the save dialog, a name typed there without an
# extension gets ".FXC", the success message names the file, and the file extracts as the
# archive; Esc (Salir, the cancel button) then ends the program.
# Usage: wine_gui_builder.sh LINUX_BIN SOURCE_DIR WIN32_BIN. Exit 77: skipped.
source "$(dirname "$0")/wine_lib.sh"
wine_gui_start "$@"
[ -f "$WINBIN/vostrel.exe" ] || wg_skip "vostrel.exe is not built in $WINBIN"

APP=$WG_WORK/app
cp "$WINBIN/vostrel.exe" "$WINBIN/kelvane.exe" "$APP/"
wg_run "$APP" vostrel.exe
pid=$WG_LAST
w=$(wg_window '^MakeSFX') || exit 1
# The archive edit has the focus; Tab from Salir (the last tab stop) comes back to it and
# selects its text, so typing replaces "Origen.zip".
wg_keys "$w" Tab Tab Tab Tab Tab Tab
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
