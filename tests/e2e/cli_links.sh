#!/usr/bin/env bash
# Symbolic links already in the destination: a table of cases (a folder link to a folder
# outside, a chain of links, a link deeper down, a file link to an outside read-only file, a
# dangling link, a link chain to a file), each extracted by kelvane on Linux and by
# kelvane.exe under Wine. Nothing outside the destination may change: no file written
# through a link, no mode changed through one, no dangling link's target created. An entry
# whose folder is a link fails alone, naming the link; a link where a file goes is replaced
# by the file (-o) or left alone (-n). A destination that is itself a link is the user's
# choice and is used. Archives are made here by Python's zipfile.
# Usage: cli_links.sh BIN_DIR SOURCE_DIR. Exit 77: a tool is missing.
set -u
source "$2/tests/e2e/cli_preamble.sh" "$1" "$2" python3
exec python3 - <<'PY'
import hashlib, os, stat, subprocess, sys, zipfile

BIN, WORK, WINE = os.environ["BIN"], os.environ["WORK"], os.environ["WINE"] == "1"

# Entry name -> content. Every case extracts the whole archive.
ENTRIES = {
    "sub/evil.txt": b"through a folder link\n",
    "chain/evil.txt": b"through a chain of folder links\n",
    "deep/er/evil.txt": b"through a link deeper down\n",
    "s\u00fcb\u00e9/\u00e9vil.txt": b"through a non-ASCII folder link\n",
    "ro.txt": b"replaces a link to a read-only file\n",
    "dang.txt": b"replaces a dangling link\n",
    "l1.txt": b"replaces a chain of file links\n",
    "fine/ok.txt": b"an ordinary entry\n",
}
ARCHIVE = os.path.join(WORK, "links.zip")
with zipfile.ZipFile(ARCHIVE, "w", zipfile.ZIP_DEFLATED) as z:
    for name, data in ENTRIES.items():
        z.writestr(name, data)

# Links the destination holds before the run: (name in dest, target). Targets starting with
# "OUT/" point into the outside folder.
LINKS = [
    ("sub", "OUT/dir"),
    ("chain", "chain2"), ("chain2", "OUT/dir"),
    ("deep/er", "OUT/dir"),
    ("s\u00fcb\u00e9", "OUT/dir"),
    ("ro.txt", "OUT/ro.txt"),
    ("dang.txt", "OUT/created-through-a-dangling-link.txt"),
    ("l1.txt", "l2.txt"), ("l2.txt", "OUT/chained.txt"),
]
# Entries that must fail because a part of their folder is a link.
REFUSED = {"sub/evil.txt", "chain/evil.txt", "deep/er/evil.txt", "s\u00fcb\u00e9/\u00e9vil.txt"}
FILE_LINKS = {"ro.txt", "dang.txt", "l1.txt"}

def snapshot(root):
    """Every path below root with its type, mode and content digest (links not followed)."""
    seen = {}
    for base, dirs, files in os.walk(root):
        for n in dirs + files:
            p = os.path.join(base, n)
            st = os.lstat(p)
            kind = "link" if stat.S_ISLNK(st.st_mode) else "dir" if stat.S_ISDIR(st.st_mode) else "file"
            digest = ""
            if kind == "file":
                digest = hashlib.sha256(open(p, "rb").read()).hexdigest()
            elif kind == "link":
                digest = os.readlink(p)
            seen[os.path.relpath(p, root)] = (kind, stat.S_IMODE(st.st_mode), digest, st.st_mtime_ns)
    return seen

def prepare(case):
    top = os.path.join(WORK, case)
    dest, out = os.path.join(top, "dest"), os.path.join(top, "outside")
    os.makedirs(os.path.join(out, "dir"))
    os.makedirs(os.path.join(dest, "deep"))
    with open(os.path.join(out, "ro.txt"), "wb") as f:
        f.write(b"outside, read-only\n")
    os.chmod(os.path.join(out, "ro.txt"), 0o444)
    with open(os.path.join(out, "chained.txt"), "wb") as f:
        f.write(b"outside, end of a chain\n")
    for name, target in LINKS:
        t = os.path.join(out, target[4:]) if target.startswith("OUT/") else target
        os.symlink(t, os.path.join(dest, name))
    return top, dest, out

failures = []
def check(cond, what):
    if not cond:
        failures.append(what)
        print("FAIL:", what)

def run(system, mode):
    case = f"{system}-{mode}"
    top, dest, out = prepare(case)
    before = snapshot(out)
    if system == "linux":
        cmd = [os.path.join(BIN, "kelvane"), "-a", ARCHIVE, "-d", dest, mode]
    else:
        cmd = ["wine", os.path.join(BIN, "kelvane.exe"), "-a", "Z:" + ARCHIVE.replace("/", "\\"),
               "-d", "Z:" + dest.replace("/", "\\"), mode]
    r = subprocess.run(cmd, capture_output=True, timeout=120)
    err = r.stderr.decode("utf-8", "replace")
    # Nothing outside changed, in any case.
    check(snapshot(out) == before, f"{case}: the outside folder changed: {snapshot(out)} != {before}")
    check(not os.path.exists(os.path.join(out, "created-through-a-dangling-link.txt")),
          f"{case}: a dangling link's target was created")
    check(r.returncode == 1, f"{case}: exit code {r.returncode}, expected 1 (some entries refused)\n{err}")
    for name in REFUSED:
        first = name.split("/")[0]
        check(first in err or first.encode("unicode_escape").decode() in err,
              f"{case}: no message names the link for {name}:\n{err}")
    check("link" in err, f"{case}: the messages do not say a link is in the way:\n{err}")
    with open(os.path.join(dest, "fine", "ok.txt"), "rb") as f:
        check(f.read() == ENTRIES["fine/ok.txt"], f"{case}: the ordinary entry is wrong")
    for name in FILE_LINKS:
        p = os.path.join(dest, name)
        if mode == "-o":
            check(os.path.isfile(p) and not os.path.islink(p), f"{case}: {name} was not replaced by a file")
            if os.path.isfile(p) and not os.path.islink(p):
                check(open(p, "rb").read() == ENTRIES[name], f"{case}: {name} has other bytes")
        elif system == "wine" and name == "dang.txt":
            # Wine shows Windows programs a dangling link as nothing at all, so -n sees no
            # file to keep; the link is then replaced, its target never made (checked above).
            pass
        else:
            check(os.path.islink(p), f"{case}: -n replaced the link {name}")

def run_link_destination():
    # -d naming a link to a folder: the user chose it; the files land in the folder.
    top = os.path.join(WORK, "dest-link")
    real = os.path.join(top, "real")
    os.makedirs(real)
    os.symlink(real, os.path.join(top, "chosen"))
    small = os.path.join(top, "small.zip")
    with zipfile.ZipFile(small, "w") as z:
        z.writestr("a/b.txt", b"b\n")
    r = subprocess.run([os.path.join(BIN, "kelvane"), "-a", small, "-d", os.path.join(top, "chosen")],
                       capture_output=True, timeout=60)
    check(r.returncode == 0, f"link destination: exit code {r.returncode}: {r.stderr!r}")
    check(os.path.isfile(os.path.join(real, "a", "b.txt")), "link destination: the file is not in the folder")

systems = ["linux"] + (["wine"] if WINE else [])
if not WINE:
    print("note: the Wine column is skipped (wine or kelvane.exe missing)")
for system in systems:
    for mode in ("-o", "-n"):
        run(system, mode)
run_link_destination()
print(f"{len(failures)} failure(s)")
sys.exit(1 if failures else 0)
PY
