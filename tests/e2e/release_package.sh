#!/usr/bin/env bash
# The release as a user gets it: cpack makes the .deb of this build; it must depend on nothing
# that a clean Debian 12 lacks (glibc only), hold bin/vostrel and every stub built beside it in
# lib/arkwell/stubs, and install with dpkg -i into a root whose package database holds only
# libc6. The installed vostrel, run from there, builds a linux-console SFX with --target that
# extracts the tree 7-Zip extracts from the archive, and reports the one version.
# One line per check: "ok", "FAIL" with the reason.
# Usage: release_package.sh BIN_DIR SOURCE_DIR. Exit 77: a tool or the build is missing.
set -u
BIN=$1
SRC=$2
BUILD=$(cd "$BIN/.." && pwd)
for tool in cpack dpkg dpkg-deb 7zz zip python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool not found"; exit 77; }
done
[ -x "$BIN/vostrel" ] && [ -x "$BIN/kelvane-console" ] || { echo "skipped: programs not built"; exit 77; }
[ -f "$BUILD/CPackConfig.cmake" ] || { echo "skipped: $BUILD has no CPack configuration"; exit 77; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export LC_ALL=C.UTF-8
export BIN BUILD WORK
exec python3 - <<'PY'
import glob, os, re, subprocess, sys

BIN, BUILD, WORK = os.environ["BIN"], os.environ["BUILD"], os.environ["WORK"]
failures = checks = 0

def check(what, problem):
    global failures, checks
    checks += 1
    failures += problem is not None
    print(("ok   " if problem is None else "FAIL ") + what + ("" if problem is None else f": {problem}"), flush=True)

def run(args, **kw):
    return subprocess.run(args, capture_output=True, timeout=300, **kw)

r = run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", WORK])
debs = glob.glob(os.path.join(WORK, "*.deb"))
check("cpack makes one .deb", None if r.returncode == 0 and len(debs) == 1
      else f"exit {r.returncode}: {r.stdout.decode(errors='replace')[-400:]} {r.stderr.decode(errors='replace')[-400:]}")
if not debs:
    sys.exit(1)
deb = debs[0]
version = run([os.path.join(BIN, "vostrel"), "--version"]).stdout.decode().split()[-1]
check(f"the package is version {version}",
      None if run(["dpkg-deb", "-f", deb, "Version"]).stdout.decode().strip() == version else "another version")

# Depends: glibc only, so it installs on any Debian 12.
depends = run(["dpkg-deb", "-f", deb, "Depends"]).stdout.decode().strip()
names = {d.strip().split()[0] for d in depends.split(",") if d.strip()}
check(f"Depends: {depends!r} is glibc only", None if names <= {"libc6"} else f"needs {sorted(names - {'libc6'})}")

listing = run(["dpkg-deb", "-c", deb]).stdout.decode()
wanted = ["./usr/bin/vostrel"] + [f"./usr/lib/arkwell/stubs/{s}" for s in
          ("kelvane", "kelvane-console", "kelvane-console-arm64", "kelvane.exe", "kelvane-console.exe")
          if os.path.exists(os.path.join(BIN, s))]
missing = [w for w in wanted if not re.search(re.escape(w) + r"$", listing, re.M)]
check(f"holds {len(wanted)} files: vostrel and every stub built", f"missing {missing}" if missing else None)

# A root whose package database knows libc6 alone, as the machine's Debian has it.
root = os.path.join(WORK, "root")
admin = os.path.join(root, "var", "lib", "dpkg")
for d in ("info", "updates", "triggers"):
    os.makedirs(os.path.join(admin, d))
stanzas = open("/var/lib/dpkg/status", encoding="utf-8").read().split("\n\n")
libc6 = [s for s in stanzas if re.match(r"Package: libc6\nStatus: install ok installed\n(.*\n)*Architecture: amd64", s)]
with open(os.path.join(admin, "status"), "w", encoding="utf-8") as f:
    f.write("\n\n".join(libc6) + "\n\n")
r = run(["dpkg", "--root=" + root, "--log=/dev/null", "--force-not-root", "--force-script-chrootless",
         "-i", deb])
check("dpkg -i into a root with only libc6 known",
      None if r.returncode == 0 else f"exit {r.returncode}: {r.stderr.decode(errors='replace').strip()}")

vostrel = os.path.join(root, "usr", "bin", "vostrel")
r = run([vostrel, "--version"])
check("the installed vostrel --version", None if r.stdout.decode().strip() == f"vostrel {version}"
      else f"{r.stdout!r} {r.stderr!r}")

# The installed builder with its installed stub, from another folder.
tree = os.path.join(WORK, "tree")
os.makedirs(os.path.join(tree, "na\u00efve d\u00e9j\u00e0"))
with open(os.path.join(tree, "na\u00efve d\u00e9j\u00e0", "\u65e5\u672c.txt"), "wb") as f:
    f.write(b"installed\n" * 1000)
with open(os.path.join(tree, "readme"), "wb") as f:
    f.write(b"x")
archive = os.path.join(WORK, "data.zip")
run(["zip", "-q", "-r", archive, "."], cwd=tree)
sfx = os.path.join(WORK, "setup")
r = run([vostrel, archive, sfx, "--target", "linux-console"], cwd="/")
check("the installed vostrel --target linux-console",
      None if r.returncode == 0 else f"exit {r.returncode}: {r.stderr.decode(errors='replace').strip()}")
stub = os.path.join(root, "usr", "lib", "arkwell", "stubs", "kelvane-console")
if r.returncode == 0:
    check("the SFX starts with the installed stub", None if open(sfx, "rb").read().startswith(open(stub, "rb").read())
          else "another stub")
    out, ref = os.path.join(WORK, "out"), os.path.join(WORK, "ref")
    r = run([sfx, "-d", out])
    run(["7zz", "x", "-bd", "-y", "-o" + ref, archive])
    diff = run(["diff", "-r", out, ref])
    check("the SFX extracts 7-Zip's tree", None if r.returncode == 0 and diff.returncode == 0
          else f"exit {r.returncode} {r.stderr.decode(errors='replace')} {diff.stdout.decode(errors='replace')}")

print(f"{checks - failures} passed, {failures} failed")
sys.exit(1 if failures else 0)
PY
