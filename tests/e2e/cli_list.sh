#!/usr/bin/env bash
# kelvane -l against unzip -l on one archive from Python's zipfile: every line's size, date,
# time and name must be unzip's, in kelvane's fixed columns (size right-aligned in 10, then
# "YYYY-MM-DD hh:mm"), and the totals must agree. The archive has enough entries for the
# listing to span several output blocks, the first and last DOS dates, sizes from 0 to 7
# digits, names outside ASCII and a folder.
# Usage: cli_list.sh BIN_DIR SOURCE_DIR. Exit 77: a tool is missing.
set -u
BIN=$(cd "$1" && pwd)
for tool in python3 unzip; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool not found"; exit 77; }
done
[ -x "$BIN/kelvane" ] || { echo "skipped: kelvane not built"; exit 77; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export LC_ALL=C.UTF-8
export BIN WORK
exec python3 - <<'PY'
import os, re, subprocess, sys, zipfile

BIN, WORK = os.environ["BIN"], os.environ["WORK"]
path = os.path.join(WORK, "list.zip")
stems = ["plain", "Gr\u00fc\u00dfe", "\u65e5\u672c\u8a9e", "\u0416\u0443\u043a", "emoji-\U0001F600"]
dates = [(1980, 1, 1, 0, 0, 0), (2107, 12, 31, 23, 58, 58), (2000, 2, 29, 12, 34, 56), (1999, 10, 9, 9, 5, 2)]
sizes = [0, 1, 9, 10, 99999, 1234567]
with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr(zipfile.ZipInfo("folder/", dates[2]), b"")
    for i in range(3000):
        info = zipfile.ZipInfo(f"d{i % 13}/{stems[i % 5]}-{i}.bin", dates[i % 4])
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, b"\0" * sizes[i % 6] if i < 60 else b"x" * (i % 7))


def run(args):
    return subprocess.run(args, capture_output=True, timeout=120)


ours = run([os.path.join(BIN, "kelvane"), "-a", path, "-l"])
theirs = run(["unzip", "-l", path])
problems = []
if ours.returncode != 0 or theirs.returncode != 0:
    problems.append(f"exit codes kelvane {ours.returncode}, unzip {theirs.returncode}")

line = re.compile(r"^([ 0-9]{10})  (\d{4})-(\d\d)-(\d\d) (\d\d):(\d\d)  (.*)$")
unzip_line = re.compile(r"^\s*(\d+)\s+(\d{4})-(\d\d)-(\d\d) (\d\d):(\d\d)   (.*)$")
mine, peer = [], []
for ln in ours.stdout.decode().splitlines()[2:-2]:
    m = line.match(ln)
    if not m or not m.group(1).strip().isdigit():
        problems.append(f"kelvane line out of format: {ln!r}")
        continue
    mine.append((int(m.group(1)),) + m.groups()[1:])
for ln in theirs.stdout.decode().splitlines():
    m = unzip_line.match(ln)
    if m:
        peer.append((int(m.group(1)),) + m.groups()[1:])
if len(peer) != 3001:
    problems.append(f"unzip listed {len(peer)} entries, not 3001")
if mine != peer:
    diff = [(a, b) for a, b in zip(mine, peer) if a != b][:3]
    problems.append(f"{len(mine)} lines against unzip's {len(peer)}; first differences {diff}")

tail = ours.stdout.decode().splitlines()[-1].split()
total = sum(p[0] for p in peer)
if tail != [str(total), f"{len(peer)}", "entries"]:
    problems.append(f"totals line {tail}, expected {total} bytes in {len(peer)} entries")

for p in problems:
    print("FAIL:", p)
print("PASS" if not problems else f"{len(problems)} problem(s)")
sys.exit(1 if problems else 0)
PY
