#!/usr/bin/env bash
# The Windows stub's window under Wine and Xvfb: a self-extracting file made by the Linux
# vostrel with kelvane.exe opens its window; a folder typed into it and Enter (Extraer, the
# default button) extract the tree; a second run onto the same files asks the overwrite
# question, and Yes to All replaces them; an encrypted entry asks for its password in the
# password dialog. Usage: wine_gui_stub.sh LINUX_BIN SOURCE_DIR WIN32_BIN. Exit 77: skipped.
source "$(dirname "$0")/wine_lib.sh"
wine_gui_start "$@"

STUB_WINDOW='^Self\+File eXtractable'
APP=$WG_WORK/app
DEST=$WG_WORK/dest
"$BIN/vostrel" "$SRC/tests/data/tree.zip" "$APP/tree.exe" --stub "$WINBIN/kelvane.exe" >/dev/null ||
  wg_fail "vostrel could not build tree.exe"

# extract_with_window EXE: starts EXE (pid in $WG_LAST), types DEST over the folder edit,
# presses Enter.
extract_with_window() {
  wg_run "$APP" "$1"
  local w
  w=$(wg_window "$STUB_WINDOW") || exit 1
  # A window can show before Wine delivers its first key presses to it.
  sleep 1
  # Extraer has the focus; two tabs (Salir, the edit) select the edit's text.
  wg_keys "$w" Tab Tab
  wg_type "$w" "$(wg_winpath "$DEST")"
  wg_keys "$w" Return
}

# 1. Fresh extraction through the window.
extract_with_window tree.exe
pid=$WG_LAST
wg_exited "$pid" 40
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
wg_exited "$pid" 40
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
wg_exited "$pid" 40
cmp -s "$DEST/plain.txt" "$SRC/tests/data/crypto/plain.txt" ||
  wg_fail "plain.txt was not decrypted with the typed password"
echo "PASS"
exit 0
