# Shared by the Wine GUI tests: a private Xvfb, the Wine prefix, windows found by name, keys
# sent to the focused window, and cleanup of everything the test started. Sourced, not run.
# Usage: source this; wine_gui_start LINUX_BIN SOURCE_DIR WIN32_BIN; ...; exit 0.
set -u

WG_PIDS=()
WG_WORK=""

wg_skip() { echo "SKIP: $*"; exit 77; }
wg_fail() {
  echo "FAIL: $*" >&2
  [ -n "$WG_WORK" ] && [ -f "$WG_WORK/programs.log" ] && tail -20 "$WG_WORK/programs.log" >&2
  exit 1
}

wg_cleanup() {
  local i
  for ((i = ${#WG_PIDS[@]} - 1; i >= 0; i--)); do kill "${WG_PIDS[i]}" 2>/dev/null || true; done
  for ((i = ${#WG_PIDS[@]} - 1; i >= 0; i--)); do wait "${WG_PIDS[i]}" 2>/dev/null || true; done
  [ -n "$WG_WORK" ] && rm -rf "$WG_WORK"
  return 0
}

# wine_gui_start LINUX_BIN SOURCE_DIR WIN32_BIN: checks the tools and programs, makes a work
# folder ($WG_WORK), starts Xvfb on a free display. The Wine prefix is the shared one of
# scripts/wine-env.sh; only the programs this test started are ended.
wine_gui_start() {
  BIN=$1
  SRC=$2
  WINBIN=$3
  local tool
  for tool in wine wineserver Xvfb xdotool; do
    command -v "$tool" >/dev/null || wg_skip "$tool is not installed"
  done
  [ -x "$BIN/vostrel" ] || wg_skip "the Linux vostrel is not built"
  [ -f "$WINBIN/kelvane.exe" ] || wg_skip "kelvane.exe is not built in $WINBIN"
  trap wg_cleanup EXIT
  unset DISPLAY
  WG_WORK=$(mktemp -d)
  source "$SRC/scripts/wine-env.sh"
  Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$WG_WORK/display" \
    >"$WG_WORK/xvfb.log" 2>&1 &
  WG_PIDS+=($!)
  local t
  for t in $(seq 100); do
    [ -s "$WG_WORK/display" ] && break
    sleep 0.1
  done
  [ -s "$WG_WORK/display" ] || wg_fail "no display could be started"
  export DISPLAY=":$(head -1 "$WG_WORK/display")"
  mkdir -p "$WG_WORK/app"
}

# wg_winpath PATH: the Windows form of a Linux path (drive Z: is the root).
wg_winpath() { echo "Z:$(realpath -m "$1" | tr / '\\')"; }

# wg_run DIR PROGRAM.exe ARGS...: starts a Windows program in DIR; its pid is $WG_LAST.
wg_run() {
  local dir=$1
  shift
  (cd "$dir" && exec wine "$@") >>"$WG_WORK/programs.log" 2>&1 &
  WG_LAST=$!
  WG_PIDS+=("$WG_LAST")
}

# wg_window NAME_REGEX [SECONDS]: the id of the first visible window whose name matches (60 s by
# default: Wine starts slowly on a loaded machine, and the wait ends as soon as it appears).
wg_window() {
  local id
  id=$(timeout "${2:-60}" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -1)
  [ -n "$id" ] || wg_fail "no window named /$1/ appeared"
  echo "$id"
}

# wg_gone NAME_REGEX [SECONDS]: waits until no visible window matches.
wg_gone() {
  local t
  for t in $(seq $((${2:-20} * 5))); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.2
  done
  wg_fail "window /$1/ is still open"
}

# wg_keys WINDOW KEYS...: focuses WINDOW and presses KEYS; wg_type WINDOW TEXT types TEXT.
wg_keys() {
  local w=$1
  shift
  xdotool windowfocus --sync "$w" 2>/dev/null || xdotool windowfocus "$w"
  sleep 0.3
  xdotool key --delay 80 "$@"
}
wg_type() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  sleep 0.3
  xdotool type --delay 30 "$2"
}

# wg_status PID [SECONDS]: waits for the program to end and sets WG_RC to its exit code (not
# in a subshell: only this shell can collect it).
wg_status() {
  local t
  WG_RC=0
  for t in $(seq $((${2:-20} * 5))); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.2
  done
  kill -0 "$1" 2>/dev/null && wg_fail "the program did not end"
  wait "$1" || WG_RC=$?
}

# wg_exited PID [SECONDS]: waits for the program to end.
wg_exited() {
  local t
  for t in $(seq $((${2:-20} * 5))); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.2
  done
  wg_fail "the program did not end"
}

# wg_close_report NAME: the stub's end-of-run report box (titled as its questions) is shown,
# and Enter closes it so that the program can end.
wg_close_report() {
  local b t
  for t in $(seq 200); do
    b=$(xdotool search --onlyvisible --name '^Vostrel$' 2>/dev/null | head -1)
    [ -n "$b" ] && break
    sleep 0.2
  done
  [ -n "$b" ] || wg_fail "$1: no report box"
  # Like every window under Wine, the box can show before it takes key presses.
  sleep 0.5
  wg_keys "$b" Return
}
