#!/usr/bin/env bash
# Entry names across producers and code pages. Each row's archive is made here by a real
# producer (Info-ZIP under C.UTF-8, 7-Zip, bsdtar, Python's zipfile with explicit name bytes and
# extra fields, Java's ZipOutputStream); kelvane must list each entry under the expected Unicode
# name (folders with their "/") and extract the tree those names give. The same with the
# Windows kelvane.exe under Wine when it is built (build/win32/bin, or WIN32_BIN_DIR), where the
# characters Windows refuses become "_". Where 7-Zip gives the same name, its file must hold the
# same bytes as ours; where it does not, the difference is printed as a note.
# One line per row and check: "ok", "FAIL" with the reason, "note", "skip".
# Usage: cli_names.sh BIN_DIR SOURCE_DIR [WIN32_BIN_DIR]. Exit 77: a tool is missing.
set -u
BIN=$1
SRC=$2
WINBIN=${3:-${WIN32_BIN_DIR:-$SRC/build/win32/bin}}
for tool in python3 7zz zip bsdtar; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool not found"; exit 77; }
done
[ -x "$BIN/kelvane" ] || { echo "skipped: kelvane is not built"; exit 77; }

WINE_NOTE=""
if [ ! -f "$WINBIN/kelvane.exe" ]; then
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
export BIN WORK WINBIN WINE_NOTE
exec python3 - <<'PY'
import concurrent.futures, hashlib, os, re, shutil, struct, subprocess, sys, warnings, zipfile, zlib

# Every Python-made entry starts as ZipInfo("x") before its raw name bytes are put in.
warnings.filterwarnings("ignore", "Duplicate name")

BIN, WORK, WINBIN, WINE_NOTE = (os.environ[k] for k in ("BIN", "WORK", "WINBIN", "WINE_NOTE"))
KELVANE = os.path.join(BIN, "kelvane")
failures = 0


def line(kind, text):
    global failures
    failures += kind == "FAIL"
    print(f"{kind:4} {text}", flush=True)


def run(args, cwd=None, timeout=120):
    p = subprocess.run(args, cwd=cwd, capture_output=True, timeout=timeout, stdin=subprocess.DEVNULL)
    return p.returncode, p.stdout, p.stderr


# ---------------------------------------------------------------------------------------------
# Rows: name -> dict(path, names: the --names value or None, expect: listed names (folders end
# in "/"), linux / windows: listed name -> its path on that system's disk where they differ
# (None: nothing is written), codec: how 7-Zip's raw bytes are read back for the comparison).
ROWS = {}
FIX = os.path.join(WORK, "fixtures")
os.makedirs(FIX)


def fx(name):
    return os.path.join(FIX, name + ".zip")


def add(name, names, expect, linux=None, windows=None, codec=None):
    ROWS[name] = dict(path=fx(name), names=names, expect=expect, linux=linux or {}, windows=windows or {},
                      codec=codec)


def produce(args, cwd):
    rc, so, se = run(args, cwd=cwd)
    if rc != 0:
        line("FAIL", f"producer {args[:3]}: exit {rc}: {(so + se).decode('utf-8', 'replace')[:300]}")
    return rc == 0


BOX = "Ñandú ░▒▓ αΓπ ½.txt"
TREE = os.path.join(WORK, "tree")
TREE_FILES = {"ñandú é.txt": b"ene\n", BOX: b"box drawing\n", "dír/ä.txt": b"umlaut\n",
              "日本語.txt": "日本語\n".encode(), "Привет.txt": b"privet\n"}
for rel, data in TREE_FILES.items():
    os.makedirs(os.path.dirname(os.path.join(TREE, rel)), exist_ok=True)
    open(os.path.join(TREE, rel), "wb").write(data)
TREE_NAMES = sorted(TREE_FILES) + ["dír/"]

# Info-ZIP under a UTF-8 locale stores the UTF-8 bytes without the flag.
if produce(["zip", "-q", "-r", fx("infozip_utf8"), "."], TREE):
    add("infozip_utf8", None, TREE_NAMES)
# 7-Zip sets the flag.
if produce(["7zz", "a", "-tzip", "-mcu=on", fx("7z_mcu"), "."], TREE):
    add("7z_mcu", None, TREE_NAMES)
# 7-Zip asked for code pages: on Linux it writes flagged UTF-8 whatever -mcp says, so these rows
# check that the flag wins over --names; were the bytes in the page, --names would read them.
for cp in ("866", "437", "932"):
    if produce(["7zz", "a", "-tzip", "-mcu=off", f"-mcp={cp}", fx(f"7z_mcp{cp}"), "."], TREE):
        add(f"7z_mcp{cp}", cp, TREE_NAMES)
        with zipfile.ZipFile(fx(f"7z_mcp{cp}")) as z:
            flagged = all(i.flag_bits & 0x800 for i in z.infolist() if not i.filename.isascii())
        line("note", f"7z_mcp{cp}: 7-Zip wrote the non-ASCII names "
                     f"{'flagged UTF-8' if flagged else 'in code page ' + cp}")
# bsdtar told to write CP437.
if produce(["bsdtar", "--format", "zip", "--options", "zip:hdrcharset=CP437", "-cf",
            fx("bsdtar_cp437"), BOX, "dír"], TREE):
    add("bsdtar_cp437", None, [BOX, "dír/", "dír/ä.txt"], codec="cp437")


# Python's zipfile with explicit name bytes, flags, attributes and extra fields.
class Raw(zipfile.ZipInfo):
    def _encodeFilenameFlags(self):
        return self.raw, self.flag_bits | self.flags


def py_zip(name, entries):
    """entries: (raw name bytes, data or None for a folder, flags, extra)."""
    with zipfile.ZipFile(fx(name), "w", zipfile.ZIP_DEFLATED) as z:
        for raw, data, flags, extra in entries:
            zi = Raw("x", (2024, 6, 13, 12, 0, 0))
            zi.raw, zi.flags, zi.extra = raw, flags, extra
            zi.create_system, zi.create_version = 0, 20
            zi.external_attr = 0x10 if data is None else 0x20
            zi.compress_type = zipfile.ZIP_STORED if data is None else zipfile.ZIP_DEFLATED
            z.writestr(zi, data or b"")


def coded(name, codec, names, option, listed=None):
    """A row whose names Python writes in codec (folders end in "/")."""
    entries = []
    for n in names:
        raw = n.encode(codec)
        try:
            raw.decode("utf-8")
            if not raw.isascii():
                line("FAIL", f"{name}: {n!r} in {codec} is valid UTF-8: not a code page row")
        except UnicodeDecodeError:
            pass
        entries.append((raw, None if n.endswith("/") else n.encode("utf-8") * 3, 0, b""))
    py_zip(name, entries)
    add(name, option, listed or names, codec=codec)


coded("py_cp437", "cp437", [BOX, "Ñandú/", "Ñandú/año ½.txt"], None)
coded("py_cp850", "cp850", ["Ñandú ½ ÇÜÉ ð.txt"], "850")
# The same bytes read as the default OEM page: only 0xD0 reads otherwise.
shutil.copy(fx("py_cp850"), fx("py_cp850_as_oem"))
add("py_cp850_as_oem", None, ["Ñandú ½ ÇÜÉ ╨.txt"], codec="cp437")
coded("py_cp866", "cp866", ["Привет мир.txt", "Папка/", "Папка/файл.txt"], "866")
# Shift-JIS trail bytes 0x5C ("表", "ソ") are no path separators.
coded("py_shift_jis", "shift_jis", ["日本語の表ソ.txt", "表/", "表/ソ.txt"], "932")
coded("py_cp1251", "cp1251", ["Привет.txt"], "1251")
coded("py_cp1252_ansi", "cp1252", ["café ñ €.txt"], "ansi")
coded("py_cp1252_number", "cp1252", ["café ñ €.txt"], "1252")


def unicode_path(raw, utf8, crc_ok=True):
    data = b"\x01" + struct.pack("<I", zlib.crc32(raw) ^ (0 if crc_ok else 1)) + utf8.encode()
    return struct.pack("<HH", 0x7075, len(data)) + data


# The Unicode Path field by hand: a header that cannot hold "€" (cp437, "?" written instead),
# an ASCII header, and a field whose CRC is another name's.
UP = [("Ñandú €.txt".encode("cp437", "replace"), "Ñandú €.txt", True),
      (b"a_b.txt", "a€b.txt", True),
      ("wrong €.txt".encode("cp437", "replace"), "wrong €.txt", False)]
py_zip("unicode_path", [(raw, b"u", 0, unicode_path(raw, u, ok)) for raw, u, ok in UP])
add("unicode_path", None, ["Ñandú €.txt", "a€b.txt", "wrong ?.txt"],
    windows={"wrong ?.txt": "wrong _.txt"}, codec="cp437")

# Names Windows refuses and names made of dots, flagged UTF-8 as Python writes them.
# Listings show control characters as "?"; Linux drops them from the file's name.
ODD = ['a<b>c"d|e?f*g.txt', "¿qué?.txt", "...", "dir/.../f.txt", "ctl\x01x.txt", "x/"]
py_zip("odd_names", [(n.encode(), None if n.endswith("/") else b"odd", 0x800, b"") for n in ODD])
add("odd_names", None, ['a<b>c"d|e?f*g.txt', "¿qué?.txt", "...", "dir/.../f.txt", "ctl?x.txt", "x/"],
    linux={"ctl?x.txt": "ctlx.txt"},
    windows={'a<b>c"d|e?f*g.txt': "a_b_c_d_e_f_g.txt", "¿qué?.txt": "¿qué_.txt", "...": "___",
             "dir/.../f.txt": "dir/f.txt", "ctl?x.txt": "ctl_x.txt"})

# Java's ZipOutputStream: folders without any attribute, known by their "/" alone.
JAVA = r'''
import java.io.FileOutputStream;
import java.nio.charset.StandardCharsets;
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
    if produce(["java", "-Dfile.encoding=UTF-8", "MakeZip.java", fx("java_zos")], jdir):
        with zipfile.ZipFile(fx("java_zos")) as z:
            attrs = {i.filename: i.external_attr for i in z.infolist() if i.filename.endswith("/")}
        if any(attrs.values()):
            line("FAIL", f"java_zos: folders carry attributes {attrs}: not the case this row is for")
        add("java_zos", None, ["Ñandú/", "Ñandú/ñ.txt", "vacío/"])
else:
    line("skip", "java_zos: java is not installed")


# ---------------------------------------------------------------------------------------------
def listing(out):
    """The names of kelvane's "-l -q" lines: size, date, time, name."""
    names = []
    for ln in out.decode("utf-8", "replace").replace("\r", "").splitlines():
        m = re.match(r"^\s*\d+  \S+ \S+  (.*)$", ln)
        if m:
            names.append(m.group(1))
    return names


def tree(root, codec=None):
    """Relative path -> sha256 of files, None for folders; raw names read in codec when they are
    not UTF-8 (7-Zip on Linux writes unflagged names' bytes as they are)."""
    def name(p):
        raw = os.fsencode(os.path.relpath(p, root))
        try:
            return raw.decode("utf-8")
        except UnicodeDecodeError:
            return raw.decode(codec or "latin-1")
    out = {}
    for dirpath, dirs, files in os.walk(root):
        for d in dirs:
            out[name(os.path.join(dirpath, d))] = None
        for f in files:
            p = os.path.join(dirpath, f)
            out[name(p)] = hashlib.sha256(open(p, "rb").read()).hexdigest()
    return out


def expected_tree(listed, disk_names):
    """The paths the listed names give on the disk, folders included."""
    paths = set()
    for n in listed:
        disk = disk_names.get(n, n)
        if disk is None:
            continue
        disk = disk.rstrip("/")
        parts = disk.split("/")
        for i in range(1, len(parts) + 1):
            paths.add("/".join(parts[:i]))
    return paths


def names_args(row):
    return ["--names", row["names"]] if row["names"] else []


def check_run(name, label, row, out, rc_l, got_dir, rc_x, err, windows):
    problems = []
    # Windows listings separate folders with "\\".
    listed = [n.replace("\\", "/") for n in listing(out)] if windows else listing(out)
    if rc_l != 0:
        problems.append(f"-l exit {rc_l}")
    if sorted(listed) != sorted(row["expect"]):
        problems.append(f"listed {sorted(listed)}, expected {sorted(row['expect'])}")
    got = tree(got_dir) if os.path.isdir(got_dir) else {}
    want = expected_tree(row["expect"], row["windows"] if windows else row["linux"])
    if rc_x != 0:
        problems.append(f"extraction exit {rc_x}: {err.decode('utf-8', 'replace').strip()[:200]}")
    if set(got) != want:
        problems.append(f"tree: missing {sorted(want - set(got))}, extra {sorted(set(got) - want)}")
    folders = {n.rstrip("/") for n in row["expect"] if n.endswith("/")}
    files_as_folders = sorted(f for f in folders if f in got and got[f] is not None)
    if files_as_folders:
        problems.append(f"folder entries extracted as files: {files_as_folders}")
    line("FAIL" if problems else "ok", f"{name}: {label}: " + ("; ".join(problems) if problems else
                                                             f"{len(listed)} names listed and extracted"))
    return got


# ---------------------------------------------------------------------------------------------
# Linux kelvane, and 7-Zip beside it.
agreed = 0
for name, row in ROWS.items():
    case = os.path.join(WORK, "rows", name)
    os.makedirs(case)
    rc_l, out, _ = run([KELVANE, "-a", row["path"], "-l", "-q"] + names_args(row))
    got_dir = os.path.join(case, "got")
    rc_x, _, err = run([KELVANE, "-a", row["path"], "-d", got_dir, "-o", "-q"] + names_args(row))
    got = check_run(name, "Linux kelvane", row, out, rc_l, got_dir, rc_x, err, False)
    if row["names"]:
        # The same choice stored with a self-extracting file: it reads its names that way
        # without being told.
        sfx = os.path.join(case, "stored.run")
        rc_b, _, err_b = run([os.path.join(BIN, "vostrel"), row["path"], sfx, "--names", row["names"]])
        if rc_b != 0:
            line("FAIL", f"{name}: vostrel --names {row['names']}: exit {rc_b}: {err_b.decode('utf-8', 'replace')[:200]}")
        else:
            rc_sl, out_s, _ = run([sfx, "-l", "-q"])
            sfx_dir = os.path.join(case, "sfx")
            rc_sx, _, err_s = run([sfx, "-d", sfx_dir, "-o", "-q"])
            check_run(name, f"Linux SFX storing --names {row['names']}", row, out_s, rc_sl, sfx_dir, rc_sx, err_s,
                      False)

    ref = os.path.join(case, "7z")
    run(["7zz", "x", "-y", "-o" + ref, row["path"]])
    theirs = tree(ref, row["codec"]) if os.path.isdir(ref) else {}
    same, differ = 0, []
    for n in row["expect"]:
        path = row["linux"].get(n, n).rstrip("/")
        if path in theirs:
            if theirs[path] != got.get(path, "missing"):
                line("FAIL", f"{name}: {path}: 7-Zip extracted other content ({theirs[path]} vs "
                             f"{got.get(path, 'missing')})")
            same += 1
        else:
            differ.append(path)
    agreed += same
    if differ:
        line("note", f"{name}: 7-Zip names these otherwise: {differ}; its tree: "
                     f"{sorted(p for p in theirs if p not in expected_tree(row['expect'], row['linux']))}")
    line("ok", f"{name}: 7-Zip agrees on {same} of {len(row['expect'])} names")
if agreed == 0:
    line("FAIL", "7-Zip agreed on no name: the comparison compared nothing")


# ---------------------------------------------------------------------------------------------
# The Windows kelvane.exe under Wine.
def winpath(p):
    return "Z:" + os.path.abspath(p).replace("/", "\\")


def wine_row(item):
    name, row = item
    case = os.path.join(WORK, "wine", name)
    os.makedirs(case)
    exe = os.path.join(WINBIN, "kelvane.exe")
    rc_l, out, _ = run(["wine", exe, "-a", winpath(row["path"]), "-l", "-q"] + names_args(row), cwd=case,
                       timeout=240)
    got_dir = os.path.join(case, "got")
    rc_x, _, err = run(["wine", exe, "-a", winpath(row["path"]), "-d", winpath(got_dir), "-o", "-q"] +
                       names_args(row), cwd=case, timeout=240)
    return name, row, out, rc_l, got_dir, rc_x, err


if WINE_NOTE:
    line("skip", f"Windows kelvane.exe: {WINE_NOTE}")
else:
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for name, row, out, rc_l, got_dir, rc_x, err in pool.map(wine_row, ROWS.items()):
            check_run(name, "Windows kelvane.exe", row, out, rc_l, got_dir, rc_x, err, True)

print(f"{len(ROWS)} rows, {failures} failed checks", flush=True)
sys.exit(1 if failures or not ROWS else 0)
PY
