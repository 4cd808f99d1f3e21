#!/usr/bin/env bash
# Every fixture of tests/data and of the shared peer corpus, made into a self-extracting file
# with vostrel and extracted with "-d": the tree and bytes must be 7-Zip's, except entries that
# must fail (7-Zip reports an error for them, or their method is one the engine does not
# decode), which must be absent. --list must give 7-Zip's names and sizes, and --test must
# fail exactly where 7-Zip's test or the engine's methods say so.
# Usage: cli_kelvane_fixtures.sh BIN_DIR SOURCE_DIR. Exit 77: a tool is missing.
set -u
BIN=$1
SRC=$2
for tool in 7zz python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool not found"; exit 77; }
done
[ -x "$BIN/kelvane" ] && [ -x "$BIN/vostrel" ] || { echo "skipped: programs not built"; exit 77; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export BIN SRC WORK
exec python3 - <<'PY'
import os, re, subprocess, sys, hashlib, zipfile

BIN, SRC, WORK = os.environ["BIN"], os.environ["SRC"], os.environ["WORK"]
KELVANE, VOSTREL = os.path.join(BIN, "kelvane"), os.path.join(BIN, "vostrel")
CORPUS = os.path.normpath(os.path.join(SRC, "..", "shared", "peer-corpus"))

# Passwords: the fixture notes of tests/data/crypto, and those libzip's own tests use.
PASSWORDS = {"encrypt.zip": "foo", "encrypt-1234.zip": "1234", "encrypt-aes128.zip": "foofoofoo",
             "encrypt-aes192.zip": "foofoofoo", "encrypt-aes256.zip": "foofoofoo",
             "hmac-error.zip": "1234"}
notes = os.path.join(SRC, "tests", "data", "crypto", "README.md")
if os.path.exists(notes):
    for line in open(notes, encoding="utf-8"):
        cells = [c.strip() for c in line.split("|")]
        if len(cells) > 4 and cells[1].endswith(".zip") and cells[3].startswith("`"):
            PASSWORDS[cells[1]] = cells[3].strip("`")

# 7-Zip's names of the methods the stubs decode (with an encryption in front, or options after
# a colon).
DECODED_METHODS = re.compile(r"^((ZipCrypto|AES-(128|192|256)) )?(Store|Deflate|BZip2|LZMA|xz|zstd)(:[\w-]+)*( |$)")

def fixtures():
    roots = [os.path.join(SRC, "tests", "data")]
    if os.path.isdir(CORPUS):
        roots.append(CORPUS)
    for root in roots:
        for dirpath, _, files in sorted(os.walk(root)):
            for f in sorted(files):
                if f.endswith((".zip", ".exe")):
                    yield os.path.join(dirpath, f)

def run(args, env=None):
    p = subprocess.run(args, capture_output=True, env=env, timeout=60)
    return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")

def tree(root):
    """Relative path -> sha256 for files, None for folders; names that are not UTF-8 on the
    disk (7-Zip writes unflagged names' bytes as they are) read as seven_name does."""
    def rel(p):
        return seven_name(os.fsencode(os.path.relpath(p, root)))
    out = {}
    for dirpath, dirs, files in os.walk(root):
        for d in dirs:
            out[rel(os.path.join(dirpath, d))] = None
        for f in files:
            p = os.path.join(dirpath, f)
            out[rel(p)] = hashlib.sha256(open(p, "rb").read()).hexdigest()
    return out

def seven_name(raw):
    """A name as 7-Zip on Linux gives it (bytes): UTF-8, or the raw bytes of a name that is
    neither flagged nor UTF-8, which the engine reads in its default OEM page, 437."""
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw.decode("cp437")


def seven_listing(archive, pw):
    """Entries as 7-Zip lists them: path -> (size, is_folder, method)."""
    p = subprocess.run(["7zz", "l", "-slt", "-p" + pw, archive], capture_output=True, timeout=60)
    entries, cur = {}, {}
    for line in [seven_name(b) for b in p.stdout.splitlines()] + [""]:
        if not line.strip():
            if "Path" in cur and "Size" in cur:
                entries[cur["Path"]] = (int(cur["Size"] or 0), cur.get("Folder") == "+",
                                        cur.get("Method", ""))
            cur = {}
            continue
        if " = " in line:
            k, v = line.split(" = ", 1)
            cur[k] = v
    return entries

def seven_errors(output):
    names = set()
    for line in output.splitlines():
        m = re.match(r"^(?:ERROR: )?(?:CRC Failed|Data Error|Unsupported Method|Wrong password|"
                     r"Headers Error|Unexpected end of data|There are some data after the end "
                     r"of the payload data)[^:]*: (.+)$", line.strip())
        if m:
            names.add(m.group(1))
    return names

# Damaged or inconsistent archives: each tool makes its own best of them, so only what both
# extract is compared (byte for byte), and the listing and test verdicts are not.
DAMAGED = re.compile(r"^(incons-|junk-at-|broken|bogus|test-badbase|comment-truncated|"
                     r"filename_empty|testfile-truncated|hmac-error)")
# Larger than this: listed and tested only, not written out twice.
MAX_EXTRACT = 512 * 1024 * 1024

def engine_names(archive):
    """File names and sizes from the directory (Python's zipfile), or None when it cannot read
    it."""
    try:
        with zipfile.ZipFile(archive) as z:
            return {i.filename: i.file_size for i in z.infolist() if not i.is_dir()}
    except Exception:
        return None

def ascii_only(p):
    return all(ord(c) < 128 for c in p)

failures, notes = [], []
checked = 0
for fx in fixtures():
    name = os.path.basename(fx)
    damaged = bool(DAMAGED.match(name))
    pw = PASSWORDS.get(name, "x")
    case = os.path.join(WORK, str(checked))
    os.makedirs(case)
    checked += 1
    env = dict(os.environ)
    env["KELVANE_PASSWORD"] = pw

    listing = seven_listing(fx, pw)
    files7 = {p: (s, m) for p, (s, folder, m) in listing.items() if not folder}
    expected = engine_names(fx)
    if expected is None:
        expected = {p: s for p, (s, _) in files7.items()}
    # A folder entry stored without its trailing "/" (bsdtar does this) is still a folder.
    expected = {p: s for p, s in expected.items() if not listing.get(p, (0, False, ""))[1]}
    # Entries in a method the engine does not decode must fail.
    must_fail = {p for p, (_, m) in files7.items() if not DECODED_METHODS.match(m)}

    sfx = os.path.join(case, "setup.fxc")
    rc, out, err = run([VOSTREL, fx, sfx, "--stub", KELVANE])
    if rc == 0 and not os.access(sfx, os.X_OK):
        os.chmod(sfx, 0o755)
    runner = [sfx] if rc == 0 else [KELVANE, "-a", fx]  # archives vostrel refuses: -a

    if sum(s for s, _ in files7.values()) <= MAX_EXTRACT:
        ref = os.path.join(case, "ref")
        _, sev_out, sev_err = run(["7zz", "x", "-y", "-p" + pw, "-o" + ref, fx])
        must_fail |= seven_errors(sev_out + sev_err)
        got = os.path.join(case, "got")
        rc, out, err = run(runner + ["-d", got, "-o", "-q"], env)
        # 5 says "damaged, what could be read was recovered": right for the damaged ones only.
        if rc not in (0, 1, 2) and not (damaged and rc == 5):
            failures.append(f"{name}: extraction exit code {rc}: {err.strip()}")
            continue
        ours = {p: d for p, d in (tree(got) if os.path.isdir(got) else {}).items() if d}
        theirs = {p: d for p, d in (tree(ref) if os.path.isdir(ref) else {}).items() if d}
        # Non-ASCII names too: flagged and unflagged UTF-8 read alike, and 7-Zip's raw bytes of
        # other unflagged names in the OEM page 437, as the engine reads them by default.
        for path, digest in sorted(ours.items()):
            if path in theirs:
                if theirs[path] != digest:
                    failures.append(f"{name}: {path}: bytes differ from 7-Zip's")
            elif damaged:
                notes.append(f"{name}: {path}: extracted here, not by 7-Zip")
            else:
                failures.append(f"{name}: {path}: extracted here, not by 7-Zip")
        for path, digest in sorted(theirs.items()):
            if path not in ours and path not in must_fail:
                (notes if damaged else failures).append(
                    f"{name}: {path}: extracted by 7-Zip, missing here ({err.strip()[:200]})")
        if must_fail and rc == 0 and not damaged:
            failures.append(f"{name}: entries failed but exit code 0")
    else:
        notes.append(f"{name}: {sum(s for s, _ in files7.values())} bytes: listed and tested only")

    # --list: the engine's names with 7-Zip's sizes.
    rc_l, out, err = run(runner + ["-l", "-q"], env)
    if not damaged:
        listed = {}
        for line in out.splitlines():
            m = re.match(r"^\s*(\d+)  \S+ \S+  (.*)$", line)
            if m and not m.group(2).endswith("/") and not listing.get(m.group(2), (0, False))[1]:
                listed[m.group(2)] = int(m.group(1))
        # Names outside ASCII are 7-Zip's: Python's zipfile reads every unflagged name as code
        # page 437, UTF-8 included, and knows no Unicode Path field.
        expected = {n: v for n, v in expected.items() if ascii_only(n)}
        expected.update({p: s for p, (s, _) in files7.items() if not ascii_only(p)})
        if rc_l != 0 or listed != expected:
            diff = sorted(set(listed.items()) ^ set(expected.items()))
            failures.append(f"{name}: --list (exit {rc_l}) differs: {[(n[:60], s) for n, s in diff[:4]]}")

    # --test: fails exactly when some entry must fail.
    rc_t, out, err = run(runner + ["-t", "-q"], env)
    if rc_t not in (0, 1, 2) and not (damaged and rc_t == 5):
        failures.append(f"{name}: --test exit {rc_t}: {err.strip()[:200]}")
    elif not damaged and (rc_t == 0) != (not must_fail):
        failures.append(f"{name}: --test exit {rc_t}, expected {0 if not must_fail else 1}: "
                        f"{err.strip()[:200]}")

for n in notes:
    print("note", n)
for f in failures:
    print("FAIL", f)
print(f"{checked} fixtures checked, {len(failures)} differences")
sys.exit(1 if failures or checked == 0 else 0)
PY
