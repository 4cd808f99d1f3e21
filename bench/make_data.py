#!/usr/bin/env python3
# Generates one benchmark data set into a folder, the same bytes on every run (fixed seed).
#   a  one 512 MiB text-like file      b  20 000 files of 1-16 KiB in 200 folders
#   c  one 512 MiB random file         d  200 000 tiny entries
# Usage: make_data.py SET FOLDER
import os, random, sys
kind, root = sys.argv[1], sys.argv[2]
rnd = random.Random(5)
# Text-like data: words drawn from a vocabulary with random bytes mixed in deflates about 3:1.
words = ["".join(rnd.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rnd.randint(2, 9)))
         for _ in range(4000)]
def block(size):
    parts, n = [], 0
    while n < size:
        w = rnd.choice(words) + (" " if rnd.random() < 0.85 else "\n")
        if rnd.random() < 0.09:
            w += rnd.randbytes(3).hex()
        parts.append(w); n += len(w)
    return "".join(parts).encode()[:size]
if kind in ("a", "c"):
    # 8 MiB of distinct data repeated: deflate's 32 KiB window never sees the repetition.
    piece = block(8 << 20) if kind == "a" else rnd.randbytes(8 << 20)
    with open(os.path.join(root, "big.bin"), "wb") as f:
        for _ in range(64):
            f.write(piece)
elif kind == "b":
    for i in range(20000):
        d = os.path.join(root, f"folder{i % 200:03d}")
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, f"file{i:05d}.txt"), "wb") as f:
            f.write(block(rnd.randint(1024, 16384)))
else:
    for i in range(200000):
        d = os.path.join(root, f"dir{i // 1000:03d}")
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, f"f{i:06d}"), "wb") as f:
            f.write(b"x" * (i % 8))
