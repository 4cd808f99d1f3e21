#!/usr/bin/env bash
# Self-extracting files built with settings, one table row per configuration, each built by
# vostrel from an archive Info-ZIP makes here (non-ASCII names, a setup script, a license):
#   - silent with a destination made of variables: no output, no question, the tree 7-Zip
#     extracts from the same archive;
#   - a temporary folder and a program: the program's exit code comes back, --report says
#     which code is whose, the folder is gone afterwards, also after Ctrl+C to the process
#     group and after a SIGTERM to the self-extracting file alone (passed on to the program);
#   - --noexec keeps the files and runs nothing; --info shows what a run would do;
#   - a license nobody accepted: exit 6, nothing written; --accept-license goes on;
#   - overwrite never keeps an existing file; a destination too small (a 1 MiB tmpfs) is
#     refused before anything is written;
#   - each file is still read by unzip, 7-Zip, bsdtar and Python's zipfile.
# Under Wine (kelvane-console.exe) the same for silent, temporary folder + a system program,
# the license, and a file signed with osslsigncode, which must verify and still extract.
# Usage: cli_installer.sh BIN_DIR SOURCE_DIR. Exit 77: a tool is missing.
set -u
source "$2/tests/e2e/cli_preamble.sh" "$1" "$2" python3 zip unzip 7zz bsdtar
exec python3 - <<'PY'
import json, os, shutil, signal, subprocess, sys, time, zipfile
from e2e_files import files_under as tree, winpath

BIN, WORK, WINE = os.environ["BIN"], os.environ["WORK"], os.environ["WINE"] == "1"
VOSTREL = os.path.join(BIN, "vostrel")
failures = []

def fail(row, what):
    failures.append(f"{row}: {what}")
    print(f"FAIL {row}: {what}")

def run(cmd, **kw):
    kw.setdefault("stdin", subprocess.DEVNULL)
    return subprocess.run(cmd, capture_output=True, **kw)


# The archive: made by Info-ZIP, so the script keeps its execute bit.
SRC = os.path.join(WORK, "src")
os.makedirs(os.path.join(SRC, "bin"))
os.makedirs(os.path.join(SRC, "datos ñ"))
with open(os.path.join(SRC, "bin", "setup.sh"), "w") as f:
    f.write('#!/bin/sh\n# MARK [sleep]: writes where it runs and its pid, then maybe waits\n'
            'printf "%s\\n%s\\n" "$PWD" "$$" > "$1"\n'
            '[ "${2:-}" = sleep ] && exec sleep 30\nexit 5\n')
os.chmod(os.path.join(SRC, "bin", "setup.sh"), 0o755)
open(os.path.join(SRC, "LICENCIA.txt"), "w").write("Licencia de Ñandú: úsese con cuidado.\n")
open(os.path.join(SRC, "datos ñ", "日本.txt"), "w").write("texto\n" * 100)
open(os.path.join(SRC, "grande.bin"), "wb").write(os.urandom(3 * 1024 * 1024))
ARCHIVE = os.path.join(WORK, "a.zip")
subprocess.run(["zip", "-q", "-r", ARCHIVE, "."], cwd=SRC, check=True)
PEER = os.path.join(WORK, "peer")
subprocess.run(["7zz", "x", "-y", f"-o{PEER}", ARCHIVE], capture_output=True, check=True)
EXPECTED = tree(PEER)

built = []
def build(name, target, *flags):
    out = os.path.join(WORK, name)
    r = run([VOSTREL, ARCHIVE, out, "--target", target, *flags])
    if r.returncode != 0:
        fail(name, f"vostrel: {r.stderr.decode()}")
        return None
    built.append(out)
    return out

def marker_info(path):
    try:
        folder, pid = open(path).read().split("\n")[:2]
        return folder, int(pid)
    except (OSError, ValueError):
        return None, None

def wait_for(path, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        if os.path.exists(path) and open(path).read().count("\n") >= 2:
            return True
        time.sleep(0.05)
    return False

# ---- Linux ----
env = dict(os.environ, HOME=os.path.join(WORK, "home"), APPNAME="ñandú app")
sfx = build("silent.run", "linux-console", "--silent", "--overwrite", "always",
            "--dest", "%HOME%/apps/$APPNAME")
if sfx:
    r = run([sfx], env=env)
    got = tree(os.path.join(WORK, "home", "apps", "ñandú app"))
    if r.returncode != 0 or r.stdout or got != EXPECTED:
        fail("silent", f"rc={r.returncode} out={r.stdout!r} err={r.stderr.decode()} files={sorted(got)}")

sfx = build("temp-run.run", "linux-console", "--temp", "--run", "bin/setup.sh %DEST%/../mark-temp")
if sfx:
    # The mark goes beside the temporary folder: the folder itself is removed.
    r = run([sfx, "--report", os.path.join(WORK, "r.json")])
    report = json.load(open(os.path.join(WORK, "r.json")))
    folder, _ = marker_info(os.path.join(os.path.dirname(report["destination"]), "mark-temp"))
    if r.returncode != 5 or folder is None or os.path.exists(folder):
        fail("temp+run", f"rc={r.returncode} folder={folder} err={r.stderr.decode()}")
    want = {"exit_code": 0, "extracted": len(EXPECTED), "failed": [], "skipped": [],
            "program": {"ran": True, "exit_code": 5}, "folder_removed": True}
    if any(report.get(k) != v for k, v in want.items()):
        fail("temp+run report", json.dumps(report))
    r = run([sfx, "--info"])
    info = r.stdout.decode()
    if r.returncode != 0 or "destination = temp" not in info or f"extract {len(EXPECTED)} files" not in info \
            or "setup.sh]" not in info:
        fail("--info", info + r.stderr.decode())

    for how in ("SIGINT to the group", "SIGTERM to the file"):
        mark = os.path.join(WORK, "mark-" + how.split()[0])
        sfx2 = build(f"wait-{how.split()[0]}.run", "linux-console", "--temp", "--run", f"bin/setup.sh {mark} sleep")
        p = subprocess.Popen([sfx2, "-q"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, start_new_session=True)
        if not wait_for(mark):
            p.kill()
            fail(how, "the program never started")
            continue
        folder, pid = marker_info(mark)
        if how.startswith("SIGINT"):
            os.killpg(p.pid, signal.SIGINT)
        else:
            os.kill(p.pid, signal.SIGTERM)
        try:
            p.wait(timeout=20)
        except subprocess.TimeoutExpired:
            p.kill()
            fail(how, "the file did not end")
            continue
        want = -signal.SIGINT if how.startswith("SIGINT") else -signal.SIGTERM
        if p.returncode != want or os.path.exists(folder) or os.path.exists(f"/proc/{pid}"):
            fail(how, f"rc={p.returncode} folder left={os.path.exists(folder)} program alive="
                      f"{os.path.exists(f'/proc/{pid}')}")

    r = run([sfx, "--noexec"])
    kept = [l.split(" in ", 1)[1] for l in r.stderr.decode().splitlines() if "files are kept in" in l]
    if r.returncode != 0 or len(kept) != 1 or tree(kept[0]) != EXPECTED:
        fail("--noexec", f"rc={r.returncode} err={r.stderr.decode()}")
    elif os.path.exists(os.path.join(os.path.dirname(kept[0]), "mark-temp")) and \
            marker_info(os.path.join(os.path.dirname(kept[0]), "mark-temp"))[0] == kept[0]:
        fail("--noexec", "the program ran")
    for folder in kept:
        shutil.rmtree(folder, ignore_errors=True)

sfx = build("license.run", "linux-console", "--license", "LICENCIA.txt", "--message", "¿Instalar Ñandú?")
if sfx:
    dest = os.path.join(WORK, "lic")
    r = run([sfx, "-d", dest])
    if r.returncode != 6 or os.path.exists(dest) or "--accept-license" not in r.stderr.decode() \
            or "¿Instalar Ñandú?" not in r.stdout.decode():
        fail("license declined", f"rc={r.returncode} out={r.stdout.decode()} err={r.stderr.decode()}")
    r = run([sfx, "-d", dest, "--accept-license", "-q"])
    if r.returncode != 0 or tree(dest) != EXPECTED:
        fail("license accepted", f"rc={r.returncode} err={r.stderr.decode()}")

sfx = build("never.run", "linux-console", "--overwrite", "never", "--dest", "%SFXDIR%/never")
if sfx:
    dest = os.path.join(WORK, "never")
    os.makedirs(dest)
    open(os.path.join(dest, "LICENCIA.txt"), "w").write("la mía\n")
    r = run([sfx, "-q"])
    want = dict(EXPECTED, **{"LICENCIA.txt": b"la m\xc3\xada\n"})
    if r.returncode != 0 or tree(dest) != want:
        fail("overwrite never", f"rc={r.returncode} err={r.stderr.decode()}")
    if os.geteuid() == 0 and shutil.which("unshare"):
        small = os.path.join(WORK, "small")
        os.makedirs(small)
        r = run(["unshare", "-m", "sh", "-c",
                 'mount -t tmpfs -o size=1m tmpfs "$1" && "$2" -d "$1"; rc=$?; ls -A "$1"; exit $rc',
                 "sh", small, sfx])
        if r.returncode == 4 and b"not enough room" in r.stderr:
            if r.stdout.strip():
                fail("space", f"files were written: {r.stdout.decode()}")
        elif b"mount" in r.stderr and r.returncode != 4:
            print(f"note: no tmpfs could be mounted here; the space row was skipped ({r.stderr.decode().strip()})")
        else:
            fail("space", f"rc={r.returncode} err={r.stderr.decode()}")
    else:
        print("note: the space row needs root (a tmpfs mount); skipped")

# Every file stays a ZIP archive for the peers. 7-Zip does not look for an archive behind more
# than about 8 MiB of program (measured: 8 MiB found, 15 MiB not), which only a sanitizer build's
# stub is.
big_stub = os.path.getsize(os.path.join(BIN, "kelvane-console")) > 8 << 20
if big_stub:
    print("note: 7zz is not asked: this build's stub is larger than 7-Zip searches (a sanitizer build)")
for sfx in built:
    checks = {"unzip": ["unzip", "-tq", sfx], "bsdtar": ["bsdtar", "-tf", sfx]}
    if not big_stub:
        checks["7zz"] = ["7zz", "t", sfx]
    for peer, cmd in checks.items():
        if run(cmd).returncode != 0:
            fail(os.path.basename(sfx), f"{peer} cannot read it")
    with zipfile.ZipFile(sfx) as z:
        if z.testzip() is not None or len([n for n in z.namelist() if not n.endswith("/")]) != len(EXPECTED):
            fail(os.path.basename(sfx), "Python's zipfile cannot read it")

# ---- Windows, under Wine ----
def unixpath(p):
    return run(["winepath", "-u", p]).stdout.decode().strip()

if WINE and os.path.exists(os.path.join(BIN, "kelvane-console.exe")):
    wenv = dict(os.environ, ARK_DEST=winpath(os.path.join(WORK, "wine")))
    sfx = build("silent.exe", "windows-console", "--silent", "--overwrite", "always", "--dest", "$ARK_DEST\\ñandú")
    if sfx:
        r = run(["wine", sfx], env=wenv)
        got = tree(os.path.join(WORK, "wine", "ñandú"))
        if r.returncode != 0 or got != EXPECTED:
            fail("wine silent", f"rc={r.returncode} err={r.stderr.decode()} files={sorted(got)}")
    sfx = build("temp-run.exe", "windows-console", "--temp", "--run", "cmd.exe /c exit 5")
    if sfx:
        r = run(["wine", sfx, "-q", "--report", winpath(os.path.join(WORK, "w.json"))])
        report = json.load(open(os.path.join(WORK, "w.json"), encoding="utf-8"))
        folder = unixpath(report["destination"])
        if r.returncode != 5 or report["program"] != {"ran": True, "exit_code": 5} or not report["folder_removed"] \
                or not folder or os.path.exists(folder):
            fail("wine temp+run", f"rc={r.returncode} report={report} err={r.stderr.decode()}")
    sfx = build("license.exe", "windows-console", "--license", "LICENCIA.txt")
    if sfx:
        r = run(["wine", sfx, "-d", winpath(os.path.join(WORK, "wlic"))])
        if r.returncode != 6 or os.path.exists(os.path.join(WORK, "wlic")):
            fail("wine license declined", f"rc={r.returncode} err={r.stderr.decode()}")
    # Signed after it was built: the signature verifies, and the file still extracts and is a
    # ZIP archive (the settings sit before the archive, the signature after it).
    sfx = build("signed.exe", "windows-console", "--dest", "%SFXDIR%\\firmado", "--overwrite", "always")
    if sfx and shutil.which("osslsigncode") and shutil.which("openssl"):
        key, cert = os.path.join(WORK, "key.pem"), os.path.join(WORK, "cert.pem")
        run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
             "-days", "2", "-subj", "/CN=Arkwell test"])
        signed = os.path.join(WORK, "signed-ok.exe")
        s = run(["osslsigncode", "sign", "-certs", cert, "-key", key, "-in", sfx, "-out", signed])
        v = run(["osslsigncode", "verify", "-CAfile", cert, "-in", signed])
        r = run(["wine", signed, "-q"])
        got = tree(os.path.join(WORK, "firmado"))
        if s.returncode != 0 or v.returncode != 0 or r.returncode != 0 or got != EXPECTED \
                or run(["unzip", "-tq", signed]).returncode != 0:
            fail("wine signed", f"sign={s.returncode} verify={v.returncode} {v.stdout.decode()[-300:]} "
                                f"rc={r.returncode} err={r.stderr.decode()}")
else:
    print("note: the Wine column was skipped (wine or kelvane-console.exe is missing)")

if failures:
    sys.exit(f"{len(failures)} failure(s)")
print("all installer rows passed")
PY
