#!/bin/bash
# Entry names across producers through the Linux stub window: each archive of
# tests/stub/make_name_fixtures.py (Info-ZIP under C.UTF-8, 7-Zip -mcu/-mcp, bsdtar CP437,
# Python with code-page bytes, flagged UTF-8 and a Unicode Path extra) is made self-extracting
# by vostrel and extracted by clicking Extraer; the tree must carry the expected Unicode names
# with the bytes Python's zipfile reads. (The progress label's text is checked in
# tests/stub/progress_names_tests.cpp.) A row's code page is stored with the file (--names).
# Usage: gui_stub_names.sh BIN_DIR SOURCE_DIR
source "$(dirname "$0")/gui_builder_lib.sh"
gui_start "$1" "$2"
command -v python3 >/dev/null || gui_skip "python3 is not installed"
W=$GUI_WORK
FX=$W/fixtures
python3 "$SRC/tests/stub/make_name_fixtures.py" "$FX" >"$W/fixtures.log" 2>&1
rc=$?
[ $rc = 77 ] && gui_skip "$(cat "$W/fixtures.log")"
[ $rc = 0 ] || gui_fail "fixtures: $(cat "$W/fixtures.log")"

failed=0
passed=0
while IFS=$'\t' read -r -u 3 row names note; do
  # The row's code page, stored with the file as vostrel --names stores it.
  opt=()
  [ "$names" = - ] || opt=(--names "$names")
  "$W/app/vostrel" "$FX/$row.zip" "$W/$row.run" "${opt[@]}" >/dev/null || gui_fail "$row: vostrel could not build it"
  gui_run "$W" "$W/$row.run"
  STUB=$GUI_LAST
  win=$(gui_window "$STUB" 'eXtractable') || gui_fail "$row: stub window"
  gui_click "$win" 200 42              # edPath
  gui_keys "$win" ctrl+a BackSpace
  gui_type "$win" "$W/out-$row"
  gui_click "$win" 300 116             # bnExtract
  gui_close_report "$STUB" "$row"
  gui_wait_exit "$STUB" || { echo "FAIL $row: exit code"; failed=$((failed + 1)); continue; }
  if out=$(python3 "$SRC/tests/e2e/stub_names_check.py" "$FX" "$row" "$W/out-$row"); then
    echo "ok   $row"
    passed=$((passed + 1))
  else
    echo "FAIL $row: $out"
    failed=$((failed + 1))
  fi
done 3<"$FX/rows.tsv"
[ $passed -ge 5 ] || gui_fail "only $passed rows passed"
[ $failed = 0 ] || gui_fail "$failed rows failed"
echo "PASS"
