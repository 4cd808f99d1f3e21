#!/usr/bin/env bash
# Passwords from the command line: archives encrypted here by Info-ZIP zip (ZipCrypto, the
# password's UTF-8 bytes), 7-Zip (AES-256) and bsdtar (AES-256), and by Info-ZIP given the
# password in the Windows code pages (as Windows tools write it), one table row per password
# and maker. Each is extracted by kelvane on Linux and by kelvane.exe under Wine, the password
# given as UTF-8 text through -p FILE (plain, with a byte-order mark, with CRLF, with both)
# and through KELVANE_PASSWORD: every way must give the file's bytes and nothing else. A wrong
# password (file and variable) must give exit code 1 and leave no file at all.
# 7-Zip refuses to make ZIP archives with non-ASCII passwords; such rows say so and are not
# counted. The Wine column needs wine and kelvane.exe beside kelvane (built for Windows); it is
# reported as skipped without them.
# Usage: cli_passwords.sh BIN_DIR SOURCE_DIR. Exit 77: a tool is missing.
set -u
# The makers take the password from the command line as UTF-8; Wine hands the environment to
# Windows programs converted from it.
source "$2/tests/e2e/cli_preamble.sh" "$1" "$2" python3 zip 7zz bsdtar
exec python3 - <<'PY'
import concurrent.futures, os, subprocess, sys
from e2e_files import files_under, winpath

BIN, WORK, WINE = os.environ["BIN"], os.environ["WORK"], os.environ["WINE"] == "1"
KELVANE, KELVANE_EXE = os.path.join(BIN, "kelvane"), os.path.join(BIN, "kelvane.exe")

PASSWORDS = [  # name, password
    ("ascii", "Secret-42"),
    ("latin-1", "pässwörd"),
    ("cyrillic", "пароль"),
    ("cjk", "密码"),
]

# Maker name -> command list for (password bytes, archive); None: this maker does not apply.
def infozip(pw, out):
    return ["zip", "-q", "-P", pw, out, "plain.txt"]

def sevenzip(pw, out):
    return ["7zz", "a", "-tzip", "-mem=AES256", b"-p" + pw, out, "plain.txt"]

def bsdtar(pw, out):
    return ["bsdtar", "--format", "zip", "--options", "zip:encryption=aes256", "--passphrase", pw,
            "-cf", out, "plain.txt"]

# Each maker with the bytes it is given: UTF-8, or a Windows code page (the programs run with
# the default pair 1252/437, on Linux and under Wine).
MAKERS = [
    ("Info-ZIP ZipCrypto", infozip, "utf-8"),
    ("7-Zip AES-256", sevenzip, "utf-8"),
    ("bsdtar AES-256", bsdtar, "utf-8"),
    ("Info-ZIP ZipCrypto, 1252 bytes", infozip, "cp1252"),
    ("Info-ZIP ZipCrypto, 437 bytes", infozip, "cp437"),
]

DELIVERIES = [  # name, password file bytes (None: the variable), right password
    ("file", lambda p: p + b"\n", True),
    ("bom", lambda p: b"\xef\xbb\xbf" + p + b"\n", True),
    ("crlf", lambda p: p + b"\r\nnext line\r\n", True),
    ("bom+crlf", lambda p: b"\xef\xbb\xbf" + p + b"\r\n", True),
    ("env", None, True),
    ("wrong file", lambda p: p + b"x\n", False),
    ("wrong env", None, False),
]

plain = "".join(f"line {i}: the plain text of the entry\n" for i in range(2000)).encode()
with open(os.path.join(WORK, "plain.txt"), "wb") as f:
    f.write(plain)


def make(n, maker, pw_name, pw):
    """The archive's path, or a reason it was not made (None: made)."""
    label, command, encoding = maker
    try:
        pw_bytes = pw.encode(encoding)
    except UnicodeEncodeError:
        return None, "the page lacks the password"
    out = os.path.join(WORK, f"a{n}.zip")
    p = subprocess.run(command(pw_bytes, out), cwd=WORK, capture_output=True)
    if p.returncode != 0 or not os.path.exists(out):
        if label.startswith("7-Zip") and not pw.isascii():
            return None, "7-Zip refuses non-ASCII ZIP passwords"
        return None, f"FAIL: {label} could not make it: {p.stderr.decode(errors='replace')[:200]}"
    return out, None

def extract(archive, n, cell, platform, delivery, pw):
    """'ok' or the problem."""
    name, file_bytes, right = delivery
    given = pw.encode() if right else pw.encode() + b"x"
    dest = os.path.join(WORK, f"out{n}-{cell}-{platform}")
    env = dict(os.environ)
    env.pop("KELVANE_PASSWORD", None)
    args = []
    if file_bytes is None:
        env["KELVANE_PASSWORD"] = given.decode()
    else:
        pw_file = os.path.join(WORK, f"pw{n}-{cell}-{platform}.txt")
        with open(pw_file, "wb") as f:
            f.write(file_bytes(pw.encode()))
        args = ["-p", pw_file if platform == "linux" else winpath(pw_file)]
    if platform == "linux":
        command = [KELVANE, "-a", archive, "-d", dest] + args
    else:
        command = ["wine", KELVANE_EXE, "-a", winpath(archive), "-d", winpath(dest)] + args
    p = subprocess.run(command + ["-q"], env=env, capture_output=True, stdin=subprocess.DEVNULL, timeout=120)
    got = files_under(dest) if os.path.isdir(dest) else {}
    text = (p.stdout + p.stderr).decode(errors="replace").strip().replace("\n", " / ")
    if right:
        if p.returncode != 0:
            return f"exit {p.returncode}: {text}"
        if got != {"plain.txt": plain}:
            return f"left {sorted(got)} (plain.txt {'differs' if 'plain.txt' in got else 'missing'})"
    else:
        if p.returncode != 1:
            return f"exit {p.returncode} for a wrong password: {text}"
        if got:
            return f"a wrong password left {sorted(got)}"
    return "ok"

platforms = ["linux"] + (["wine"] if WINE else [])
rows, jobs = [], []
with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
    for pw_name, pw in PASSWORDS:
        for maker in MAKERS:
            n = len(rows)
            archive, why = make(n, maker, pw_name, pw)
            row = {"name": f"{pw_name:9} {maker[0]:31}", "why": why, "cells": {}}
            rows.append(row)
            if archive is None:
                continue
            for platform in platforms:
                for d, delivery in enumerate(DELIVERIES):
                    key = (platform, delivery[0])
                    row["cells"][key] = pool.submit(extract, archive, n, d, platform, delivery, pw)

failures, counted = [], 0
print("password  maker                            " + " | ".join(
    f"{p}: " + " ".join(d[0] for d in DELIVERIES) for p in platforms))
for row in rows:
    if row["why"] is not None:
        print(f"{row['name']}  {row['why']}")
        if row["why"].startswith("FAIL"):
            failures.append(row["name"] + ": " + row["why"])
        continue
    counted += 1
    parts = []
    for platform in platforms:
        marks = []
        for d in DELIVERIES:
            result = row["cells"][(platform, d[0])].result()
            marks.append("ok" if result == "ok" else "FAIL")
            if result != "ok":
                failures.append(f"{row['name'].strip()}, {platform}, {d[0]}: {result}")
        parts.append(f"{platform}: " + " ".join(marks))
    print(f"{row['name']}  " + " | ".join(parts))
if not WINE:
    print("note: the Wine column was skipped (wine or kelvane.exe is missing)")
if counted == 0:
    failures.append("no archive could be made: the table checked nothing")
for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)
PY
