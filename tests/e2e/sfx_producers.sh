#!/usr/bin/env bash
# Archives made by real producers (7-Zip, Info-ZIP, Python's zipfile, Java's ZipOutputStream,
# bsdtar, an Explorer-style CP850 archive), each turned into a self-extracting file by vostrel:
# - the peers (unzip -t, 7zz t, bsdtar -tf, Python's testzip, zipinfo) must accept the result
#   wherever they accept the original, and list the same names;
# - sfx_offsets_only.py: the result is the stub followed by the original, changed only in its
#   offset fields, each moved by the stub's length;
# - the file extracts itself into the tree 7-Zip extracts from the original;
# - with the Windows stub (WIN32_BIN_DIR/kelvane.exe, under Wine) for five of them.
# Then a failure table: inputs vostrel must refuse with exit 1, a message on stderr, and the
# target left as it was.
# One line per fixture and check: "ok", "FAIL" with the reason, "note", "skip".
# Usage: sfx_producers.sh BIN_DIR SOURCE_DIR [WIN32_BIN_DIR]. Exit 77: a tool is missing.
set -u
BIN=$1
SRC=$2
WINBIN=${3:-}
HERE=$(cd "$(dirname "$0")" && pwd)
for tool in python3 7zz zip unzip zipinfo bsdtar; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool not found"; exit 77; }
done
[ -x "$BIN/kelvane" ] && [ -x "$BIN/vostrel" ] || { echo "skipped: programs not built"; exit 77; }

# The Windows part runs only when its stub is built and Wine is there.
WINE_NOTE=""
if [ -z "$WINBIN" ]; then
  WINE_NOTE="no WIN32_BIN_DIR given"
elif [ ! -f "$WINBIN/kelvane.exe" ]; then
  WINE_NOTE="$WINBIN/kelvane.exe is not built"
elif ! command -v wine >/dev/null; then
  WINE_NOTE="wine is not installed"
else
  source "$SRC/scripts/wine-env.sh"
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# Producers take non-ASCII names from the file system as UTF-8.
export LC_ALL=C.UTF-8
export BIN SRC HERE WORK WINBIN WINE_NOTE
python3 - <<'PY'
import hashlib, os, random, resource, shutil, struct, subprocess, sys, time, zipfile

BIN, HERE, WORK = os.environ["BIN"], os.environ["HERE"], os.environ["WORK"]
WINBIN, WINE_NOTE = os.environ["WINBIN"], os.environ["WINE_NOTE"]
VOSTREL, KELVANE = os.path.join(BIN, "vostrel"), os.path.join(BIN, "kelvane")
OFFSETS = os.path.join(HERE, "sfx_offsets_only.py")
started = time.time()
failures = 0


def line(kind, text):
    global failures
    failures += kind == "FAIL"
    print(f"{kind:4} {text}", flush=True)


def check(row, what, problem):
    """problem: None when the check passed, else the reason."""
    line("ok" if problem is None else "FAIL", f"{row}: {what}" + ("" if problem is None else
                                                                 f": {problem}"))


def run(args, cwd=None, env=None, timeout=120, limits=False):
    # A builder that copies /dev/zero must not fill the disk. (No address-space limit: the
    # sanitizer build reserves terabytes of it for its shadow memory.)
    def limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (256 << 20, 256 << 20))
    try:
        p = subprocess.run(args, cwd=cwd, env=env, capture_output=True, timeout=timeout,
                           stdin=subprocess.DEVNULL, preexec_fn=limit if limits else None)
        return p.returncode, p.stdout, p.stderr
    except subprocess.TimeoutExpired:
        return None, b"", f"did not end within {timeout} s".encode()


def text(b, n=300):
    s = b.decode("utf-8", "replace").strip().replace("\n", " | ")
    return s if len(s) <= n else s[:n] + "..."


# ---------------------------------------------------------------------------------------------
# The source tree the file-system producers archive.
TREE = os.path.join(WORK, "tree")
rng = random.Random(20240613)
TREE_FILES = {
    "café.txt": "café con leche\n".encode() * 3,
    "plain.txt": b"".join(b"line %d of a text that deflates well\n" % i for i in range(3000)),
    "rand.bin": rng.randbytes(20000),
    "Ñandú/ñ.txt": "ñandú\n".encode(),
    "Ñandú/sub/deep.txt": b"deep\n",
    "日本.txt": "日本語のテキスト\n".encode(),
}
for rel, data in TREE_FILES.items():
    os.makedirs(os.path.dirname(os.path.join(TREE, rel)), exist_ok=True)
    open(os.path.join(TREE, rel), "wb").write(data)
os.makedirs(os.path.join(TREE, "empty_dir"))
os.makedirs(os.path.join(TREE, "vacío"))

FIX = os.path.join(WORK, "fixtures")
os.makedirs(FIX)

# Each row: name -> dict(path, pw: bytes for the peers, kpw: the password kelvane gets as
# UTF-8 text, aes, ref_codepage: how 7-Zip's raw-byte names are read, wine).
ROWS = {}


def add(name, path, **kw):
    row = dict(path=path, pw=None, kpw=None, aes=False, ref_codepage=None, wine=False)
    row.update(kw)
    ROWS[name] = row


def produce(name, args, out, cwd=TREE, shell=False, **kw):
    if shell:
        args = ["bash", "-c", args]
    rc, so, se = run(args, cwd=cwd)
    if rc != 0 or not os.path.isfile(out):
        line("FAIL", f"{name}: fixture not made: {args[-1]} exit {rc}: {text(so + se)}")
        return
    add(name, out, **kw)


def fx(name):
    return os.path.join(FIX, name + ".zip")


# 1, 2: 7-Zip sets the UTF-8 flag on non-ASCII names by itself; -mcu=on forces it.
produce("7z_default", ["7zz", "a", "-tzip", fx("7z_default"), "."], fx("7z_default"))
produce("7z_mcu", ["7zz", "a", "-tzip", "-mcu=on", fx("7z_mcu"), "."], fx("7z_mcu"), wine=True)
# 3: Zip64 forced, a folder first: Info-ZIP writes version 45 in the local headers and 10 in
# the central ones for folders, and the compressed sizes as 0xFFFFFFFF with Zip64 extras.
produce("infozip_fz", ["zip", "-q", "-r", "-fz", fx("infozip_fz"), "Ñandú", "café.txt",
                       "empty_dir", "plain.txt", "rand.bin", "vacío", "日本.txt"],
        fx("infozip_fz"), wine=True)
# 3b: the -fz archive with every local-header offset moved into the Zip64 extra (0xFFFFFFFF in
# the central header). No producer here does that below 4 GiB, so the directory is rewritten:
# each offset appended to the entry's Zip64 extra, after its size slots.
def offsets_into_zip64(src, dst):
    d = open(src, "rb").read()
    eocd = d.rfind(b"PK\x05\x06")
    (e64,) = struct.unpack_from("<Q", d, eocd - 12)
    cd_size, cd_off = struct.unpack_from("<QQ", d, e64 + 40)
    cd, pos = bytearray(), cd_off
    while pos < cd_off + cd_size:
        nlen, xlen, klen = struct.unpack_from("<HHH", d, pos + 28)
        (lho,) = struct.unpack_from("<I", d, pos + 42)
        head = bytearray(d[pos:pos + 46])
        name = d[pos + 46:pos + 46 + nlen]
        extra = bytearray(d[pos + 46 + nlen:pos + 46 + nlen + xlen])
        at = 0
        while at < len(extra):
            hid, hlen = struct.unpack_from("<HH", extra, at)
            if hid == 1:
                extra[at + 2:at + 4] = struct.pack("<H", hlen + 8)
                extra[at + 4 + hlen:at + 4 + hlen] = struct.pack("<Q", lho)
                break
            at += 4 + hlen
        else:
            extra += struct.pack("<HHQ", 1, 8, lho)
        head[30:32] = struct.pack("<H", len(extra))
        head[42:46] = struct.pack("<I", 0xFFFFFFFF)
        cd += head + name + extra + d[pos + 46 + nlen + xlen:pos + 46 + nlen + xlen + klen]
        pos += 46 + nlen + xlen + klen
    new_e64 = cd_off + len(cd)
    rec = bytearray(d[e64:eocd])
    rec[40:48] = struct.pack("<Q", len(cd))
    rec[56 + 8:56 + 16] = struct.pack("<Q", new_e64)  # the locator follows the 56-byte record
    end = bytearray(d[eocd:])
    if struct.unpack_from("<I", end, 12)[0] != 0xFFFFFFFF:
        end[12:16] = struct.pack("<I", len(cd))
    open(dst, "wb").write(d[:cd_off] + cd + rec + end)


if "infozip_fz" in ROWS:
    offsets_into_zip64(fx("infozip_fz"), fx("zip64_offset_slot"))
    add("zip64_offset_slot", fx("zip64_offset_slot"))
# 4: written to a pipe, Info-ZIP cannot seek back: data descriptors after every file.
produce("infozip_stream", f"zip -q -r - . | cat > '{fx('infozip_stream')}'",
        fx("infozip_stream"), shell=True)
# 4b: from standard input: one entry "-" of unknown size, Zip64 local header and descriptor.
produce("infozip_stdin", f"cat plain.txt rand.bin | zip -q - - | cat > '{fx('infozip_stdin')}'",
        fx("infozip_stdin"), shell=True)
# 5: under a UTF-8 locale Debian's Info-ZIP 3.0 stores the UTF-8 names without the flag.
produce("infozip_utf8", ["zip", "-q", "-r", fx("infozip_utf8"), "."], fx("infozip_utf8"), wine=True)
# 11: bsdtar streams its zip output: data descriptors, UTF-8 flag on non-ASCII names.
produce("bsdtar_zip", ["bsdtar", "-cf", fx("bsdtar_zip"), "--format", "zip", "café.txt",
                       "Ñandú", "empty_dir", "plain.txt", "rand.bin", "日本.txt"],
        fx("bsdtar_zip"))
# 12: ZipCrypto. kelvane turns a UTF-8 password into the ANSI code page (as Windows
# producers encrypt), so the non-ASCII row is encrypted with "pässwörd" in Windows-1252
# bytes; a password encrypted as UTF-8 bytes does not open in kelvane today.
produce("infozip_zipcrypto", ["zip", "-q", "-r", "-P", "secret", fx("infozip_zipcrypto"),
                              "café.txt", "Ñandú", "plain.txt", "rand.bin"],
        fx("infozip_zipcrypto"), pw=b"secret", kpw="secret")
produce("infozip_zipcrypto_1252",
        [b"zip", b"-q", b"-r", b"-P", "pässwörd".encode("cp1252"),
         os.fsencode(fx("infozip_zipcrypto_1252")), b"plain.txt", os.fsencode("日本.txt")],
        fx("infozip_zipcrypto_1252"), pw="pässwörd".encode("cp1252"), kpw="pässwörd")
# AES-256 with an ASCII password: how kelvane reads non-ASCII AES passwords is another matter.
produce("7z_aes256", ["7zz", "a", "-tzip", "-mem=AES256", "-psecret", fx("7z_aes256"),
                      "café.txt", "Ñandú", "plain.txt", "rand.bin"],
        fx("7z_aes256"), pw=b"secret", kpw="secret", aes=True)

# 6: Python's zipfile: folders only, empty files only, Zip64 extras forced.
with zipfile.ZipFile(fx("py_folders"), "w") as zf:
    for d in ["docs/", "docs/deep/", "Ñandú/", "日本/", "vacío/x/"]:
        zf.mkdir(d) if hasattr(zf, "mkdir") else zf.writestr(zipfile.ZipInfo(d), b"")
add("py_folders", fx("py_folders"), wine=True)
with zipfile.ZipFile(fx("py_empty"), "w", zipfile.ZIP_DEFLATED) as zf:
    for n in ["empty.txt", "vacío.txt", "日本/空.txt", "deep/er/e.txt"]:
        zf.writestr(n, b"")
add("py_empty", fx("py_empty"))
with zipfile.ZipFile(fx("py_zip64"), "w", zipfile.ZIP_DEFLATED) as zf:
    for n, data in [("grande.bin", TREE_FILES["rand.bin"]), ("ñ/zip64.txt", TREE_FILES["plain.txt"]),
                    ("stored.txt", b"stored\n")]:
        zi = zipfile.ZipInfo(n, (2024, 6, 13, 12, 0, 0))
        zi.compress_type = zipfile.ZIP_STORED if n == "stored.txt" else zipfile.ZIP_DEFLATED
        with zf.open(zi, "w", force_zip64=True) as f:
            f.write(data)
add("py_zip64", fx("py_zip64"))

# 7: 70 000 entries and no Zip64 records. Python writes Zip64 end records past 65535 entries,
# so its archive is cut back to a classic end record whose 16-bit count wraps
# (70000 & 0xFFFF = 4464); the peers read it by walking the directory by its size.
BIG_N = 70000
with zipfile.ZipFile(fx("py_70000"), "w", zipfile.ZIP_STORED) as zf:
    for i in range(BIG_N):
        zf.writestr(f"d{i // 1000:02d}/f{i:05d}.txt", b"%d\n" % i)
data = open(fx("py_70000"), "rb").read()
eocd = data.rfind(b"PK\x05\x06")
(e64,) = struct.unpack_from("<Q", data, eocd - 20 + 8)
count, cd_size, cd_off = struct.unpack_from("<QQQ", data, e64 + 32)
assert data[e64:e64 + 4] == b"PK\x06\x06" and count == BIG_N and cd_off + cd_size == e64
open(fx("py_70000"), "wb").write(data[:e64] + struct.pack(
    "<4sHHHHIIH", b"PK\x05\x06", 0, 0, count & 0xFFFF, count & 0xFFFF, cd_size, cd_off, 0))
add("py_70000", fx("py_70000"))

# 9: Explorer-style: names in the OEM code page (CP850), no UTF-8 flag, made on "MS-DOS",
# archive attribute on files and the directory attribute on folders, no extra fields.
class Cp850Info(zipfile.ZipInfo):
    def _encodeFilenameFlags(self):
        return self.filename.encode("cp850"), self.flag_bits & ~0x800


with zipfile.ZipFile(fx("explorer_cp850"), "w", zipfile.ZIP_DEFLATED) as zf:
    for n, data in [("Ñandú/", None), ("Ñandú/año.txt", b"a\xf1o\r\n"), ("½.txt", b"half\r\n"),
                    ("ÇÜÉ.txt", b"cue\r\n" * 50), ("readme.txt", b"ascii\r\n")]:
        zi = Cp850Info(n, (2024, 6, 13, 12, 0, 0))
        zi.create_system, zi.create_version, zi.extract_version = 0, 20, 20
        zi.external_attr = 0x10 if data is None else 0x20
        zi.compress_type = zipfile.ZIP_STORED if data is None else zipfile.ZIP_DEFLATED
        zf.writestr(zi, data or b"")
# 7-Zip on Linux writes these names' raw bytes whatever -mcp says; its tree is read back
# through CP850, as Explorer wrote them.
add("explorer_cp850", fx("explorer_cp850"), ref_codepage="cp850", wine=True)

# 10: an archive comment holding the end record's signature and 18 more bytes: a reader that
# takes the last signature it sees finds a record that does not end the file.
with zipfile.ZipFile(fx("py_comment_pk56"), "w", zipfile.ZIP_DEFLATED) as zf:
    zf.writestr("café.txt", TREE_FILES["café.txt"])
    zf.writestr("notes/日本.txt", TREE_FILES["日本.txt"])
    zf.comment = b"see PK\x05\x06" + bytes(18) + b" end"
add("py_comment_pk56", fx("py_comment_pk56"))

# 8: Java's ZipOutputStream: UTF-8 flag on every entry, data descriptors after deflated ones,
# and folder entries with no attributes at all (no DOS directory bit).
JAVA = r'''
import java.io.FileOutputStream;
import java.nio.charset.StandardCharsets;
import java.util.zip.CRC32;
import java.util.zip.ZipEntry;
import java.util.zip.ZipOutputStream;

public class MakeZip {
  public static void main(String[] args) throws Exception {
    try (ZipOutputStream z = new ZipOutputStream(new FileOutputStream(args[0]))) {
      z.putNextEntry(new ZipEntry("Ñandú/"));
      z.closeEntry();
      z.putNextEntry(new ZipEntry("Ñandú/ñ.txt"));
      z.write("ñandú\n".getBytes(StandardCharsets.UTF_8));
      z.closeEntry();
      z.putNextEntry(new ZipEntry("日本.txt"));
      z.write("日本語のテキスト\n".repeat(40).getBytes(StandardCharsets.UTF_8));
      z.closeEntry();
      byte[] s = "stored café\n".getBytes(StandardCharsets.UTF_8);
      ZipEntry st = new ZipEntry("café.txt");
      st.setMethod(ZipEntry.STORED);
      st.setSize(s.length);
      CRC32 crc = new CRC32();
      crc.update(s);
      st.setCrc(crc.getValue());
      z.putNextEntry(st);
      z.write(s);
      z.closeEntry();
      z.putNextEntry(new ZipEntry("vacío/"));
      z.closeEntry();
    }
  }
}
'''
if shutil.which("java"):
    jdir = os.path.join(WORK, "java")
    os.makedirs(jdir)
    open(os.path.join(jdir, "MakeZip.java"), "w", encoding="utf-8").write(JAVA)
    produce("java_zos", ["java", "-Dfile.encoding=UTF-8", "MakeZip.java", fx("java_zos")],
            fx("java_zos"), cwd=jdir)
else:
    line("skip", "java_zos: java is not installed (package default-jdk-headless)")

# ---------------------------------------------------------------------------------------------
# The peers. Each gives (accepted, detail, listing); the listing is compared between the
# original and the self-extracting file.
def peer_unzip(path, row):
    pw = [b"-P", row["pw"]] if row["pw"] else []
    rc, so, se = run([b"unzip", b"-t"] + pw + [os.fsencode(path)])
    last = text(so + se).split(" | ")[-1]
    return rc == 0, f"exit {rc}: {last}", None


def seven_verdict(so):
    warn, counts = set(), {}
    for ln in so.decode("utf-8", "replace").splitlines():
        if ("WARNING" in ln or "ERROR" in ln or "Error" in ln) and "Path =" not in ln:
            warn.add(ln.strip())
        for key in ("Files", "Folders"):
            if ln.startswith(key + ": "):
                counts[key] = ln.split(": ", 1)[1]
    return warn, counts


def peer_7zz(path, row):
    pw = [b"-p" + row["pw"]] if row["pw"] else []
    rc, so, se = run([b"7zz", b"t", b"-tzip"] + pw + [os.fsencode(path)])
    warn, counts = seven_verdict(so + se)
    ok = rc == 0 and b"Everything is Ok" in so
    # Warnings and counts travel with the listing: the result may add none and lose nothing.
    return ok, f"exit {rc}; {sorted(warn) or 'no warnings'}; {counts}", (sorted(warn), counts)


def peer_bsdtar(path, row):
    rc, so, se = run(["bsdtar", "-tf", path])
    return rc == 0, f"exit {rc}: {text(se) or str(len(so.splitlines())) + ' names'}", so.splitlines()


def peer_python(path, row):
    try:
        with zipfile.ZipFile(path) as zf:
            names = zf.namelist()
            if row["aes"]:
                # zipfile has no AES: the directory is read, the data is not tested.
                return True, f"{len(names)} names (AES: data not tested)", names
            if row["pw"]:
                zf.setpassword(row["pw"])
            bad = zf.testzip()
            return bad is None, f"testzip() -> {bad!r}", names
    except Exception as e:
        return False, f"{type(e).__name__}: {e}", None


def peer_zipinfo(path, row):
    rc, so, se = run(["zipinfo", path])
    rc1, so1, _ = run(["zipinfo", "-1", path])
    return rc == 0 and rc1 == 0, f"exit {rc}: {text(se) or text(so).split(' | ')[-1]}", so1.splitlines()


PEERS = [("unzip -t", peer_unzip), ("7zz t", peer_7zz), ("bsdtar -tf", peer_bsdtar),
         ("python testzip", peer_python), ("zipinfo", peer_zipinfo)]


# 7-Zip does not look for an archive behind more than a few megabytes of program: the
# sanitizer build's stub (about 9 MB) is past that, the shipped one (about 1.3 MB) is not.
SEVEN_ZIP_STUB_LIMIT = 4 << 20


def peers_on(name, row, sfx, label):
    for peer, fn in PEERS:
        ok0, d0, l0 = ORIG_VERDICTS[name][peer]
        stub_size = os.path.getsize(sfx) - os.path.getsize(fx(name))
        if peer.startswith("7zz") and stub_size > SEVEN_ZIP_STUB_LIMIT:
            line("note", f"{name}: {peer} on {label}: not asked, the stub is {stub_size} bytes")
            continue
        ok1, d1, l1 = fn(sfx, row)
        what = f"{peer} on {label}"
        if peer == "python testzip" and row["aes"]:
            line("note", f"{name}: {what}: Python's zipfile has no AES; names only, no testzip()")
        if not ok0:
            line("note", f"{name}: {what}: not required, the peer rejects the original "
                         f"({d0}); on the {label}: {d1}")
            continue
        if not ok1:
            check(name, what, f"rejected ({d1}); the original passes ({d0})")
        elif l0 != l1:
            if isinstance(l0, list) and l1 is not None and len(l0) != len(l1):
                why = f"{len(l1)} names, the original {len(l0)}"
            elif isinstance(l0, tuple):
                why = f"{d1}; the original {d0}"
            else:
                diff = [(a, b) for a, b in zip(l0, l1 or []) if a != b][:3]
                why = f"names differ from the original's: {diff}"
            check(name, what, why)
        else:
            check(name, what, None)


def tree(root, codepage=None):
    """Relative path -> (sha256, size) for files, None for folders. codepage: names that are
    not UTF-8 on disk are read in it."""
    def name(p):
        rel = os.path.relpath(p, root)
        if codepage:
            raw = os.fsencode(rel)
            try:
                raw.decode("utf-8")
            except UnicodeDecodeError:
                return raw.decode(codepage)
        return rel
    out = {}
    for dirpath, dirs, files in os.walk(root):
        for d in dirs:
            out[name(os.path.join(dirpath, d))] = None
        for f in files:
            p = os.path.join(dirpath, f)
            b = open(p, "rb").read()
            out[name(p)] = (hashlib.sha256(b).hexdigest(), len(b))
    return out


def compare_trees(name, what, got_dir, ref_dir, codepage, rc):
    # Names too, non-ASCII ones included: unflagged UTF-8 (Info-ZIP) reads as UTF-8 on both
    # sides, and the CP850 row's names are the same characters in the default OEM page 437.
    got = tree(got_dir) if os.path.isdir(got_dir) else {}
    ref = tree(ref_dir, codepage) if os.path.isdir(ref_dir) else {}
    if not ref:
        return check(name, what, "7-Zip extracted nothing from the original")
    if got == ref:
        return check(name, what, None)
    missing = sorted(set(ref) - set(got))
    extra = sorted(set(got) - set(ref))
    differ = sorted(p for p in set(got) & set(ref) if got[p] != ref[p])
    check(name, what, f"tree differs from 7-Zip's (exit {rc}): missing {len(missing)} "
                      f"{missing[:4]}, extra {len(extra)} {extra[:4]}, other bytes "
                      f"{len(differ)} {differ[:4]}")


def build(name, row, out, stub):
    rc, so, se = run([VOSTREL, row["path"], out, "--stub", stub])
    want = f"SFX archivo {os.path.basename(out)} creado exitosamente.\n".encode()
    if rc != 0 or so != want:
        check(name, f"vostrel --stub {os.path.basename(stub)}",
              f"exit {rc}, stdout {text(so)!r}, stderr {text(se)!r}")
        return False
    check(name, f"vostrel --stub {os.path.basename(stub)}", None)
    if not os.access(out, os.X_OK):
        line("note", f"{name}: {os.path.basename(out)} is not executable; made so for the run")
        os.chmod(out, 0o755)
    return True


def offsets(name, row, out, stub, label):
    rc, so, se = run([sys.executable, OFFSETS, row["path"], out, stub])
    check(name, f"offsets only ({label})", None if rc == 0 else f"exit {rc}: {text(so + se, 900)}")


def reference(name, row, case):
    ref = os.path.join(case, "ref")
    pw = [b"-p" + row["pw"]] if row["pw"] else []
    rc, so, se = run([b"7zz", b"x", b"-y"] + pw +
                     [os.fsencode("-o" + ref), os.fsencode(row["path"])])
    if rc != 0:
        line("note", f"{name}: 7-Zip's extraction of the original: exit {rc}: {text(so + se)}")
    return ref


def password_args(row, case):
    if not row["kpw"]:
        return []
    pwfile = os.path.join(case, "password.txt")
    open(pwfile, "w", encoding="utf-8").write(row["kpw"] + "\n")
    return ["-p", pwfile]


def clean_env():
    env = dict(os.environ)
    env.pop("KELVANE_PASSWORD", None)
    return env


# ---------------------------------------------------------------------------------------------
# Every fixture: peers on the original, vostrel, peers on the result, offsets, self-extraction.
ORIG_VERDICTS = {}
for name, row in ROWS.items():
    ORIG_VERDICTS[name] = {peer: fn(row["path"], row) for peer, fn in PEERS}
    for peer, (ok, detail, _) in ORIG_VERDICTS[name].items():
        if not ok:
            line("note", f"{name}: {peer} rejects the original: {detail}")

for name, row in ROWS.items():
    case = os.path.join(WORK, "rows", name)
    os.makedirs(case)
    out = os.path.join(case, name + ".run")
    if not build(name, row, out, KELVANE):
        continue
    peers_on(name, row, out, "SFX")
    offsets(name, row, out, KELVANE, "Linux stub")
    ref = reference(name, row, case)
    got = os.path.join(case, "got")
    rc, so, se = run([out, "-d", got, "-o", "-q"] + password_args(row, case), env=clean_env())
    if rc != 0:
        check(name, "self-extraction", f"exit {rc}: {text(so + se)}")
    compare_trees(name, "self-extraction tree vs 7-Zip", got, ref, row["ref_codepage"], rc)

# ---------------------------------------------------------------------------------------------
# The Windows stub under Wine, for five of the rows.
def winpath(p):
    return "Z:" + os.path.abspath(p).replace("/", "\\")


if WINE_NOTE:
    line("note", f"Windows stub rows not run: {WINE_NOTE}")
else:
    winstub = os.path.join(WINBIN, "kelvane.exe")
    for name, row in ROWS.items():
        if not row["wine"]:
            continue
        case = os.path.join(WORK, "wine", name)
        os.makedirs(case)
        out = os.path.join(case, name + ".exe")
        if not build(name, row, out, winstub):
            continue
        peers_on(name, row, out, "Windows SFX")
        offsets(name, row, out, winstub, "Windows stub")
        ref = reference(name, row, case)
        got = os.path.join(case, "got")
        rc, so, se = run(["wine", out, "-d", winpath(got), "-o", "-q"] + password_args(row, case),
                         cwd=case, env=clean_env(), timeout=240)
        if rc != 0:
            check(name, "Windows self-extraction", f"exit {rc}: {text(so + se)}")
        compare_trees(name, "Windows self-extraction tree vs 7-Zip", got, ref, row["ref_codepage"], rc)

# ---------------------------------------------------------------------------------------------
# Failure table: vostrel must refuse these with exit 1 and a message, and leave the target
# as it was: an existing target keeps its bytes, a missing one is not created, and no
# temporary file is left beside it.
FT = os.path.join(WORK, "refuse")
os.makedirs(FT)
good = ROWS.get("7z_default", next(iter(ROWS.values())))["path"]
half = os.path.join(FT, "mitad-ñ.zip")
open(half, "wb").write(open(good, "rb").read()[: os.path.getsize(good) // 2])
textstub = os.path.join(FT, "léame.txt")
open(textstub, "w", encoding="utf-8").write("Esto no es un programa.\n" * 40)
empty = os.path.join(FT, "vacío.zip")
open(empty, "wb").close()
REFUSE = [
    ("truncated input (first half of a zip)", [half], None),
    ("empty input", [empty], None),
    ("text file as stub", [good], textstub),
    ("/dev/zero as stub", [good], "/dev/zero"),
    ("vostrel as stub", [good], VOSTREL),
    ("bare stub as input", [KELVANE], ""),
]
for i, (label, inputs, stub) in enumerate(REFUSE):
    for existing in (True, False):
        where = os.path.join(FT, f"case{i}{'e' if existing else 'n'}")
        os.makedirs(where)
        target = os.path.join(where, "salida-ñ.run")
        before = b"previous target, must survive\n" if existing else None
        if existing:
            open(target, "wb").write(before)
        args = [VOSTREL] + inputs + [target] + (["--stub", stub] if stub else [])
        rc, so, se = run(args, timeout=60, limits=True)
        what = f"refuses {label} ({'existing' if existing else 'no'} target)"
        problems = []
        if rc != 1:
            problems.append(f"exit {rc}, expected 1" + (" (killed by a signal)" if rc and rc < 0 else ""))
        if not se.strip():
            problems.append("nothing on stderr")
        elif b"Usage:" in se:
            problems.append("a usage message instead of the reason")
        if b"exitosamente" in so:
            problems.append(f"claims success: {text(so)}")
        after = open(target, "rb").read() if os.path.exists(target) else None
        if after != before:
            problems.append("target created" if before is None else
                            ("target removed" if after is None else
                             f"target changed ({len(after)} bytes)"))
        left = sorted(set(os.listdir(where)) - {"salida-ñ.run"})
        if left:
            problems.append(f"files left beside the target: {left}")
        check("refuse", what, "; ".join(problems) if problems else None)
        if not problems and existing:
            line("note", f"refuse: {label}: {text(se, 200)}")

print(f"{len(ROWS)} fixtures, {failures} failed checks, {time.time() - started:.0f} s", flush=True)
sys.exit(1 if failures or not ROWS else 0)
PY
rc=$?
exit $rc
