#!/usr/bin/env bash
# Times and permission bits of extracted files and folders, compared with 7-Zip's extraction
# (7zz x). One tree (folders with their own times and modes, one without write bits, a file
# with a time to the nanosecond, a read-only file, a winter and a summer date) is archived by
# Info-ZIP zip (extended timestamp block), 7-Zip (NTFS block; once more with -mtc=on), bsdtar
# (extended timestamp block) and Python's zipfile (DOS time only), all made under
# TZ=Europe/Berlin, and extracted under TZ=UTC and TZ=America/New_York by 7zz x, by kelvane, and
# by kelvane.exe under Wine (times only: Windows files carry no permission bits).
# Every path must have 7-Zip's mode and time, with one documented exception: a DOS time is
# local time, and where today's offset from UTC differs from the one in force on the entry's
# date (daylight saving), 7-Zip applies today's while kelvane, like Info-ZIP unzip, applies
# the date's; there kelvane must have unzip's time, an hour from 7-Zip's ("dst" in the table).
# Usage: cli_times.sh BIN_DIR SOURCE_DIR. Exit 77: a tool is missing.
set -u
source "$2/tests/e2e/cli_preamble.sh" "$1" "$2" python3 zip unzip 7zz bsdtar
exec python3 - <<'PY'
import os, shutil, stat, subprocess, sys, zipfile
from e2e_files import winpath

BIN, WORK, WINE = os.environ["BIN"], os.environ["WORK"], os.environ["WINE"] == "1"
KELVANE, KELVANE_EXE = os.path.join(BIN, "kelvane"), os.path.join(BIN, "kelvane.exe")
MADE_IN = "Europe/Berlin"
ZONES = ["UTC", "America/New_York"]

# path -> (mode, mtime in ns since 1970 UTC); folders end in "/".
TREE = {
    "top/": (0o755, 1638316799_000000000),            # 2021-11-30 23:59:59
    "top/a.txt": (0o640, 1688474097_123456789),       # summer, to the nanosecond
    "top/ro.txt": (0o444, 1688474097_000000000),
    "top/winter.txt": (0o644, 1673776801_000000000),  # 2023-01-15 10:00:01
    "top/sub/": (0o750, 1642234151_500000000),        # half a second
    "top/sub/run.sh": (0o755, 1656000000_000000000),
    "top/locked/": (0o555, 1580601600_000000000),     # no write bits, holds a file
    "top/locked/in.txt": (0o600, 1580601600_000000000),
}

src = os.path.join(WORK, "src")
for path in sorted(TREE):
    p = os.path.join(src, path)
    if path.endswith("/"):
        os.makedirs(p, exist_ok=True)
    else:
        with open(p, "w") as f:
            f.write("content of " + path + "\n")
# Modes and times deepest first, so that nothing made later changes a folder's time.
for path in sorted(TREE, key=lambda s: -s.count("/")):
    mode, ns = TREE[path]
    p = os.path.join(src, path)
    os.chmod(p, mode)
    os.utime(p, ns=(ns, ns))

def made(label, command):
    out = os.path.join(WORK, label + ".zip")
    env = dict(os.environ, TZ=MADE_IN)
    subprocess.run(command(out), cwd=src, env=env, check=True, capture_output=True)
    return out

def python_zip(out):
    return [sys.executable, "-c", f"""
import os, zipfile
with zipfile.ZipFile({out!r}, "w") as z:
    for root, dirs, files in sorted(os.walk("top")):
        z.write(root)
        for f in sorted(files):
            z.write(os.path.join(root, f))
"""]

MAKERS = [
    ("Info-ZIP", lambda out: ["zip", "-qr", out, "top"], "extended timestamp"),
    ("7-Zip", lambda out: ["7zz", "a", "-tzip", out, "top"], "NTFS"),
    ("7-Zip -mtc=on", lambda out: ["7zz", "a", "-tzip", "-mtc=on", out, "top"], "NTFS"),
    ("bsdtar", lambda out: ["bsdtar", "--format", "zip", "-cf", out, "top"], "extended timestamp"),
    ("Python zipfile", python_zip, "DOS only"),
]

def snapshot(root):
    """path -> (mode, mtime ns) of everything under root, folders with a trailing "/"."""
    out = {}
    for dirpath, dirs, files in os.walk(root):
        for name in dirs + files:
            p = os.path.join(dirpath, name)
            st = os.lstat(p)
            key = os.path.relpath(p, root) + ("/" if stat.S_ISDIR(st.st_mode) else "")
            out[key] = (stat.S_IMODE(st.st_mode), st.st_mtime_ns)
    return out

def run(command, zone):
    env = dict(os.environ, TZ=zone)
    env.pop("KELVANE_PASSWORD", None)
    p = subprocess.run(command, env=env, capture_output=True, stdin=subprocess.DEVNULL, timeout=300)
    return p.returncode, (p.stdout + p.stderr).decode(errors="replace")

def unlock(root):
    for dirpath, dirs, _ in os.walk(root):
        for d in dirs:
            os.chmod(os.path.join(dirpath, d), 0o755)

def compare(got, seven, unzip, dos_only, modes):
    """(marks, problems): one mark per path."""
    problems, marks = [], []
    if set(got) != set(seven):
        problems.append(f"paths differ: missing {sorted(set(seven) - set(got))}, extra {sorted(set(got) - set(seven))}")
    for path in sorted(set(got) & set(seven)):
        mode, ns = got[path]
        seven_mode, seven_ns = seven[path]
        if modes and mode != seven_mode:
            problems.append(f"{path}: mode {mode:o}, 7-Zip {seven_mode:o}")
        if ns == seven_ns:
            marks.append("ok")
        elif dos_only and ns == unzip[path][1] and abs(seven_ns - ns) == 3600 * 10**9:
            marks.append("dst")
        else:
            problems.append(f"{path}: time {ns}, 7-Zip {seven_ns}, unzip {unzip.get(path, (0, 0))[1]}")
            marks.append("FAIL")
    return marks, problems

failures = []
print("maker            record              zone              kelvane (Linux)            kelvane.exe (Wine)")
for label, command, record in MAKERS:
    archive = made(label.replace(" ", "-"), command)
    for zone in ZONES:
        tag = f"{label}-{zone}".replace("/", "-").replace(" ", "-")
        ref = os.path.join(WORK, "7z-" + tag)
        rc, out = run(["7zz", "x", "-o" + ref, archive], zone)
        if rc != 0:
            failures.append(f"{label}, {zone}: 7zz x failed: {out[-300:]}")
            continue
        uz = os.path.join(WORK, "unzip-" + tag)
        run(["unzip", "-q", "-d", uz, archive], zone)
        seven, unzip = snapshot(ref), snapshot(uz)
        cells = []
        for platform in ["linux"] + (["wine"] if WINE else []):
            dest = os.path.join(WORK, platform + "-" + tag)
            if platform == "linux":
                rc, out = run([KELVANE, "-a", archive, "-d", dest, "-q"], zone)
            else:
                rc, out = run(["wine", KELVANE_EXE, "-a", winpath(archive), "-d", winpath(dest), "-q"], zone)
            if rc != 0:
                failures.append(f"{label}, {zone}, {platform}: exit {rc}: {out[-300:]}")
                cells.append("FAIL")
                continue
            marks, problems = compare(snapshot(dest), seven, unzip, record == "DOS only", platform == "linux")
            failures += [f"{label}, {zone}, {platform}: {p}" for p in problems]
            counts = {m: marks.count(m) for m in ("ok", "dst", "FAIL") if marks.count(m)}
            cells.append(("FAIL " if problems else "") + ", ".join(f"{n} {m}" for m, n in counts.items()))
            unlock(dest)
        if not WINE:
            cells.append("skipped (no wine or kelvane.exe)")
        print(f"{label:16} {record:19} {zone:17} {cells[0]:26} {cells[1] if len(cells) > 1 else ''}")
        unlock(ref)
        unlock(uz)
for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)
PY
