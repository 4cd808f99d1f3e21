#!/usr/bin/env bash
# Entry names across producers through the Windows stub window under Wine: each archive of
# tests/stub/make_name_fixtures.py is made self-extracting with kelvane.exe by the Linux
# vostrel, extracted by typing a folder and pressing Enter, and the tree must carry the expected
# Unicode names with the bytes Python's zipfile reads. (The progress label's text is checked
# by stub_name_tests under Wine.) A row's code page is stored with the file (--names).
# Usage: wine_gui_stub_names.sh LINUX_BIN SOURCE_DIR WIN32_BIN. Exit 77: skipped.
source "$(dirname "$0")/wine_lib.sh"
wine_gui_start "$@"
command -v python3 >/dev/null || wg_skip "python3 is not installed"
FX=$WG_WORK/fixtures
python3 "$SRC/tests/stub/make_name_fixtures.py" "$FX" >"$WG_WORK/fixtures.log" 2>&1
rc=$?
[ $rc = 77 ] && wg_skip "$(cat "$WG_WORK/fixtures.log")"
[ $rc = 0 ] || wg_fail "fixtures: $(cat "$WG_WORK/fixtures.log")"

APP=$WG_WORK/app
failed=0
passed=0
while IFS=$'\t' read -r -u 3 row names note; do
  # The row's code page, stored with the file as vostrel --names stores it.
  opt=()
  [ "$names" = - ] || opt=(--names "$names")
  "$BIN/vostrel" "$FX/$row.zip" "$APP/$row.exe" --stub "$WINBIN/kelvane.exe" "${opt[@]}" >/dev/null ||
    wg_fail "$row: vostrel could not build it"
  wg_run "$APP" "$row.exe"
  pid=$WG_LAST
  w=$(wg_window '^Self\+File eXtractable') || exit 1
  # A window can show before Wine delivers its first key presses to it.
  sleep 1
  # Extraer has the focus; two tabs (Salir, the edit) select the edit's text.
  wg_keys "$w" Tab Tab
  wg_type "$w" "$(wg_winpath "$WG_WORK/out-$row")"
  wg_keys "$w" Return
  wg_close_report "$row"
  wg_exited "$pid" 60
  # The next run must not find this run's window still on its way out.
  wg_gone '^Self\+File eXtractable' 20
  if out=$(python3 "$SRC/tests/e2e/stub_names_check.py" "$FX" "$row" "$WG_WORK/out-$row"); then
    echo "ok   $row"
    passed=$((passed + 1))
  else
    echo "FAIL $row: $out"
    failed=$((failed + 1))
  fi
done 3<"$FX/rows.tsv"
[ $passed -ge 5 ] || wg_fail "only $passed rows passed"
[ $failed = 0 ] || wg_fail "$failed rows failed"
echo "PASS"
exit 0
