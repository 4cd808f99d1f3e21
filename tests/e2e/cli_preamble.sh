# The common start of the command-line tests, sourced as
#   source "$2/tests/e2e/cli_preamble.sh" "$1" "$2" TOOL...
# It sets BIN (the programs' folder) and SRC, skips the test (exit 77) when a TOOL or kelvane is
# missing, sets WINE=1 with Wine's environment when wine and kelvane.exe are there (the Wine
# column), makes WORK (removed at exit, read-only parts included) and a UTF-8 locale, and
# exports BIN, WORK and WINE for the Python the tests run, which imports e2e_files.py.
BIN=$(cd "$1" && pwd)
SRC=$2
shift 2
for tool in "$@"; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool not found"; exit 77; }
done
[ -x "$BIN/kelvane" ] || { echo "skipped: kelvane not built"; exit 77; }
WINE=0
if command -v wine >/dev/null && [ -f "$BIN/kelvane.exe" ]; then
  WINE=1
  source "$SRC/scripts/wine-env.sh"
fi
WORK=$(mktemp -d)
trap 'chmod -R u+rwx "$WORK" 2>/dev/null; rm -rf "$WORK"' EXIT
export LC_ALL=C.UTF-8
# e2e_files.py's helpers are importable from the tests' Python.
export PYTHONPATH="$SRC/tests/e2e${PYTHONPATH:+:$PYTHONPATH}"
export BIN WORK WINE
