#!/usr/bin/env bash
# kelvane on damaged and hostile input, from the command line: archives made here by Info-ZIP
# zip and Python's zipfile, then damaged with a few lines of Python (cut short, a field patched,
# central records duplicated, overlapping entries written by hand). One table row per case:
# the exit codes of -l, -t and extraction, what standard error must say, and what extraction
# may leave behind: the expected files with the expected bytes and nothing else (no file for a
# refused or failed entry, no partial file, nothing outside the destination).
# Exit codes checked: 0 all good; 1 entries failed or skipped; 2 archive cannot be opened;
# 3 bad usage; 4 the run was stopped (unusable destination); 5 the directory was missing or
# damaged and what could be read was recovered.
# Rows 1, 3 and 6a (archives any reader takes as they are) also compare the names and the
# extracted tree with 7-Zip's.
# Needs root for two tmpfs mounts (a read-only destination; a small one for the overlap rows);
# without them those rows are skipped or limited by a file size limit only.
# One line per row and action: "ok", "FAIL" with the reasons, "note".
# Usage: cli_damaged.sh BIN_DIR SOURCE_DIR. Exit 77: a tool is missing.
set -u
BIN=$(cd "$1" && pwd)
SRC=$2
for tool in python3 7zz zip mkfifo; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool not found"; exit 77; }
done
[ -x "$BIN/kelvane" ] && [ -x "$BIN/vostrel" ] || { echo "skipped: programs not built"; exit 77; }

WORK=$(mktemp -d)
cleanup() {
  local m
  for m in "$WORK"/mnt-*; do
    [ -d "$m" ] && umount "$m" 2>/dev/null
  done
  rm -rf "$WORK"
}
trap cleanup EXIT
# Info-ZIP takes non-ASCII names from the file system as UTF-8.
export LC_ALL=C.UTF-8
export BIN SRC WORK
python3 - <<'PY'
import hashlib, os, random, re, resource, shutil, stat, struct, subprocess, sys, time, zipfile
import zlib

BIN, WORK = os.environ["BIN"], os.environ["WORK"]
KELVANE, VOSTREL = os.path.join(BIN, "kelvane"), os.path.join(BIN, "vostrel")
started = time.time()
failures = 0
rng = random.Random(20250517)
DATE = (2024, 5, 6, 7, 8, 10)


def line(kind, text):
    global failures
    failures += kind == "FAIL"
    print(f"{kind:4} {text}", flush=True)


def run(args, cwd=None, timeout=120, fsize=None):
    """(exit code or None on timeout, stdout, stderr). No terminal on stdin, no password in the
    environment. fsize: largest file the program may write."""
    env = dict(os.environ)
    env.pop("KELVANE_PASSWORD", None)

    def limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (fsize, fsize))
    try:
        p = subprocess.run(args, cwd=cwd, env=env, capture_output=True, timeout=timeout,
                           stdin=subprocess.DEVNULL, preexec_fn=limit if fsize else None)
        return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        return None, "", f"did not end within {timeout} s"


def short(s, n=300):
    s = s.strip().replace("\n", " | ")
    return s if len(s) <= n else s[:n] + "..."


def sha(b):
    return hashlib.sha256(b).hexdigest()


def ascii_only(s):
    return all(ord(c) < 128 for c in s)


def tree(root):
    """Relative path -> sha256 for files, None for folders; {} when root is missing."""
    out = {}
    if not os.path.isdir(root):
        return out
    for dirpath, dirs, files in os.walk(root):
        for d in dirs:
            out[os.path.relpath(os.path.join(dirpath, d), root)] = None
        for f in files:
            p = os.path.join(dirpath, f)
            out[os.path.relpath(p, root)] = sha(open(p, "rb").read()) if os.path.isfile(p) else "not a file"
    return out


def snapshot(root, skip):
    """Everything under root but the folder skip: path -> (size, mtime)."""
    out = {}
    for dirpath, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if os.path.join(dirpath, d) != skip]
        for f in files + dirs:
            p = os.path.join(dirpath, f)
            if p == skip:
                continue
            st = os.lstat(p)
            out[os.path.relpath(p, root)] = (st.st_size, st.st_mtime_ns, stat.S_IFMT(st.st_mode))
    return out


# ---------------------------------------------------------------------------------------------
# Producers and damage.
def pyzip(path, entries, comment=b""):
    """entries: (name, data, method). Python flags non-ASCII names as UTF-8."""
    with zipfile.ZipFile(path, "w") as z:
        for name, data, method in entries:
            zi = zipfile.ZipInfo(name, DATE)
            zi.compress_type = method
            zi.external_attr = 0o644 << 16
            z.writestr(zi, data)
        if comment:
            z.comment = comment
    return path


def infozip(path, files, args=(), cwd_name="src"):
    """Info-ZIP zip over files written to disk (relative path -> bytes), named one by one so no
    folder entries are added."""
    src = os.path.join(os.path.dirname(path), cwd_name)
    for rel, data in files.items():
        os.makedirs(os.path.dirname(os.path.join(src, rel)) or src, exist_ok=True)
        open(os.path.join(src, rel), "wb").write(data)
    p = subprocess.run(["zip", "-q", *args, path, *files], cwd=src, capture_output=True)
    if p.returncode != 0:
        raise RuntimeError(f"zip {' '.join(args)}: exit {p.returncode}: {p.stderr.decode()}")
    return path


def eocd_at(data):
    """Offset of the end record of an archive without a comment."""
    at = len(data) - 22
    if data[at:at + 4] != b"PK\x05\x06":
        raise RuntimeError("no end record at the end of the fixture")
    return at


def real_name(info):
    """The entry name as UTF-8 text: unflagged names are Info-ZIP's UTF-8 bytes."""
    if info.flag_bits & 0x800:
        return info.filename
    return info.filename.encode("cp437").decode("utf-8")


def loose_names(path):
    """Names kelvane reads through a code page (no UTF-8 flag, not ASCII): how those are decoded
    is not this test's business, so such files are matched by content."""
    with zipfile.ZipFile(path) as z:
        return {real_name(i) for i in z.infolist()
                if not i.flag_bits & 0x800 and not ascii_only(real_name(i))}


def local_spans(data, path):
    """name -> (header start, header end, data end) from the directory of the intact archive."""
    spans = {}
    with zipfile.ZipFile(path) as z:
        for i in z.infolist():
            o = i.header_offset
            n, m = struct.unpack_from("<HH", data, o + 26)
            end = o + 30 + n + m + i.compress_size + (16 if i.flag_bits & 8 else 0)
            spans[real_name(i)] = (o, o + 30 + n + m, end)
    return spans


def cut_classes(path, keep):
    """Entries of path once cut to keep bytes: whole, cut (header complete, data not), gone."""
    data = open(path, "rb").read()
    whole, cut, gone = set(), set(), set()
    for name, (start, hdr_end, end) in local_spans(data, path).items():
        (whole if end <= keep else cut if hdr_end <= keep else gone).add(name)
    return whole, cut, gone


def patch_method(path, name, method):
    """The method field of one entry, in its local and central header."""
    data = bytearray(open(path, "rb").read())
    with zipfile.ZipFile(path) as z:
        info = next(i for i in z.infolist() if real_name(i) == name)
        struct.pack_into("<H", data, info.header_offset + 8, method)
        cd = struct.unpack_from("<L", data, eocd_at(data) + 16)[0]
        while data[cd:cd + 4] == b"PK\x01\x02":
            n, m, k = struct.unpack_from("<HHH", data, cd + 28)
            if struct.unpack_from("<L", data, cd + 42)[0] == info.header_offset:
                struct.pack_into("<H", data, cd + 10, method)
            cd += 46 + n + m + k
    open(path, "wb").write(data)


def flip_data_byte(path, name):
    data = bytearray(open(path, "rb").read())
    start, hdr_end, end = local_spans(bytes(data), path)[name]
    data[(hdr_end + end) // 2] ^= 0x5A
    open(path, "wb").write(data)


def contents(entries):
    return {name: sha(data) for name, data, _ in entries if not name.endswith("/")}


# ---------------------------------------------------------------------------------------------
# 7-Zip's view of an archive: the names it lists and the tree it extracts.
def seven_names(path):
    p = subprocess.run(["7zz", "l", "-slt", path], capture_output=True)
    out = p.stdout.decode("utf-8", "replace")
    out = out.split("\n----------\n", 1)[1] if "\n----------\n" in out else ""
    names = []
    for block in out.split("\n\n"):
        kv = dict(l.split(" = ", 1) for l in block.splitlines() if " = " in l)
        if "Path" in kv:
            names.append(kv["Path"] + ("/" if kv.get("Folder") == "+" else ""))
    return names


def seven_tree(path, where):
    subprocess.run(["7zz", "x", "-y", "-o" + where, path], capture_output=True)
    return tree(where)


# ---------------------------------------------------------------------------------------------
# Fixtures: each returns what the row's checks need.
#   runner: the command before the action's options; files: the files extraction must leave
#   (relative path -> sha256; {} when nothing may be written); loose: names of files that are
#   matched by content only; listed: (names -l must list, names it may list); named: action ->
#   [(entry name, pattern)] that one stderr line must hold together; seven: compare with 7-Zip.
def kel(path):
    return [KELVANE, "-a", path]


def make_70000(case):
    path = os.path.join(case, "setenta-mil-ñ.zip")
    entries = []
    for i in range(70000):
        stem = f"ñandú-{i:05d}.txt" if i % 3 == 0 else f"file-{i:05d}.txt"
        entries.append((f"lote-{i // 5000:02d}/{stem}", f"entrada {i}\n".encode(),
                        zipfile.ZIP_DEFLATED if i % 2 else zipfile.ZIP_STORED))
    pyzip(path, entries)
    data = open(path, "rb").read()
    z64 = data.rfind(b"PK\x06\x06")
    if z64 < 0 or data[-22:-18] != b"PK\x05\x06":
        raise RuntimeError("zipfile wrote no Zip64 end record for 70 000 entries")
    total, cd_size, cd_off = struct.unpack_from("<QQQ", data, z64 + 32)
    if total != 70000 or cd_off + cd_size != z64:
        raise RuntimeError(f"unexpected Zip64 end record: {total} entries")
    # The classic end record alone, its 16-bit count wrapped.
    end = struct.pack("<4s4H2LH", b"PK\x05\x06", 0, 0, 70000 & 0xFFFF, 70000 & 0xFFFF,
                      cd_size, cd_off, 0)
    open(path, "wb").write(data[:z64] + end)
    names = {n for n, _, _ in entries}
    return dict(runner=kel(path), files=contents(entries), listed=(names, names), seven=path,
                timeout=240)


def make_count_low(case):
    path = os.path.join(case, "cuenta-baja.zip")
    entries = [("uno.txt", b"uno\n" * 50, zipfile.ZIP_DEFLATED),
               ("dos-ñandú.txt", "dos ñandúes\n".encode() * 40, zipfile.ZIP_STORED),
               ("carpeta/日本.bin", rng.randbytes(3000), zipfile.ZIP_DEFLATED)]
    pyzip(path, entries)
    data = bytearray(open(path, "rb").read())
    struct.pack_into("<HH", data, eocd_at(data) + 8, 1, 1)
    open(path, "wb").write(data)
    names = {n for n, _, _ in entries}
    return dict(runner=kel(path), files=contents(entries), listed=(names, names))


def make_fake_end(case):
    path = os.path.join(case, "comentario-falso.zip")
    entries = [("léeme.txt", "hola\n".encode() * 30, zipfile.ZIP_DEFLATED),
               ("datos/ünï.bin", rng.randbytes(2000), zipfile.ZIP_STORED),
               ("plain.txt", b"plain text\n" * 100, zipfile.ZIP_DEFLATED)]
    pyzip(path, entries, comment=b"PK\x05\x06" + bytes(18))
    names = {n for n, _, _ in entries}
    return dict(runner=kel(path), files=contents(entries), listed=(names, names), seven=path)


def make_cut(case, keep_less, producer):
    """producer(path) -> entries; the archive is then cut keep_less bytes short."""
    path = os.path.join(case, "intacto.zip")
    entries = producer(path)
    data = open(path, "rb").read()
    keep = len(data) - keep_less
    whole, cut, gone = cut_classes(path, keep)
    if not whole or (keep_less > 1000 and not cut):
        raise RuntimeError(f"cut at {keep}: whole {sorted(whole)}, cut {sorted(cut)}")
    short_path = os.path.join(case, "cortado-ñ.zip")
    open(short_path, "wb").write(data[:keep])
    files = {n: d for n, d in contents(entries).items() if n in whole}
    loose = loose_names(path) & whole
    return dict(runner=kel(short_path), files=files, loose=loose,
                listed=(whole - loose, whole | cut), loose_listed=len(loose),
                named={a: [(n, r"") for n in sorted(cut)] for a in ("t", "x")})


def make_cut_100(case):
    def produce(path):
        files = {"leeme.txt": b"primer archivo\n" * 80, "datos/ñandú.bin": rng.randbytes(4000),
                 "datos/plain.txt": b"deflates well\n" * 300, "日本/テキスト.txt": "日本語\n".encode() * 90,
                 "zeta.bin": rng.randbytes(1500)}
        infozip(path, files)
        return [(n, d, None) for n, d in files.items()]
    return make_cut(case, 100, produce)


def make_cut_2000(case):
    def produce(path):
        entries = [("leeme.txt", b"a line of text\n" * 250, zipfile.ZIP_DEFLATED),
                   ("datos-ñ.bin", rng.randbytes(4000), zipfile.ZIP_STORED),
                   ("carpeta/ünïcode.bin", rng.randbytes(2500), zipfile.ZIP_DEFLATED),
                   ("日本/データ.bin", rng.randbytes(3500), zipfile.ZIP_STORED),
                   ("plain.txt", rng.randbytes(2000), zipfile.ZIP_DEFLATED),
                   ("cortado-ñandú.bin", rng.randbytes(3000), zipfile.ZIP_STORED),
                   ("último.bin", rng.randbytes(600), zipfile.ZIP_STORED)]
        pyzip(path, entries)
        return entries
    return make_cut(case, 2000, produce)


def b_entries():
    return [("b-segundo.txt", b"from the second archive\n" * 40, zipfile.ZIP_DEFLATED),
            ("b/ñandú.txt", "ñandú\n".encode() * 70, zipfile.ZIP_STORED),
            ("b/日本.bin", rng.randbytes(2500), zipfile.ZIP_DEFLATED)]


def make_concat(case):
    a = infozip(os.path.join(case, "a.zip"), {"a-primero.txt": b"first archive\n" * 30,
                                              "a-ñ.txt": "primero ñ\n".encode() * 10})
    entries = b_entries()
    b = pyzip(os.path.join(case, "b.zip"), entries)
    path = os.path.join(case, "juntos-ñ.zip")
    open(path, "wb").write(open(a, "rb").read() + open(b, "rb").read())
    names = {n for n, _, _ in entries}
    # 7-Zip opens the first archive of the joined file (a's entries, "data after the end of
    # archive"); its view of b is that of the last part it splits the file into.
    if sorted(seven_names(path)) != sorted(seven_names(a)):
        line("note", f"6a: 7-Zip's default view of the joined file is no longer a's entries: "
                     f"{seven_names(path)[:3]}")
    split = os.path.join(case, "partes")
    subprocess.run(["7zz", "x", "-t#", "-o" + split, path], capture_output=True)
    parts = sorted(os.listdir(split) if os.path.isdir(split) else [],
                   key=lambda f: int(f.split(".")[0]) if f.split(".")[0].isdigit() else -1)
    if len(parts) != 2:
        raise RuntimeError(f"7-Zip split the joined file into {parts}")
    return dict(runner=kel(path), files=contents(entries), listed=(names, names),
                seven=os.path.join(split, parts[-1]))


def make_pk_junk(case):
    entries = b_entries()
    b = pyzip(os.path.join(case, "b.zip"), entries)
    path = os.path.join(case, "basura-pk.zip")
    open(path, "wb").write(b"PK\x03\x04" + rng.randbytes(296) + open(b, "rb").read())
    names = {n for n, _, _ in entries}
    return dict(runner=kel(path), files=contents(entries), listed=(names, names))


def make_same_header(case):
    """One deflated entry of zeros, its central record repeated 200 times."""
    path = os.path.join(case, "bomba-ñ.zip")
    name = "bomba-ñandú.bin"
    with zipfile.ZipFile(path, "w") as z:
        zi = zipfile.ZipInfo(name, DATE)
        zi.compress_type = zipfile.ZIP_DEFLATED
        with z.open(zi, "w") as f:
            chunk = bytes(1 << 20)
            for _ in range(270):
                f.write(chunk)
    data = open(path, "rb").read()
    end = eocd_at(data)
    cd_size, cd_off = struct.unpack_from("<LL", data, end + 12)
    record = data[cd_off:cd_off + cd_size]
    out = data[:cd_off] + record * 200 + struct.pack("<4s4H2LH", b"PK\x05\x06", 0, 0, 200, 200,
                                                       cd_size * 200, cd_off, 0)
    open(path, "wb").write(out)
    return dict(runner=kel(path), files={}, named={a: [(name, r"overlap")] for a in "ltx"},
                timeout=20, fsize=16 << 20, tmpfs=True)


def make_quoted(case, n=50):
    """Stored entries, each one's data running over every later local header to the end of the
    last entry's data."""
    names = [f"citado-{i:02d}-ñ.txt" for i in range(n)]
    time_, date_ = 0x4109, 0x58A6
    tail = b"the innermost payload\n" * 45
    headers = []
    for name in reversed(names):
        crc, size = zlib.crc32(tail), len(tail)
        nb = name.encode()
        h = struct.pack("<4s5H3L2H", b"PK\x03\x04", 10, 0x800, 0, time_, date_, crc, size, size,
                        len(nb), 0) + nb
        headers.insert(0, (nb, crc, size, len(h)))
        tail = h + tail
    cd, off = b"", 0
    for nb, crc, size, hlen in headers:
        cd += struct.pack("<4s6H3L5H2L", b"PK\x01\x02", 0x031E, 10, 0x800, 0, time_, date_, crc,
                          size, size, len(nb), 0, 0, 0, 0, 0o100644 << 16, off) + nb
        off += hlen
    body = tail
    data = body + cd + struct.pack("<4s4H2LH", b"PK\x05\x06", 0, 0, n, n, len(cd), len(body), 0)
    path = os.path.join(case, "solapado-citado.zip")
    open(path, "wb").write(data)
    with zipfile.ZipFile(path) as z:  # a well-formed archive but for the overlap
        if z.testzip() is not None or len(z.namelist()) != n:
            raise RuntimeError("the hand-made archive does not read back")
    return dict(runner=kel(path), files={},
                named={a: [(names, r"overlap")] for a in "ltx"}, timeout=20, fsize=16 << 20,
                tmpfs=True)


STUB_SIZE = os.path.getsize(KELVANE)


def small_sfx(case):
    entries = [("instalar/léeme.txt", "léeme\n".encode() * 40, zipfile.ZIP_DEFLATED),
               ("instalar/日本.bin", rng.randbytes(3000), zipfile.ZIP_STORED),
               ("plain.txt", b"plain\n" * 200, zipfile.ZIP_DEFLATED)]
    z = pyzip(os.path.join(case, "pequeño.zip"), entries)
    sfx = os.path.join(case, "instalar-ñ.fxc")
    p = subprocess.run([VOSTREL, z, sfx, "--stub", KELVANE], capture_output=True)
    if p.returncode != 0:
        raise RuntimeError(f"vostrel: exit {p.returncode}: {p.stderr.decode()}")
    os.chmod(sfx, 0o755)
    return sfx, entries


def make_sfx_whole(case):
    sfx, entries = small_sfx(case)
    names = {n for n, _, _ in entries}
    return dict(runner=[sfx], files=contents(entries), listed=(names, names))


def make_bare_stub(case):
    path = os.path.join(case, "setup.fxc")
    shutil.copy(KELVANE, path)
    os.chmod(path, 0o755)
    return dict(runner=[path], files={})


def make_sfx_cut(case, where):
    sfx, _ = small_sfx(case)
    data = open(sfx, "rb").read()
    keep = STUB_SIZE if where == "stub" else STUB_SIZE + (len(data) - STUB_SIZE) // 2
    path = os.path.join(case, f"cortado-{where}-ñ.fxc")
    open(path, "wb").write(data[:keep])
    os.chmod(path, 0o755)
    os.remove(sfx)
    return dict(runner=[path], files={})


def make_passwords(case):
    path = os.path.join(case, "cifrado.zip")
    infozip(path, {"secreto-ñandú.txt": "secreto\n".encode() * 30, "clave.bin": rng.randbytes(900)},
            ["-P", "secret"])
    plain = {"abierto.txt": b"anyone may read this\n" * 20}
    infozip(path, plain)
    with zipfile.ZipFile(path) as z:
        enc = sum(1 for i in z.infolist() if i.flag_bits & 1)
    if enc != 2:
        raise RuntimeError(f"{enc} encrypted entries, 2 expected")

    def ok_lines(action, rc, out, err):
        if action != "t":
            return []
        oks = [l for l in out.splitlines() if re.match(r"^OK\s", l)]
        if len(oks) != 1 or not oks[0].endswith(" abierto.txt"):
            return [f"OK lines {oks}, expected one for abierto.txt only"]
        return []
    return dict(runner=kel(path), files={n: sha(d) for n, d in plain.items()},
                listed=({"abierto.txt", "clave.bin"}, {"abierto.txt", "clave.bin"}),
                loose_listed=1, extra=ok_lines)


def small_archive(case):
    entries = [("a.txt", b"a\n" * 100, zipfile.ZIP_DEFLATED),
               ("carpeta/ñandú.txt", "ñ\n".encode() * 100, zipfile.ZIP_STORED)]
    return pyzip(os.path.join(case, "pequeño.zip"), entries)


def one_error_line(action, rc, out, err):
    lines = [l for l in err.splitlines() if l.strip()]
    return [] if len(lines) == 1 else [f"{len(lines)} lines on stderr, expected 1"]


def make_dest_is_file(case):
    path = small_archive(case)
    dest = os.path.join(case, "no-carpeta-ñ.txt")
    open(dest, "wb").write(b"a regular file, must stay as it is\n")
    return dict(runner=kel(path), dest=dest, files=None, extra=one_error_line)


def mount_ro(case, sub):
    mnt = os.path.join(WORK, "mnt-ro-" + os.path.basename(case))
    os.makedirs(mnt)
    p = subprocess.run(["mount", "-t", "tmpfs", "-o", "ro", "tmpfs", mnt], capture_output=True)
    if p.returncode != 0:
        return None, short(p.stderr.decode())
    return (os.path.join(mnt, sub) if sub else mnt), None


def make_dest_ro(case, sub):
    path = small_archive(case)
    dest, why = mount_ro(case, sub)
    if dest is None:
        return dict(skip=f"read-only mount failed: {why}")
    return dict(runner=kel(path), dest=dest, files=None, extra=one_error_line)


def make_fifo(case):
    path = os.path.join(case, "tubería-ñ")
    os.mkfifo(path)
    return dict(runner=kel(path), files={}, timeout=5)


def make_dev_zero(case):
    return dict(runner=kel("/dev/zero"), files={}, timeout=5, fsize=16 << 20)


BZ_NAME, CRC_NAME = "carpeta/sub/comprimido-bz2.txt", "carpeta/sub/roto.txt"


def make_bzip2_infozip(case):
    path = os.path.join(case, "bzip2.zip")
    bz = {BZ_NAME: b"bzip2 compresses this line\n" * 200}
    infozip(path, bz, ["-Z", "bzip2"], cwd_name="src-bz")
    others = {"leeme.txt": b"read me\n" * 100, "datos/ñandú.bin": rng.randbytes(1500)}
    infozip(path, others)
    with zipfile.ZipFile(path) as z:
        method = z.getinfo(BZ_NAME).compress_type
    if method != 12:
        line("note", f"zip -Z bzip2 wrote method {method}, not bzip2")
    files = dict(bz, **others)
    names = set(files)
    return dict(runner=kel(path), files={n: sha(d) for n, d in files.items()},
                listed=(names, names), seven=path)


def make_unknown_method(case):
    # Every stub decodes the methods the producers here write, so a stored entry is marked as
    # WavPack (97) in both headers.
    path = os.path.join(case, "wavpack.zip")
    pp = {BZ_NAME: b"marked as WavPack\n" * 200}
    infozip(path, pp, ["-0"], cwd_name="src-pp")
    others = {"leeme.txt": b"read me\n" * 100, "datos/ñandú.bin": rng.randbytes(1500)}
    infozip(path, others)
    patch_method(path, BZ_NAME, 97)
    names = set(pp) | set(others)
    return dict(runner=kel(path), files={n: sha(d) for n, d in others.items()},
                loose=loose_names(path), listed=(names - loose_names(path), names),
                loose_listed=len(loose_names(path)),
                named={a: [(BZ_NAME, r"method 97 \(WavPack\) is not supported by this stub")] for a in "tx"})


def make_crc_infozip(case):
    path = os.path.join(case, "crc.zip")
    files = {CRC_NAME: b"stored, and one byte will change\n" * 60, "leeme.txt": b"read me\n" * 100,
             "datos/ñandú.bin": rng.randbytes(1500)}
    infozip(path, files, ["-0"])
    flip_data_byte(path, CRC_NAME)
    names = set(files)
    loose = loose_names(path)
    return dict(runner=kel(path), files={n: sha(d) for n, d in files.items() if n != CRC_NAME},
                loose=loose, listed=(names - loose, names), loose_listed=len(loose),
                named={a: [(CRC_NAME, r"CRC mismatch")] for a in "tx"})


def make_bzip2_crc_python(case):
    path = os.path.join(case, "métodos-ñ.zip")
    bz, bad = "carpeta/ñ/comprimido-ñandú.txt", "carpeta/ñ/roto-日本.txt"
    entries = [(bz, "bzip2 ñandú\n".encode() * 200, zipfile.ZIP_BZIP2),
               (bad, "stored, one byte will change\n".encode() * 60, zipfile.ZIP_STORED),
               ("carpeta/ñ/bien-ü.txt", "bien\n".encode() * 90, zipfile.ZIP_DEFLATED),
               ("plain.txt", b"plain\n" * 90, zipfile.ZIP_STORED)]
    pyzip(path, entries)
    flip_data_byte(path, bad)
    names = {n for n, _, _ in entries}
    return dict(runner=kel(path), files={n: d for n, d in contents(entries).items() if n != bad},
                listed=(names, names),
                named={a: [(bad, r"CRC mismatch")] for a in "tx"})


# ---------------------------------------------------------------------------------------------
# The table. rc: exit codes of -l, -t and extraction (None: not run). err: patterns standard
# error must match, per action ("*": every action run). never: patterns stdout and stderr must
# not match.
RECOVERED = [r"damaged|missing", r"recovered"]
INVALID = [r"Invalid archive file"]
ROWS = [
    dict(row="1 70 000 entries, classic end record only (count 4464)", make=make_70000,
         rc=(0, 0, 0)),
    dict(row="2 end record counts 1, directory holds 3", make=make_count_low, rc=(5, 5, 5),
         err={"*": RECOVERED + [r"\b1\b[^\n]*\b3\b"]}),
    dict(row="3 fake end record in the comment", make=make_fake_end, rc=(0, 0, 0)),
    dict(row="4 cut 100 bytes short (Info-ZIP, end record gone)", make=make_cut_100,
         rc=(5, 5, 5), err={"*": RECOVERED}, never=[r"No errors detected"]),
    dict(row="5 cut 2 000 bytes short (zipfile, data lost)", make=make_cut_2000, rc=(5, 5, 5),
         err={"*": RECOVERED}, never=[r"No errors detected"]),
    dict(row="6a cat a.zip b.zip (b's offsets from b's start)", make=make_concat, rc=(0, 0, 0)),
    dict(row="6b 300 bytes of PK\\3\\4 junk before the archive", make=make_pk_junk, rc=(0, 0, 0)),
    dict(row="7a 200 central records on one local header", make=make_same_header, rc=(2, 2, 2),
         err={"*": [r"overlap"]}),
    dict(row="7b quoted overlap, 50 stored entries", make=make_quoted, rc=(2, 2, 2),
         err={"*": [r"overlap"]}),
    dict(row="8 control: whole self-extracting file", make=make_sfx_whole, rc=(0, 0, 0)),
    dict(row="8a bare stub setup.fxc", make=make_bare_stub, rc=(2, 2, 2), err={"*": INVALID}),
    dict(row="8b self-extracting file cut after its stub",
         make=lambda c: make_sfx_cut(c, "stub"), rc=(2, 2, 2), err={"*": INVALID}),
    dict(row="8c self-extracting file cut inside its archive",
         make=lambda c: make_sfx_cut(c, "mitad"), rc=(2, 2, 2), err={"*": INVALID}),
    dict(row="9 two ZipCrypto entries and a plain one, no password", make=make_passwords,
         rc=(0, 1, 1), err={"t": [r"password"], "x": [r"password"]}),
    dict(row="10a -d names a regular file", make=make_dest_is_file, rc=(None, None, 4)),
    dict(row="10b -d a read-only mount", make=lambda c: make_dest_ro(c, ""), rc=(None, None, 4),
         err={"x": [r"Read-only file system"]}),
    dict(row="10c -d a new folder in a read-only mount (nuevo-ñ)",
         make=lambda c: make_dest_ro(c, "nuevo-ñ"), rc=(None, None, 4),
         err={"x": [r"Read-only file system"]}),
    dict(row="11a -a a FIFO", make=make_fifo, rc=(2, 2, 2), err={"*": [r"not a regular file"]}),
    dict(row="11b -a /dev/zero", make=make_dev_zero, rc=(2, 2, 2),
         err={"*": [r"not a regular file"]}),
    dict(row="12a an entry of a method no stub decodes (WavPack)", make=make_unknown_method, rc=(0, 1, 1)),
    dict(row="12d bzip2 entry (Info-ZIP -Z bzip2) extracts", make=make_bzip2_infozip, rc=(0, 0, 0)),
    dict(row="12b CRC error in a stored entry (Info-ZIP -0)", make=make_crc_infozip,
         rc=(0, 1, 1)),
    dict(row="12c bzip2 and CRC error, UTF-8 names (zipfile)", make=make_bzip2_crc_python,
         rc=(0, 1, 1)),
]


def listed_names(out):
    names = []
    for l in out.splitlines():
        m = re.match(r"^\s*(\d+)  \S+ \S+  (.*)$", l)
        if m:
            names.append(m.group(2))
    return names


def compare_files(got, want, loose):
    """got: the destination's tree; want: path -> sha256; loose: names matched by content."""
    problems = []
    files = {p: d for p, d in got.items() if d is not None}
    for name, digest in sorted(want.items()):
        if name in loose:
            continue
        if name not in files:
            problems.append(f"missing {name}")
        elif files.pop(name) != digest:
            problems.append(f"wrong bytes in {name}")
    rest = sorted(files.items())
    if loose:
        want_loose = sorted(want[n] for n in loose)
        if sorted(d for _, d in rest) != want_loose or not all(not ascii_only(p) for p, _ in rest):
            problems.append(f"files by content: expected {len(want_loose)} non-ASCII, got "
                            f"{[p for p, _ in rest][:5]}")
    elif rest:
        problems.append(f"files that must not be there: {[p for p, _ in rest][:5]}")
    return problems


def check_action(r, fx, case, action, seven):
    opts = {"l": ["-l"], "t": ["-t"], "x": None}[action]
    dest = fx.get("dest") or os.path.join(fx.get("tmpfs_dir") or case, "destino-ñ")
    if opts is None:
        opts = ["-d", dest]
    cwd = os.path.join(case, "cwd")
    os.makedirs(cwd, exist_ok=True)
    # An existing -d target is part of what must stay as it was.
    skip = dest if dest.startswith(case + os.sep) and not fx.get("dest") else None
    before = snapshot(case, skip)
    rc, out, err = run(fx["runner"] + opts, cwd=cwd, timeout=fx.get("timeout", 120),
                       fsize=fx.get("fsize"))
    after = snapshot(case, skip)
    want_rc = r["rc"]["ltx".index(action)]
    p = []
    if rc != want_rc:
        p.append(f"exit {rc}, expected {want_rc}")
    errs = r.get("err", {})
    for pat in errs.get("*", []) + errs.get(action, []):
        if not re.search(pat, err, re.I):
            p.append(f"stderr lacks /{pat}/")
    for pat in r.get("never", []):
        if re.search(pat, out + err, re.I):
            p.append(f"says /{pat}/")
    if "\\" in err:
        p.append("a backslash in a message")
    for names, pat in fx.get("named", {}).get(action, []):
        names = [names] if isinstance(names, str) else names
        if not any(n in l and re.search(pat, l, re.I) for l in err.splitlines() for n in names):
            p.append(f"no stderr line names {names[0] if len(names) == 1 else 'an entry'}"
                     + (f" with /{pat}/" if pat else ""))
    if action == "t":  # an entry reported as failed is not also reported as OK
        oks = [l for l in out.splitlines() if re.match(r"^OK\s", l)]
        for names, _ in fx.get("named", {}).get("t", []):
            for n in [names] if isinstance(names, str) else names:
                if any(l.endswith(" " + n) for l in oks):
                    p.append(f"an OK line for {n}")
    if before != after:
        changed = sorted(set(before.items()) ^ set(after.items()))
        p.append(f"written outside the destination: {[c[0] for c in changed][:4]}")
    if action in "lt" and fx.get("dest") is None and os.path.lexists(dest):
        p.append(f"-{action} created the destination")
    if action == "l" and fx.get("listed") is not None:
        must, may = fx["listed"]
        got = listed_names(out)
        extra = [n for n in got if n not in may and (ascii_only(n) or not fx.get("loose_listed"))]
        if not must <= set(got) or extra or len(got) != len(set(got)):
            p.append(f"listed {len(got)} names: missing {sorted(must - set(got))[:3]}, "
                     f"not expected {extra[:3]}")
        if fx.get("loose_listed") and len([n for n in got if not ascii_only(n)]) < fx["loose_listed"]:
            p.append("non-ASCII entries missing from the list")
        if seven is not None and sorted(got) != sorted(seven[0]):
            p.append(f"names differ from 7-Zip's: {sorted(set(got) ^ set(seven[0]))[:3]}")
    if action == "x" and fx.get("files") is not None:
        got = tree(dest)
        if not fx["files"]:
            if got:
                p.append(f"the destination holds {sorted(got)[:4]}")
        else:
            p += compare_files(got, fx["files"], fx.get("loose", set()))
            if seven is not None and got != seven[1]:
                diff = sorted(set(got) ^ set(seven[1])) or sorted(k for k in got if got[k] != seven[1][k])
                p.append(f"tree differs from 7-Zip's: {diff[:3]}")
    if fx.get("extra"):
        p += fx["extra"](action, rc, out, err)
    what = f"{r['row']}: {'-l' if action == 'l' else '-t' if action == 't' else 'extract'}"
    if p:
        line("FAIL", f"{what}: {'; '.join(p)} [stderr: {short(err, 240)}]")
    else:
        line("ok", what + (f" [stderr: {short(err, 160)}]" if err.strip() else ""))
    if os.path.isdir(dest) and dest.startswith(case + os.sep):
        shutil.rmtree(dest)
    elif fx.get("tmpfs_dir") and os.path.isdir(dest):
        shutil.rmtree(dest)


for i, r in enumerate(ROWS):
    case = os.path.join(WORK, f"row{i:02d}")
    os.makedirs(case)
    try:
        fx = r["make"](case)
    except Exception as e:
        line("FAIL", f"{r['row']}: fixture not made: {type(e).__name__}: {e}")
        continue
    if fx.get("skip"):
        line("note", f"{r['row']}: skipped: {fx['skip']}")
        continue
    if fx.get("tmpfs"):
        # A build that does not refuse the overlap writes hundreds of MB per entry: it fills a
        # small tmpfs instead of the disk.
        mnt = os.path.join(WORK, f"mnt-small-{i:02d}")
        os.makedirs(mnt)
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=48m", "tmpfs", mnt],
                          capture_output=True).returncode == 0:
            fx["tmpfs_dir"] = mnt
        else:
            line("note", f"{r['row']}: no tmpfs for the destination; a file size limit only")
    seven = None
    if fx.get("seven"):
        seven = (seven_names(fx["seven"]), seven_tree(fx["seven"], os.path.join(WORK, f"7z{i:02d}")))
        files7 = {p: d for p, d in seven[1].items() if d is not None}
        if files7 != fx["files"]:
            line("note", f"{r['row']}: 7-Zip's tree is not the archive's content: "
                         f"{sorted(set(files7.items()) ^ set(fx['files'].items()))[:3]}")
        shutil.rmtree(os.path.join(WORK, f"7z{i:02d}"), ignore_errors=True)
    for action, want in zip("ltx", r["rc"]):
        if want is not None:
            check_action(r, fx, case, action, seven)
    if fx.get("tmpfs_dir"):
        subprocess.run(["umount", fx["tmpfs_dir"]])
    if r["make"] is make_70000:  # 140 000 small files: free them for the rows after
        shutil.rmtree(case)

print(f"{len(ROWS)} rows, {failures} failed checks, {time.time() - started:.0f} s", flush=True)
sys.exit(1 if failures else 0)
PY
rc=$?
exit $rc
