#!/usr/bin/env python3
"""Checks a tree that a stub window extracted from one row of make_name_fixtures.py: it must
hold exactly the row's expected names (ROW.names), each with the bytes Python's zipfile reads
for that entry. Usage: stub_names_check.py FIXTURE_DIR ROW DEST. Exit 0 when right, 1 with the
differences printed otherwise."""
import os, sys, zipfile

fixtures, row, dest = sys.argv[1:4]
names = open(os.path.join(fixtures, row + ".names"), encoding="utf-8").read().splitlines()
got = {}
for dirpath, _, files in os.walk(dest):
    for f in files:
        p = os.path.join(dirpath, f)
        got[os.path.relpath(p, dest).replace(os.sep, "/")] = open(p, "rb").read()
problems = []
if sorted(got) != sorted(names):
    problems.append(f"tree {sorted(got)}, expected {sorted(names)}")
with zipfile.ZipFile(os.path.join(fixtures, row + ".zip")) as z:
    entries = [i for i in z.infolist() if not i.filename.endswith("/")]
    for info, name in zip(entries, names):
        if name in got and got[name] != z.read(info):
            problems.append(f"{name}: other bytes than zipfile reads")
for p in problems:
    print(p)
sys.exit(1 if problems else 0)
