#!/usr/bin/env bash
# Windows self-extracting files under Wine: every fixture of tests/data, made into an .exe once
# by the Linux vostrel (--windows, kelvane.exe beside it) and once by vostrel.exe, then run with
# "-d DIR -o": both must give the tree, bytes and exit code of the Linux kelvane on the same
# fixture (names with non-ASCII characters included).
# Usage: wine_cli_fixtures.sh LINUX_BIN SOURCE_DIR WIN32_BIN. Exit 77: a tool or program is
# missing.
set -u
BIN=$1
SRC=$2
WINBIN=$3
for tool in wine python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool not found"; exit 77; }
done
[ -x "$BIN/kelvane" ] && [ -x "$BIN/vostrel" ] || { echo "skipped: Linux programs not built"; exit 77; }
[ -f "$WINBIN/kelvane.exe" ] && [ -f "$WINBIN/vostrel.exe" ] ||
  { echo "skipped: Windows programs not built in $WINBIN"; exit 77; }
[ -f "$BIN/kelvane.exe" ] || { echo "skipped: kelvane.exe is not beside the Linux vostrel"; exit 77; }
source "$SRC/scripts/wine-env.sh"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cp "$WINBIN/vostrel.exe" "$WINBIN/kelvane.exe" "$WORK/"
export BIN SRC WORK
exec python3 - <<'PY'
import concurrent.futures, hashlib, os, subprocess, sys

BIN, SRC, WORK = os.environ["BIN"], os.environ["SRC"], os.environ["WORK"]

# Passwords of the encrypted fixtures, from their notes.
PASSWORDS = {}
notes = os.path.join(SRC, "tests", "data", "crypto", "README.md")
for line in open(notes, encoding="utf-8"):
    cells = [c.strip() for c in line.split("|")]
    if len(cells) > 4 and cells[1].endswith(".zip") and cells[3].startswith("`"):
        PASSWORDS[cells[1]] = cells[3].strip("`")

def winpath(p):
    return "Z:" + os.path.abspath(p).replace("/", "\\")

def run(args, password=None):
    env = dict(os.environ)
    env.pop("KELVANE_PASSWORD", None)
    if password is not None:
        env["KELVANE_PASSWORD"] = password
    p = subprocess.run(args, capture_output=True, env=env, timeout=120, stdin=subprocess.DEVNULL)
    return p.returncode, (p.stdout + p.stderr).decode("utf-8", "replace")

def tree(root):
    out = {}
    for dirpath, dirs, files in os.walk(root):
        for d in dirs:
            out[os.path.relpath(os.path.join(dirpath, d), root)] = None
        for f in files:
            p = os.path.join(dirpath, f)
            out[os.path.relpath(p, root)] = hashlib.sha256(open(p, "rb").read()).hexdigest()
    return out

fixtures = []
for dirpath, _, files in sorted(os.walk(os.path.join(SRC, "tests", "data"))):
    fixtures += [os.path.join(dirpath, f) for f in sorted(files) if f.endswith((".zip", ".exe"))]

def check(n, fx):
    """Problems found for one fixture, whether any of its names is non-ASCII, a summary."""
    name, problems = os.path.basename(fx), []
    pw = PASSWORDS.get(name)
    ref = os.path.join(WORK, f"ref{n}")
    ref_rc, ref_out = run([os.path.join(BIN, "kelvane"), "-a", fx, "-d", ref, "-o", "-q"], pw)
    want = tree(ref) if os.path.isdir(ref) else {}
    non_ascii = any(any(ord(c) > 127 for c in k) for k in want)

    linux_sfx = os.path.join(WORK, f"linux{n}.exe")
    rc, out = run([os.path.join(BIN, "vostrel"), fx, linux_sfx, "--windows"])
    win_sfx = os.path.join(WORK, f"win{n}.exe")
    wrc, wout = run(["wine", os.path.join(WORK, "vostrel.exe"), winpath(fx), winpath(win_sfx),
                     "--stub", winpath(os.path.join(WORK, "kelvane.exe"))])
    if (rc == 0) != (wrc == 0):
        return [f"{name}: Linux vostrel exit {rc}, vostrel.exe exit {wrc}: {out}{wout}"], non_ascii, ""
    if rc != 0:
        # Fixtures that are already self-extracting are refused by both builders alike.
        return [], non_ascii, f"{name}: refused by both builders"
    for label, sfx in (("Linux vostrel", linux_sfx), ("vostrel.exe", win_sfx)):
        if open(sfx, "rb").read() != open(linux_sfx, "rb").read():
            problems.append(f"{name}: {label} wrote other bytes than the Linux vostrel")
        dest = os.path.join(WORK, f"out{n}-{label[0]}")
        got_rc, got_out = run(["wine", sfx, "-d", winpath(dest), "-o", "-q"], pw)
        got = tree(dest) if os.path.isdir(dest) else {}
        if got_rc != ref_rc:
            problems.append(f"{name} via {label}: exit {got_rc}, Linux kelvane {ref_rc}\n{got_out}")
        if got != want:
            missing = sorted(set(want) - set(got))[:5]
            extra = sorted(set(got) - set(want))[:5]
            differ = sorted(k for k in set(got) & set(want) if got[k] != want[k])[:5]
            problems.append(f"{name} via {label}: tree differs; missing {missing}, extra {extra}, "
                            f"other bytes {differ}")
    return problems, non_ascii, f"{name}: {len(want)} paths, exit {ref_rc}"

# Each Wine start takes seconds; run the fixtures side by side.
failures, non_ascii = [], 0
with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
    for problems, named, summary in pool.map(lambda a: check(*a), enumerate(fixtures)):
        failures += problems
        non_ascii += named
        print(("FAIL " if problems else "ok   ") + summary)

if non_ascii == 0:
    failures.append("no fixture has a non-ASCII name: the names check checked nothing")
for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)
PY
