#!/usr/bin/env bash
# Each stub on the machine it is for, holding only what the stub claims to need:
# - archives made here by Info-ZIP, 7-Zip and Python's zipfile (non-ASCII names, folders, an
#   empty file, a large deflated one) are made self-extracting with vostrel --target;
# - linux-console extracts them in an empty chroot (the file alone, /proc mounted), linux in a
#   chroot that holds glibc only, by its command line and, headless, says it has no display
#   instead of failing to load; both trees must be 7-Zip's;
# - readelf: kelvane needs only glibc's libraries, kelvane-console nothing at all;
# - linux-arm64 extracts under qemu-aarch64-static; windows-console under Wine with its
#   listing and messages read by the caller through pipes, and it is a console program;
# - each stub names its target and version, and keeps within its size.
# Chroot runs need root (CI runs as root); otherwise they are skipped with a line saying so.
# One line per check: "ok", "FAIL" with the reason, "skip" with the reason.
# Usage: stub_machines.sh BIN_DIR SOURCE_DIR. Exit 77: a tool or vostrel is missing.
set -u
BIN=$1
SRC=$2
for tool in python3 7zz zip readelf; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool not found"; exit 77; }
done
[ -x "$BIN/vostrel" ] || { echo "skipped: vostrel is not built"; exit 77; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export LC_ALL=C.UTF-8
export BIN SRC WORK
exec python3 - <<'PY'
import filecmp, os, random, re, shutil, subprocess, sys, zipfile

BIN, SRC, WORK = os.environ["BIN"], os.environ["SRC"], os.environ["WORK"]
VOSTREL = os.path.join(BIN, "vostrel")
failures = 0
checks = 0

def line(kind, text):
    global failures, checks
    failures += kind == "FAIL"
    checks += kind in ("ok", "FAIL")
    print(f"{kind:4} {text}", flush=True)

def check(what, problem):
    line("ok" if problem is None else "FAIL", what + ("" if problem is None else f": {problem}"))

def run(args, **kw):
    kw.setdefault("timeout", 300)
    return subprocess.run(args, capture_output=True, **kw)

# The fixture set: one tree, packed by three producers.
tree = os.path.join(WORK, "tree")
files = {
    "readme.txt": b"plain text\n" * 10,
    "d\u00e9j\u00e0 vu/na\u00efve r\u00e9sum\u00e9.txt": "caf\u00e9 \u00fcber\n".encode() * 50,
    "\u65e5\u672c\u8a9e/\u30d5\u30a1\u30a4\u30eb.bin": random.Random(7).randbytes(300_000),
    "\u041f\u0430\u043f\u043a\u0430/\u043f\u0443\u0441\u0442\u043e": b"",
    "big/zeros.dat": bytes(3 * 1024 * 1024),
}
for name, data in files.items():
    path = os.path.join(tree, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
os.makedirs(os.path.join(tree, "empty folder"))

archives = {}
z = os.path.join(WORK, "infozip.zip")
if run(["zip", "-q", "-r", z, "."], cwd=tree).returncode == 0:
    archives["Info-ZIP"] = z
z = os.path.join(WORK, "7zip.zip")
if run(["7zz", "a", "-tzip", "-bd", z, "."], cwd=tree).returncode == 0:
    archives["7-Zip"] = z
z = os.path.join(WORK, "python.zip")
with zipfile.ZipFile(z, "w", zipfile.ZIP_DEFLATED) as zf:
    for dirpath, dirs, names in sorted(os.walk(tree)):
        rel = os.path.relpath(dirpath, tree)
        if rel != "." and not names and not dirs:
            zf.write(dirpath, rel + "/")
        for n in sorted(names):
            zf.write(os.path.join(dirpath, n), os.path.normpath(os.path.join(rel, n)))
archives["zipfile"] = z

# 7-Zip's extraction of each archive is the expected tree.
expected = {}
for producer, archive in archives.items():
    ref = os.path.join(WORK, "ref-" + producer)
    r = run(["7zz", "x", "-bd", "-y", "-o" + ref, archive])
    if r.returncode != 0:
        sys.exit(f"7zz cannot extract the {producer} archive: {r.stdout.decode(errors='replace')}")
    expected[producer] = ref

def tree_problem(got, want):
    """None when got holds want's folders and files with the same bytes, and nothing else."""
    def walk(root):
        out = {}
        for dirpath, dirs, names in os.walk(root):
            for d in dirs:
                out[os.path.relpath(os.path.join(dirpath, d), root) + "/"] = None
            for n in names:
                with open(os.path.join(dirpath, n), "rb") as f:
                    out[os.path.relpath(os.path.join(dirpath, n), root)] = f.read()
        return out
    if not os.path.isdir(got):
        return "nothing was extracted"
    g, w = walk(got), walk(want)
    if g.keys() != w.keys():
        return f"names differ: missing {sorted(w.keys() - g.keys())}, extra {sorted(g.keys() - w.keys())}"
    bad = [n for n in w if g[n] != w[n]]
    return f"content differs: {bad}" if bad else None

def build_sfx(target, producer, suffix=""):
    out = os.path.join(WORK, f"{target}-{producer}{suffix}")
    r = run([VOSTREL, archives[producer], out, "--target", target])
    if r.returncode != 0:
        check(f"{target}: vostrel --target {target} from the {producer} archive",
              r.stderr.decode(errors="replace").strip())
        return None
    return out

stub_files = {"linux": "kelvane", "linux-console": "kelvane-console",
              "linux-arm64": "kelvane-console-arm64", "windows": "kelvane.exe",
              "windows-console": "kelvane-console.exe"}
# Stripped sizes in KiB: the goal for each stub, and the ceiling it must keep within today (the
# README's stub table says where the goals are not met and why); a stub past its ceiling has
# pulled in something new, such as iostreams' locale machinery (about 450 KiB static) or
# Windows' printf family (25 KiB). The ceilings count the Deflate64, bzip2, LZMA/xz, zstd and
# PPMd decoders every stub carries (bench/stub_sizes.sh shows each one's share).
size_goals = {"linux": 3072, "linux-console": 600, "linux-arm64": 600, "windows": 512, "windows-console": 400}
size_ceilings = {"linux": 4560, "linux-console": 2200, "linux-arm64": 1260, "windows": 720, "windows-console": 690}
present = {t: os.path.join(BIN, f) for t, f in stub_files.items() if os.path.exists(os.path.join(BIN, f))}
for t in stub_files:
    if t not in present:
        line("skip", f"{t}: {stub_files[t]} is not built beside vostrel")

# Each stub names its own target and this version after the marker: vostrel takes it for its
# own target and refuses it for another.
version = run([VOSTREL, "--version"]).stdout.decode().split()[-1]
for t, path in present.items():
    data = open(path, "rb").read()
    m = re.search(rb"ARKWELL-SFX-STUB.{15}([a-z0-9-]+)\0([0-9.]+)\0", data, re.S)
    check(f"{t}: names itself {t} {version} after its marker",
          None if m and (m[1].decode(), m[2].decode()) == (t, version) else f"found {m and m.groups()}")
    kib = (len(data) + 1023) // 1024
    check(f"{t}: {kib} KiB, within its ceiling of {size_ceilings[t]} KiB",
          None if kib <= size_ceilings[t] else "too large")
    if kib > size_goals[t]:
        line("note", f"{t}: {kib} KiB, over the goal of {size_goals[t]} KiB")
    other = "linux" if t != "linux" else "linux-console"
    fake = os.path.join(WORK, "wrong", stub_files[other])
    os.makedirs(os.path.dirname(fake), exist_ok=True)
    shutil.copy(path, fake)
    shutil.copy(VOSTREL, os.path.join(WORK, "wrong", "vostrel"))
    r = run([os.path.join(WORK, "wrong", "vostrel"), archives["zipfile"], os.path.join(WORK, "wrong.out"),
             "--target", other])
    check(f"{t}: refused in the place of the {other} stub",
          None if r.returncode == 1 and f"is the stub for --target {t}, not for --target {other}"
          in r.stderr.decode() else f"exit {r.returncode}: {r.stderr.decode(errors='replace').strip()}")
    shutil.rmtree(os.path.join(WORK, "wrong"))

# Load-time needs, as the ELF headers state them.
def needed(path):
    out = run(["readelf", "-d", path]).stdout.decode()
    return sorted(re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)), "no dynamic section" in out
def interpreter(path):
    m = re.search(r"Requesting program interpreter: ([^\]]+)\]", run(["readelf", "-l", path]).stdout.decode())
    return m[1] if m else None

if "linux" in present:
    libs, _ = needed(present["linux"])
    check(f"linux: readelf -d NEEDED {libs} only glibc's",
          None if libs and set(libs) <= {"libc.so.6", "libm.so.6", "ld-linux-x86-64.so.2"} else "needs more than glibc")
    syms = run(["objdump", "-T", present["linux"]]).stdout.decode()
    glibc = max((tuple(int(x) for x in v.split(".")) for v in re.findall(r"GLIBC_([0-9.]+)", syms)), default=())
    line("note", f"linux: needs glibc {'.'.join(map(str, glibc))} or later")
for t in ("linux-console", "linux-arm64"):
    if t in present:
        libs, static = needed(present[t])
        check(f"{t}: readelf: no interpreter, no dynamic section",
              None if static and not libs and interpreter(present[t]) is None
              else f"NEEDED {libs}, interpreter {interpreter(present[t])}")

# The chroots: the SFX at /setup, /proc for its own path, the tree written to /out.
def chroot_run(root, args, env):
    os.makedirs(os.path.join(root, "proc"), exist_ok=True)
    script = 'mount -t proc proc "$0/proc" && exec chroot "$0" "$@"'
    return run(["unshare", "--mount", "sh", "-c", script, root] + args, env=env, stdin=subprocess.DEVNULL)

def glibc_root(root, program):
    """A root file system with only the shared libraries program loads and the loader."""
    for lib in re.findall(r"(/\S+) \(0x", run(["ldd", program]).stdout.decode()):
        dest = root + lib
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        shutil.copy(os.path.realpath(lib), dest)

is_root = os.geteuid() == 0 and shutil.which("unshare") and shutil.which("chroot")
for t in ("linux-console", "linux"):
    if t not in present:
        continue
    if not is_root:
        line("skip", f"{t}: the chroot runs need root (unshare, mount, chroot); not run")
        continue
    for producer in archives:
        sfx = build_sfx(t, producer)
        if sfx is None:
            continue
        root = os.path.join(WORK, f"root-{t}-{producer}")
        os.makedirs(root)
        if t == "linux":
            glibc_root(root, present["linux"])
        shutil.copy(sfx, os.path.join(root, "setup"))
        held = sorted(os.path.relpath(os.path.join(d, n), root) for d, _, ns in os.walk(root) for n in ns)
        r = chroot_run(root, ["/setup", "-d", "/out"], {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin"})
        what = f"{t}: {producer} SFX -d in a chroot holding {held if t == 'linux' else 'only the SFX'}"
        check(what, f"exit {r.returncode}: {r.stderr.decode(errors='replace').strip()}" if r.returncode
              else tree_problem(os.path.join(root, "out"), expected[producer]))
        if t == "linux" and producer == "Info-ZIP":
            # Headless: no X server answers on the display and no terminal: it says so and gives
            # the way out, where a missing X library would have stopped the loader (exit 127).
            env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "DISPLAY": ":4093"}
            r = chroot_run(root, ["/setup"], env)
            err = r.stderr.decode(errors="replace")
            check("linux: headless in the glibc-only chroot, without arguments",
                  None if r.returncode == 3 and "no display to show the window on and no terminal" in err
                  else f"exit {r.returncode}: {err.strip()}")
        subprocess.run(["umount", os.path.join(root, "proc")], capture_output=True)

# arm64 under qemu-user.
if "linux-arm64" in present:
    qemu = shutil.which("qemu-aarch64-static")
    if not qemu:
        line("skip", "linux-arm64: qemu-aarch64-static is not installed")
    else:
        machine = run(["readelf", "-h", present["linux-arm64"]]).stdout.decode()
        check("linux-arm64: an AArch64 program", None if "AArch64" in machine else "another machine")
        for producer in archives:
            sfx = build_sfx("linux-arm64", producer)
            if sfx is None:
                continue
            out = os.path.join(WORK, f"arm64-out-{producer}")
            r = run([qemu, sfx, "-d", out])
            check(f"linux-arm64: {producer} SFX -d under qemu-aarch64-static",
                  f"exit {r.returncode}: {r.stderr.decode(errors='replace').strip()}" if r.returncode
                  else tree_problem(out, expected[producer]))

# The console .exe under Wine: its output reaches the caller's pipes.
if "windows-console" in present:
    objdump = shutil.which("i686-w64-mingw32-objdump")
    if objdump:
        sub = re.search(r"Subsystem\s+0+(\d)", run([objdump, "-p", present["windows-console"]]).stdout.decode())
        check("windows-console: console subsystem (Windows CUI)", None if sub and sub[1] == "3" else f"{sub and sub[1]}")
    if not shutil.which("wine"):
        line("skip", "windows-console: wine is not installed")
    else:
        env = dict(os.environ)
        env.update(WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
                   WINEPREFIX=env.get("WINEPREFIX", os.path.expanduser("~/.wine-arkwell")))
        sfx = build_sfx("windows-console", "Info-ZIP", ".exe")
        if sfx:
            r = run(["wine", sfx, "-l"], env=env, stdin=subprocess.DEVNULL)
            listing = r.stdout.decode(errors="replace")
            names = [n for n in files] + ["empty folder/"]
            missing = [n for n in names if n.replace("/", "\\") not in listing and n not in listing]
            check("windows-console: -l listing read from its stdout pipe",
                  f"exit {r.returncode}, missing {missing}: {listing!r}" if r.returncode or missing else None)
            r = run(["wine", sfx, "-d", "Z:" + os.path.join(WORK, "wine-out").replace("/", "\\")],
                    env=env, stdin=subprocess.DEVNULL)
            check("windows-console: -d under Wine",
                  f"exit {r.returncode}: {r.stderr.decode(errors='replace')}" if r.returncode
                  else tree_problem(os.path.join(WORK, "wine-out"), expected["Info-ZIP"]))
            r = run(["wine", sfx, "--frobnicate"], env=env, stdin=subprocess.DEVNULL)
            check("windows-console: a usage error on its stderr pipe, exit 3",
                  None if r.returncode == 3 and "unknown option" in r.stderr.decode(errors="replace")
                  else f"exit {r.returncode}: {r.stderr!r}")

print(f"{checks - failures} passed, {failures} failed")
sys.exit(1 if failures else 0)
PY
