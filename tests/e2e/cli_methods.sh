#!/usr/bin/env bash
# Compression methods from real producers, one table row per archive: 7-Zip (-mm=BZip2, LZMA,
# Deflate64, PPMd at a few orders and model sizes), Info-ZIP (-Z bzip2), Python's zipfile
# (bzip2, LZMA) and entries written here with the xz and zstd programs' own output (methods 95
# and 93; no producer on this system writes those into a ZIP). Each archive holds text, random
# bytes and non-ASCII names; the Deflate64 and PPMd rows also a one-byte file and a 3 MiB one
# of noise repeated 50 KiB apart, which only Deflate64's 64 KiB window reaches back to.
#   - A method the stubs decode must extract on Linux (x86-64 and arm64) and under Wine to the
#     bytes 7-Zip extracts (for xz and zstd, which this 7-Zip does not read inside a ZIP: the
#     bytes given to the compressor), with exit code 0.
#   - A method they do not decode must be refused by number and name, exit code 1, the other
#     entries extracted.
#   - The same archive with one byte changed in the middle of the text entry's compressed data
#     must fail that entry (exit 1, a message naming the entry and the cause) and keep the old
#     file of that name as it was.
# bsdtar cannot be a producer here: its ZIP writer makes only stored and deflated entries.
# The arm64 console stub runs the same table under qemu-user where it is built.
# Usage: cli_methods.sh BIN_DIR SOURCE_DIR. Exit 77: a tool is missing.
set -u
source "$2/tests/e2e/cli_preamble.sh" "$1" "$2" python3 zip 7zz xz zstd
exec python3 - <<'PY'
import binascii, concurrent.futures, os, random, re, shutil, struct, subprocess, sys, zipfile
from e2e_files import files_under, winpath

BIN, WORK, WINE = os.environ["BIN"], os.environ["WORK"], os.environ["WINE"] == "1"
KELVANE, KELVANE_EXE = os.path.join(BIN, "kelvane"), os.path.join(BIN, "kelvane.exe")
# The arm64 console stub, under qemu-user, where both are there.
KELVANE_ARM64, QEMU = os.path.join(BIN, "kelvane-console-arm64"), shutil.which("qemu-aarch64-static")
ARM64 = bool(QEMU) and os.path.exists(KELVANE_ARM64)
rng = random.Random(20)

TEXT_NAME, BIN_NAME = "datos/ñandú-texto.txt", "日本/バイナリ.bin"
FILES = {
    TEXT_NAME: "".join(f"línea {i}: el texto que se comprime bien, {i * 7919 % 1000}\n"
                       for i in range(12000)).encode(),
    BIN_NAME: rng.randbytes(60000),
    "plain.txt": b"plain text\n" * 500,
}
far_a, far_b = rng.randbytes(20000), rng.randbytes(30000)
MORE_FILES = {
    **FILES,
    "uno/ø.txt": b"x",
    "grande/lejano-ü.bin": ((far_a + far_b) * 64)[:3 << 20],
}
SRC_DIR = os.path.join(WORK, "src")
for name, data in MORE_FILES.items():
    os.makedirs(os.path.dirname(os.path.join(SRC_DIR, name)), exist_ok=True)
    with open(os.path.join(SRC_DIR, name), "wb") as f:
        f.write(data)

def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, **kw)

def seven(path, flag, files=FILES):
    return run(["7zz", "a", "-tzip", flag, path] + list(files), cwd=SRC_DIR)

def infozip(path, flags):
    return run(["zip", "-q", "-r"] + flags + [path] + list(FILES), cwd=SRC_DIR)

def pyzip(path, method):
    with zipfile.ZipFile(path, "w", method) as z:
        for name, data in FILES.items():
            z.writestr(name, data)

def raw_zip(path, method, compress):
    """A ZIP whose entries hold compress(data) under method, written field by field."""
    out, central = bytearray(), bytearray()
    for name, data in FILES.items():
        packed, n, crc = compress(data), name.encode(), binascii.crc32(data)
        at = len(out)
        out += struct.pack("<4sHHHHHLLLHH", b"PK\x03\x04", 63, 0x800, method, 0, 0x5021, crc,
                           len(packed), len(data), len(n), 0) + n + packed
        central += struct.pack("<4sHHHHHHLLLHHHHHLL", b"PK\x01\x02", 63, 63, 0x800, method, 0,
                               0x5021, crc, len(packed), len(data), len(n), 0, 0, 0, 0, 0o644 << 16,
                               at) + n
    end = struct.pack("<4sHHHHLLH", b"PK\x05\x06", 0, 0, len(FILES), len(FILES), len(central),
                      len(out), 0)
    with open(path, "wb") as f:
        f.write(out + central + end)

def tool_output(cmd):
    return lambda data: subprocess.run(cmd, input=data, capture_output=True, check=True).stdout

# The rows whose archives hold more than FILES.
ROW_FILES = {"7-Zip Deflate64": MORE_FILES, "7-Zip PPMd:o=4:mem=1m": MORE_FILES}
# row, maker(path) -> process or None, method the text entry must carry, decoded by the stubs
ROWS = [
    ("7-Zip BZip2", lambda p: seven(p, "-mm=BZip2"), 12, True),
    ("7-Zip LZMA", lambda p: seven(p, "-mm=LZMA"), 14, True),
    ("Info-ZIP -Z bzip2", lambda p: infozip(p, ["-Z", "bzip2"]), 12, True),
    ("Python ZIP_BZIP2", lambda p: pyzip(p, zipfile.ZIP_BZIP2), 12, True),
    ("Python ZIP_LZMA", lambda p: pyzip(p, zipfile.ZIP_LZMA), 14, True),
    ("xz program, method 95", lambda p: raw_zip(p, 95, tool_output(["xz", "-c", "-6"])), 95, True),
    ("zstd program, method 93", lambda p: raw_zip(p, 93, tool_output(["zstd", "-c", "-q", "-19"])), 93, True),
    ("7-Zip Deflate64", lambda p: seven(p, "-mm=Deflate64", ROW_FILES["7-Zip Deflate64"]), 9, True),
    ("7-Zip PPMd", lambda p: seven(p, "-mm=PPMd"), 98, True),
    ("7-Zip PPMd:o=4:mem=1m", lambda p: seven(p, "-mm=PPMd:o=4:mem=1m", ROW_FILES["7-Zip PPMd:o=4:mem=1m"]), 98, True),
    ("7-Zip PPMd:o=16:mem=192m", lambda p: seven(p, "-mm=PPMd:o=16:mem=192m"), 98, True),
]
NAMES = {9: "Deflate64", 98: "PPMd"}

def kelvane(platform, archive, dest, extra=()):
    if platform == "linux":
        cmd = [KELVANE, "-a", archive, "-d", dest, *extra, "-q"]
    elif platform == "arm64":
        cmd = [QEMU, KELVANE_ARM64, "-a", archive, "-d", dest, *extra, "-q"]
    else:
        cmd = ["wine", KELVANE_EXE, "-a", winpath(archive), "-d", winpath(dest), *extra, "-q"]
    p = run(cmd, stdin=subprocess.DEVNULL, timeout=180)
    return p.returncode, (p.stdout + p.stderr).decode(errors="replace")

def text_info(z):
    # Info-ZIP leaves UTF-8 names unflagged (with a Unicode path block), which zipfile reads as
    # code page 437.
    for i in z.infolist():
        if TEXT_NAME in (i.filename, i.filename.encode("cp437", "replace").decode("utf-8", "replace")):
            return i
    raise KeyError(TEXT_NAME)

def damage(src, dst):
    """dst: src with one byte changed in the middle of the text entry's compressed data."""
    data = bytearray(open(src, "rb").read())
    with zipfile.ZipFile(src) as z:
        info = text_info(z)
    n, m = struct.unpack_from("<HH", data, info.header_offset + 26)
    start = info.header_offset + 30 + n + m
    data[start + info.compress_size // 2] ^= 0x55
    with open(dst, "wb") as f:
        f.write(data)

def check(row, archive, expected, platform):
    """Problems of one archive on one platform: the sound run and the damaged one."""
    label, _, method, decoded = row
    problems = []
    dest = os.path.join(WORK, f"out-{platform}-{abs(hash(label))}")
    rc, text = kelvane(platform, archive, dest)
    got = files_under(dest) if os.path.isdir(dest) else {}
    if decoded:
        if rc != 0:
            problems.append(f"exit {rc}: {text.strip()[:300]}")
        if got != expected:
            problems.append(f"extracted {sorted(got)}, differing from 7-Zip's in "
                            f"{sorted(k for k in set(got) | set(expected) if got.get(k) != expected.get(k))}")
    else:
        # Deflate64 keeps the message of its own native error.
        want = (r"Deflate64 compression method is not supported" if method == 9 else
                rf"method {method} \({NAMES[method]}\) is not supported by this stub")
        if rc != 1 or not any(TEXT_NAME in l.replace("\\", "/") and re.search(want, l)
                              for l in text.splitlines()):
            problems.append(f"not refused by name (exit {rc}): {text.strip()[:300]}")
        # What 7-Zip stored (the random bytes) comes out; the refused entry leaves nothing.
        if TEXT_NAME in got or any(got[k] != expected.get(k) for k in got):
            problems.append(f"left {sorted(got)}")
        return problems
    # The damaged copy: the old file of that name stays, the rest goes on.
    broken = archive + f".{platform}.damaged.zip"
    damage(archive, broken)
    dest2 = dest + "-damaged"
    old = os.path.join(dest2, TEXT_NAME)
    os.makedirs(os.path.dirname(old))
    with open(old, "wb") as f:
        f.write(b"the old file, kept\n")
    rc, text = kelvane(platform, broken, dest2, ["-o"])
    if rc != 1:
        problems.append(f"damaged: exit {rc}, not 1: {text.strip()[:300]}")
    cause = r"data error in \w+ stream|CRC mismatch|size mismatch"
    if not any(TEXT_NAME in l.replace("\\", "/") and re.search(cause, l) for l in text.splitlines()):
        problems.append(f"damaged: no line names {TEXT_NAME} and its cause: {text.strip()[:300]}")
    if open(old, "rb").read() != b"the old file, kept\n":
        problems.append("damaged: the old file was replaced")
    return problems

platforms = ["linux"] + (["arm64"] if ARM64 else []) + (["wine"] if WINE else [])
failures, counted, results = [], 0, []
with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
    for i, row in enumerate(ROWS):
        label, make, method, decoded = row
        archive = os.path.join(WORK, f"m{i}.zip")
        p = make(archive)
        if p is not None and p.returncode != 0 or not os.path.exists(archive):
            failures.append(f"{label}: the producer failed")
            continue
        with zipfile.ZipFile(archive) as z:
            made = text_info(z).compress_type
        if made != method:
            failures.append(f"{label}: the producer wrote method {made}, not {method}")
            continue
        # 7-Zip's extraction is the reference where it reads the method.
        ref = os.path.join(WORK, f"ref{i}")
        made_from = ROW_FILES.get(label, FILES)
        expected = made_from
        if method not in (93, 95):
            r = run(["7zz", "x", "-y", f"-o{ref}", archive])
            expected = files_under(ref)
            if r.returncode != 0 or expected != made_from:
                failures.append(f"{label}: 7-Zip does not extract the producer's archive")
                continue
        counted += 1
        results.append((label, method, {pl: pool.submit(check, row, archive, expected, pl) for pl in platforms}))

print(f"{'archive':26} method  " + "  ".join(platforms))
for label, method, cells in results:
    marks = []
    for pl in platforms:
        problems = cells[pl].result()
        marks.append("ok" if not problems else "FAIL")
        failures += [f"{label}, {pl}: {x}" for x in problems]
    print(f"{label:26} {method:6}  " + "  ".join(f"{m:5}" for m in marks))
if not WINE:
    print("note: the Wine column was skipped (wine or kelvane.exe is missing)")
if not ARM64:
    print("note: the arm64 column was skipped (qemu-user or kelvane-console-arm64 is missing)")
if counted < len(ROWS):
    failures.append(f"only {counted} of {len(ROWS)} archives were made")
for f in failures:
    print("FAIL", f)
sys.exit(1 if failures else 0)
PY
