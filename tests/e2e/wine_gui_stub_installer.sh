#!/usr/bin/env bash
# The Windows stub's window under Wine for files built with settings: the license shows first
# and Enter alone declines it (exit 6, nothing written); accepted, the window carries the
# settings' title and folder, Extraer extracts there, runs the program (a system program here,
# cmd.exe) and the file ends with its exit code after the report, which names it.
# Usage: wine_gui_stub_installer.sh LINUX_BIN SOURCE_DIR WIN32_BIN. Exit 77: skipped.
source "$(dirname "$0")/wine_lib.sh"
wine_gui_start "$@"
command -v zip >/dev/null || wg_skip "Info-ZIP zip is not installed"
export LC_ALL=C.UTF-8

APP=$WG_WORK/app
mkdir -p "$APP" "$WG_WORK/src/datos ñ"
printf 'Licencia de Ñandú\n' >"$WG_WORK/src/LICENCIA.txt"
printf 'texto\n' >"$WG_WORK/src/datos ñ/日本.txt"
(cd "$WG_WORK/src" && zip -q -r "$WG_WORK/a.zip" .) || wg_fail "zip could not make a.zip"
for f in license full; do
  extra=()
  [ $f = full ] && extra=(--title "Instalar Nandu" --dest "%SFXDIR%\\instalado" --run "cmd.exe /c exit 4")
  "$BIN/vostrel" "$WG_WORK/a.zip" "$APP/$f.exe" --stub "$WINBIN/kelvane.exe" --license LICENCIA.txt "${extra[@]}" \
    >/dev/null || wg_fail "vostrel could not build $f.exe"
done

start() {
  (cd "$APP" && exec wine "$1.exe") >>"$WG_WORK/programs.log" 2>"$WG_WORK/$1.err" &
  pid=$!
  WG_PIDS+=("$pid")
}

# 1. Declined with Enter: No acepto is the default.
start license
w=$(wg_window '^Licencia$') || exit 1
sleep 1
wg_keys "$w" Return
wg_status "$pid" 40
[ "$WG_RC" = 6 ] || wg_fail "license: exit code $WG_RC, expected 6: $(cat "$WG_WORK/license.err")"
[ -e "$APP/datos ñ" ] && wg_fail "license: files were written after declining"

# 2. Accepted (a click on Acepto: Wine drops the Shift of a Shift+Tab sent by xdotool): the
#    titled window offers the settings' folder; Enter (Extraer) extracts there and runs the
#    program; its exit code ends the file.
start full
w=$(wg_window '^Licencia$') || exit 1
sleep 1
xdotool mousemove --window "$w" 346 348 click 1
w=$(wg_window '^Instalar Nandu$') || exit 1
sleep 1
wg_keys "$w" Return
# The report box after cmd.exe ran gets no keys from xdotool under Wine: its OK is clicked.
b=$(wg_window '^Vostrel$') || exit 1
eval "$(xdotool getwindowgeometry --shell "$b")"
xdotool mousemove --window "$b" $((WIDTH / 2)) $((HEIGHT - 24)) click 1
wg_status "$pid" 40
[ "$WG_RC" = 4 ] || wg_fail "full: exit code $WG_RC, expected 4: $(cat "$WG_WORK/full.err")"
grep -qF "cmd.exe ended with exit code 4." "$WG_WORK/full.err" || wg_fail "full: report: $(cat "$WG_WORK/full.err")"
[ "$(cat "$APP/instalado/datos ñ/日本.txt" 2>/dev/null)" = texto ] || wg_fail "full: nothing in instalado: $(ls -R "$APP")"
echo "wine_gui_stub_installer: ok"
