#!/usr/bin/env python3
"""Makes the archives of the stub window's name test with real producers: Info-ZIP under a
UTF-8 locale, 7-Zip with -mcu and -mcp, bsdtar writing CP437, Python's zipfile with explicit
name bytes and a hand-built Unicode Path extra (0x7075).

Usage: make_name_fixtures.py DIR. Writes into DIR, for each row, ROW.zip, ROW.names (the
expected Unicode names of the entries the window reports, one per line, UTF-8, in archive
order) and ROW.7zz (7-Zip's listing of the same entries); rows.tsv lists the rows with the
--names choice their self-extracting file stores (or "-") and a note. Exit 77 when a producer
is missing."""
import os, shutil, struct, subprocess, sys, warnings, zipfile, zlib

warnings.filterwarnings("ignore", "Duplicate name")
OUT = os.path.abspath(sys.argv[1])
for tool in ("zip", "7zz", "bsdtar"):
    if not shutil.which(tool):
        print(f"SKIP: {tool} is not installed")
        sys.exit(77)
shutil.rmtree(OUT, ignore_errors=True)
os.makedirs(OUT)
# Producers take non-ASCII names from the file system as UTF-8.
ENV = dict(os.environ, LC_ALL="C.UTF-8")
ROWS = []

BOX = "Ñandú ░▒▓ αΓπ ½.txt"
TREE = os.path.join(OUT, "tree")
TREE_FILES = {"ñandú é.txt": b"ene\n", BOX: b"box drawing\n", "dír/ä.txt": b"umlaut\n",
              "日本語.txt": "日本語\n".encode(), "Привет.txt": b"privet\n"}
for rel, data in TREE_FILES.items():
    os.makedirs(os.path.dirname(os.path.join(TREE, rel)), exist_ok=True)
    with open(os.path.join(TREE, rel), "wb") as f:
        f.write(data)


def produce(args, cwd):
    p = subprocess.run(args, cwd=cwd, env=ENV, capture_output=True, stdin=subprocess.DEVNULL)
    if p.returncode != 0:
        sys.exit(f"producer {args[:3]} failed ({p.returncode}): {(p.stdout + p.stderr).decode(errors='replace')}")


def seven_zip_names(path, codec):
    """7-Zip's listing: the Path of every entry that is not a folder, in archive order. 7-Zip on
    Linux passes unflagged names that are not UTF-8 through as bytes: those are read in codec,
    the code page the row was written in."""
    p = subprocess.run(["7zz", "l", "-slt", "-ba", "-sccUTF-8", path], env=ENV, capture_output=True, check=True)
    names, cur = [], {}
    for raw in p.stdout.splitlines() + [b""]:
        try:
            ln = raw.decode("utf-8")
        except UnicodeDecodeError:
            ln = raw.decode(codec)
        if ln.startswith("Path = "):
            cur["path"] = ln[7:]
        elif ln.startswith("Folder = "):
            cur["folder"] = ln[9:] == "+"
        elif not ln and cur:
            if not cur.get("folder"):
                names.append(cur["path"])
            cur = {}
    return names


def row(name, names="-", note="", codec="cp437"):
    """Records a made archive; its expected names are the ones the archive was made from.
    names: the --names choice stored with its self-extracting file ("-": none)."""
    path = os.path.join(OUT, name + ".zip")
    with zipfile.ZipFile(path) as z:
        entries = [i for i in z.infolist() if not i.filename.endswith("/")]
    with open(os.path.join(OUT, name + ".names"), "w", encoding="utf-8") as f:
        f.writelines(EXPECT[name](e) + "\n" for e in entries)
    with open(os.path.join(OUT, name + ".7zz"), "w", encoding="utf-8") as f:
        f.writelines(n + "\n" for n in seven_zip_names(path, codec))
    ROWS.append((name, names, note))


EXPECT = {}


def utf8_of(info):
    """The name as the producer was given it: Python decodes unflagged names as CP437."""
    if info.flag_bits & 0x800:
        return info.filename
    return info.filename.encode("cp437").decode("utf-8")


def from_tree(name, args):
    produce(args + [os.path.join(OUT, name + ".zip"), "."] if args[0] != "bsdtar" else args, TREE)
    EXPECT[name] = utf8_of
    row(name)


# Info-ZIP under a UTF-8 locale: UTF-8 bytes without the flag.
from_tree("infozip_utf8", ["zip", "-q", "-r"])
# 7-Zip: flagged UTF-8; asked for a code page it still writes flagged UTF-8 on Linux.
from_tree("7z_mcu", ["7zz", "a", "-tzip", "-mcu=on"])
from_tree("7z_mcp866", ["7zz", "a", "-tzip", "-mcu=off", "-mcp=866"])
# bsdtar told to write CP437: the box-drawing name and the folder.
produce(["bsdtar", "--format", "zip", "--options", "zip:hdrcharset=CP437", "-cf",
         os.path.join(OUT, "bsdtar_cp437.zip"), BOX, "dír"], TREE)
# Python reads these unflagged CP437 names as they were meant.
EXPECT["bsdtar_cp437"] = lambda i: i.filename
row("bsdtar_cp437")


class Raw(zipfile.ZipInfo):
    def _encodeFilenameFlags(self):
        return self.raw, self.flag_bits | self.flags


def py_zip(name, entries):
    """entries: (raw name bytes, the Unicode name expected, flags, extra)."""
    with zipfile.ZipFile(os.path.join(OUT, name + ".zip"), "w", zipfile.ZIP_DEFLATED) as z:
        for raw, _, flags, extra in entries:
            zi = Raw("x", (2024, 6, 13, 12, 0, 0))
            zi.raw, zi.flags, zi.extra = raw, flags, extra
            zi.create_system, zi.create_version, zi.external_attr = 0, 20, 0x20
            z.writestr(zi, raw * 2)
    expected = iter(u for _, u, _, _ in entries)
    EXPECT[name] = lambda i: next(expected)


# Python with explicit code-page bytes. The window reads unflagged names in the OEM page (437)
# unless a code page is recorded with the self-extracting file.
py_zip("py_cp437", [(n.encode("cp437"), n, 0, b"") for n in (BOX, "Ñandú/año ½.txt")])
row("py_cp437")
py_zip("py_cp866", [(n.encode("cp866"), n, 0, b"") for n in ("Привет мир.txt", "Папка/файл.txt")])
row("py_cp866", "866", codec="cp866", note="code page 866 stored with the SFX")
py_zip("py_shift_jis", [(n.encode("shift_jis"), n, 0, b"") for n in ("日本語の表ソ.txt", "表/ソ.txt")])
row("py_shift_jis", "932", codec="shift_jis", note="code page 932 stored with the SFX")
# Flagged UTF-8 written by Python itself.
py_zip("py_utf8_flag",
       [(n.encode(), n, 0x800, b"") for n in ("Ελληνικά/λέξη.txt", "中文 密码.txt", "emoji 🙂.txt")])
row("py_utf8_flag")


def unicode_path(raw, utf8, crc_ok=True):
    data = b"\x01" + struct.pack("<I", zlib.crc32(raw) ^ (0 if crc_ok else 1)) + utf8.encode()
    return struct.pack("<HH", 0x7075, len(data)) + data


# The Unicode Path extra field by hand: a CP437 header that cannot hold "€" ("?" written
# instead), an ASCII header, and a field whose CRC is of another name (so the header wins).
NO_EURO = "Ñandú €.txt".encode("cp437", "replace")
STALE = "stale é.txt".encode("cp437")
py_zip("unicode_path", [
    (NO_EURO, "Ñandú €.txt", 0, unicode_path(NO_EURO, "Ñandú €.txt")),
    (b"a_b.txt", "a€b.txt", 0, unicode_path(b"a_b.txt", "a€b.txt")),
    (STALE, "stale é.txt", 0, unicode_path(STALE, "other €.txt", False)),
])
row("unicode_path")

with open(os.path.join(OUT, "rows.tsv"), "w", encoding="utf-8") as f:
    for name, names, note in ROWS:
        f.write(f"{name}\t{names}\t{note}\n")
shutil.rmtree(TREE)
print(f"{len(ROWS)} rows in {OUT}")
