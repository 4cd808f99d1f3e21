# Shared by the builder's GUI tests: a private Xvfb, waiting for windows, clicking at window
# coordinates, and cleanup of everything the test started. Sourced, not run.
# Usage in a test: source this; gui_start "$1" "$2"; ...; exit 0 (cleanup runs on exit).
set -u

GUI_PIDS=()
GUI_WORK=""

gui_skip() { echo "SKIP: $*"; exit 77; }
gui_fail() { echo "FAIL: $*" >&2; exit 1; }

gui_cleanup() {
  local i
  for ((i = ${#GUI_PIDS[@]} - 1; i >= 0; i--)); do
    kill "${GUI_PIDS[i]}" 2>/dev/null || true
  done
  for ((i = ${#GUI_PIDS[@]} - 1; i >= 0; i--)); do
    wait "${GUI_PIDS[i]}" 2>/dev/null || true
  done
  [ -n "$GUI_WORK" ] && rm -rf "$GUI_WORK"
  return 0
}

# gui_start BIN_DIR SOURCE_DIR: checks the tools, starts Xvfb on a free display, makes a work
# folder ($GUI_WORK) with copies of vostrel and kelvane in $GUI_WORK/app.
gui_start() {
  BIN=$1
  SRC=$2
  for tool in Xvfb xdotool xdpyinfo; do
    command -v "$tool" >/dev/null || gui_skip "$tool is not installed"
  done
  [ -x "$BIN/vostrel" ] || gui_skip "vostrel is not built"
  [ -x "$BIN/kelvane" ] || gui_skip "kelvane is not built"
  trap gui_cleanup EXIT
  unset DISPLAY
  GUI_WORK=$(mktemp -d)
  # A display number from a wide random range, skipped when its lock exists; taken once our
  # server runs and a client can connect to it. -noreset: a server that resets when its last
  # client leaves refuses connections for a moment.
  local try n t
  for try in $(seq 10); do
    n=$((100 + RANDOM % 800))
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset >"$GUI_WORK/xvfb.log" 2>&1 &
    GUI_PIDS+=($!)
    for t in $(seq 50); do
      kill -0 "${GUI_PIDS[-1]}" 2>/dev/null || break
      DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 && break
      sleep 0.1
    done
    if kill -0 "${GUI_PIDS[-1]}" 2>/dev/null && DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
      export DISPLAY=":$n"
      break
    fi
    kill "${GUI_PIDS[-1]}" 2>/dev/null
    wait "${GUI_PIDS[-1]}" 2>/dev/null
    unset 'GUI_PIDS[-1]'
  done
  [ -n "${DISPLAY:-}" ] || gui_fail "no display could be started"
  mkdir -p "$GUI_WORK/app"
  cp "$BIN/vostrel" "$BIN/kelvane" "$GUI_WORK/app/"
}

# gui_run DIR PROGRAM ARGS...: starts a program in DIR; its pid is in $GUI_LAST.
gui_run() {
  local dir=$1
  shift
  (cd "$dir" && exec "$@") >>"$GUI_WORK/programs.log" 2>&1 &
  GUI_LAST=$!
  GUI_PIDS+=("$GUI_LAST")
}

# gui_window PID TITLE_REGEX: waits up to 10 s for a visible window of the process and prints
# its id.
gui_window() {
  local pid=$1 title=$2 w t
  for t in $(seq 100); do
    w=$(xdotool search --all --onlyvisible --pid "$pid" --name "$title" 2>/dev/null | head -1)
    if [ -n "$w" ]; then
      echo "$w"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "no window '$title' of pid $pid; windows now:" >&2
  for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    xdotool getwindowname "$w" >&2
  done
  cat "$GUI_WORK/programs.log" >&2
  return 1
}

# gui_wait_gone PID WINDOW: waits up to 10 s until the window is no longer shown, so that the
# next key goes to the window beneath a closed modal box.
gui_wait_gone() {
  local t
  for t in $(seq 100); do
    xdotool search --all --onlyvisible --pid "$1" --name . 2>/dev/null | grep -qx "$2" || return 0
    sleep 0.1
  done
  local w
  for w in $(xdotool search --all --onlyvisible --pid "$1" --name . 2>/dev/null); do
    echo "shown: $w '$(xdotool getwindowname "$w")'" >&2
  done
  gui_fail "window $2 of pid $1 stays open"
}

# gui_keys WINDOW KEYS...: focuses the window and presses the keys.
gui_keys() {
  local w=$1
  shift
  xdotool windowfocus --sync "$w" 2>/dev/null
  xdotool key --delay 40 "$@"
}

# gui_type WINDOW TEXT: focuses the window and types the text.
gui_type() {
  xdotool windowfocus --sync "$1" 2>/dev/null
  xdotool type --delay 20 "$2"
}

# gui_click WINDOW X Y: a left click at window coordinates.
gui_click() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

# gui_wait_exit PID: waits up to 15 s for the process to end and returns its exit code.
gui_wait_exit() {
  local pid=$1 t
  for t in $(seq 150); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && gui_fail "process $pid did not end"
  local rc=0 i
  wait "$pid" || rc=$?
  for i in "${!GUI_PIDS[@]}"; do
    [ "${GUI_PIDS[i]}" = "$pid" ] && unset 'GUI_PIDS[i]'
  done
  GUI_PIDS=("${GUI_PIDS[@]}")
  return $rc
}

# gui_close_report PID: the stub's end-of-run report box (titled as its questions; wait for
# a question to go first) is shown, and Enter closes it.
gui_close_report() {
  local box
  box=$(gui_window "$1" '^Vostrel$') || gui_fail "no report box"
  gui_keys "$box" Return
}

# gui_same_tree A B: the two folders hold the same files with the same bytes.
gui_same_tree() {
  diff -r "$1" "$2" >&2 || gui_fail "trees differ: $1 $2"
}

# gui_close_report PID NAME: the stub's end-of-run report box (titled as its questions) is
# shown, and Enter closes it so that the program can end.
gui_close_report() {
  local box
  box=$(gui_window "$1" '^Vostrel$') || gui_fail "$2: no report box"
  gui_keys "$box" Return
}
