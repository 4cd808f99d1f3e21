#!/usr/bin/env bash
# Interrupted extractions: a table of signals (SIGINT, SIGTERM, SIGKILL) sent at several
# points of a large entry (after its first megabyte, at half of it), onto a new file and onto
# an existing one, for kelvane on Linux and kelvane.exe under Wine. Never may a partial file
# stand under the entry's name (it is absent, the old file, or complete); after SIGINT and
# SIGTERM no temporary file remains and the process ends by that signal; after SIGKILL only a
# file named as a temporary one ("~aw*.tmp") may remain (under Wine every signal is such a
# kill: Wine does not turn them into Ctrl+C for a program without a console). The archive is made here by Python's
# zipfile. Usage: cli_interrupts.sh BIN_DIR SOURCE_DIR. Exit 77: a tool is missing.
set -u
source "$2/tests/e2e/cli_preamble.sh" "$1" "$2" python3
exec python3 - <<'PY'
import fnmatch, hashlib, os, shutil, signal, subprocess, sys, time, zipfile

BIN, WORK, WINE = os.environ["BIN"], os.environ["WORK"], os.environ["WINE"] == "1"
BIG = 256 << 20
ARCHIVE = os.path.join(WORK, "big.zip")
NAME = "gro\u00dfe Datei.bin"
h = hashlib.sha256()
with zipfile.ZipFile(ARCHIVE, "w", zipfile.ZIP_STORED) as z:
    z.writestr("first.txt", b"finished before the signal\n")
    with z.open(NAME, "w", force_zip64=False) as f:
        for _ in range(BIG >> 20):
            block = os.urandom(1 << 20)
            h.update(block)
            f.write(block)
FULL = h.hexdigest()
OLD = b"the old file\n"

def written(pid):
    """Bytes the process has written so far (/proc/PID/io, wchar)."""
    try:
        with open(f"/proc/{pid}/io") as f:
            for line in f:
                if line.startswith("wchar:"):
                    return int(line.split()[1])
    except OSError:
        return -1
    return 0

def writer_below(root):
    """The process running kelvane.exe among root and its descendants (other tests may run
    kelvane.exe at the same time: only this run's process may get the signal)."""
    children = {}
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            with open(f"/proc/{d}/stat") as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            children.setdefault(ppid, []).append(int(d))
        except (OSError, IndexError, ValueError):
            pass
    todo, found = [root], root
    while todo:
        pid = todo.pop()
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if b"kelvane.exe" in f.read():
                    found = pid
        except OSError:
            pass
        todo.extend(children.get(pid, []))
    return found

failures = []
def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)

def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()

def run(system, sig, point, replace):
    case = f"{system} {signal.Signals(sig).name} at {point} {'replacing' if replace else 'new file'}"
    dest = os.path.join(WORK, "dest")
    shutil.rmtree(dest, ignore_errors=True)
    os.makedirs(dest)
    if replace:
        with open(os.path.join(dest, NAME), "wb") as f:
            f.write(OLD)
    if system == "linux":
        cmd = [os.path.join(BIN, "kelvane"), "-a", ARCHIVE, "-d", dest, "-o", "-q"]
    else:
        cmd = ["wine", os.path.join(BIN, "kelvane.exe"), "-a", "Z:" + ARCHIVE.replace("/", "\\"),
               "-d", "Z:" + dest.replace("/", "\\"), "-o", "-q"]
    # A background job starts with SIGINT ignored, and kelvane keeps an ignored signal ignored.
    p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
    threshold = (1 << 20) if point == "1 MiB" else BIG // 2
    # Under Wine the program is a child of the wine loader: signal the process that writes.
    target = p.pid
    sent = False
    deadline = time.time() + 60
    while p.poll() is None and time.time() < deadline:
        if system == "wine":
            target = writer_below(p.pid)
        if written(target) >= threshold:
            os.kill(target, sig)
            sent = True
            break
        time.sleep(0.001)
    try:
        _, err = p.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        p.kill()
        _, err = p.communicate()
        check(False, f"{case}: still running a minute after the signal")
    err = err.decode("utf-8", "replace")
    check(sent, f"{case}: the run ended before the signal could be sent (exit {p.returncode})")
    left = sorted(os.listdir(dest))
    target_path = os.path.join(dest, NAME)
    if os.path.exists(target_path):
        d = digest(target_path)
        check(d == FULL or (replace and open(target_path, "rb").read() == OLD),
              f"{case}: a partial file stands under the entry's name ({os.path.getsize(target_path)} bytes)")
    else:
        check(not replace, f"{case}: the old file is gone")
    others = [n for n in left if n not in (NAME, "first.txt")]
    if sig == signal.SIGKILL or system == "wine":
        # Wine ends a program on SIGTERM as SIGKILL does, and does not hand SIGINT to a
        # program without a console as Ctrl+C: these are kills. (On Windows, Ctrl+C reaches
        # kelvane.exe as a console control event and is handled as on Linux.)
        check(all(fnmatch.fnmatch(n, "~aw*.tmp") for n in others), f"{case}: left behind {others}")
    else:
        check(not others, f"{case}: temporary files left behind: {others}")
        if sent:
            check(p.returncode == -sig, f"{case}: exit status {p.returncode}, expected death by the signal")
            check("interrupted" in err, f"{case}: no word that the run was interrupted: {err!r}")
    print(f"ok   {case}: exit {p.returncode}, left {left}")

systems = ["linux"] + (["wine"] if WINE else [])
if not WINE:
    print("note: the Wine column is skipped (wine or kelvane.exe missing)")
for system in systems:
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGKILL):
        for point in ("1 MiB", "half"):
            for replace in (False, True):
                run(system, sig, point, replace)
print(f"{len(failures)} failure(s)")
sys.exit(1 if failures else 0)
PY
