#!/usr/bin/env python3
"""Checks a self-extracting file against the archive it was built from, byte by byte.

Usage: sfx_offsets_only.py ORIGINAL OUT STUB

OUT must be the stub's bytes followed by ORIGINAL's, and the archive part may differ from
ORIGINAL only where an offset is stored: each central header's local-header offset (or its
slot in the Zip64 extra when the 32-bit field is 0xFFFFFFFF), the end record's directory
offset, the Zip64 end record's directory offset and the Zip64 locator's end-record offset.
Each of these must hold the old value plus the stub's length (a 0xFFFFFFFF marker stays).
Anything else that changed is printed with the structure it belongs to.

Written with struct only, apart from the project's reader, so that both cannot share a fault.
Exit codes: 0 as described, 1 differences, 2 ORIGINAL cannot be parsed or bad usage.
"""
import struct
import sys

EOCD_SIG = b"PK\x05\x06"
LOC64_SIG = b"PK\x06\x07"
EOCD64_SIG = b"PK\x06\x06"
CEN_SIG = b"PK\x01\x02"
LOC_SIG = b"PK\x03\x04"
MARK32 = 0xFFFFFFFF


class Broken(Exception):
    pass


def find_end_records(data):
    """Offsets of every end record whose comment reaches the end of the data exactly, lowest
    first. A comment may itself hold the signature; its fake record then does not end where
    the data ends unless its length field happens to say so."""
    found = []
    pos = len(data) - 22
    lowest = max(0, len(data) - 22 - 0xFFFF)
    while pos >= lowest:
        pos = data.rfind(EOCD_SIG, lowest, pos + 4)
        if pos < 0:
            break
        (clen,) = struct.unpack_from("<H", data, pos + 20)
        if pos + 22 + clen == len(data):
            found.append(pos)
        pos -= 1
    return sorted(found)


def parse(data, strict=True):
    """Layout of a ZIP archive that starts at offset 0 of data: the offset fields with their
    positions and widths, the entries' names, and named byte ranges for the report. Not
    strict: a central header that points at no local header is listed, not an error."""
    candidates = find_end_records(data)
    if not candidates:
        raise Broken("no end record whose comment ends at the end of the file")
    errors = []
    for eocd in candidates:
        try:
            return parse_from(data, eocd, strict)
        except Broken as e:
            errors.append(f"end record at {eocd}: {e}")
    raise Broken("; ".join(errors))


def parse_from(data, eocd, strict):
    fields = []  # (position, width, name); value checks are made on these
    regions = []  # (start, end, label)
    count16, cd_size, cd_off, clen = struct.unpack_from("<HIIH", data, eocd + 10)
    regions.append((eocd, eocd + 22, "end record"))
    if clen:
        regions.append((eocd + 22, eocd + 22 + clen, "archive comment"))
    fields.append((eocd + 16, 4, "end record: directory offset"))
    zip64 = None
    loc = eocd - 20
    if loc >= 0 and data[loc:loc + 4] == LOC64_SIG:
        (e64,) = struct.unpack_from("<Q", data, loc + 8)
        regions.append((loc, loc + 20, "Zip64 locator"))
        fields.append((loc + 8, 8, "Zip64 locator: end record offset"))
        if e64 + 56 > len(data) or data[e64:e64 + 4] != EOCD64_SIG:
            raise Broken(f"Zip64 locator points at {e64}, no Zip64 end record there")
        (rsize,) = struct.unpack_from("<Q", data, e64 + 4)
        count64, cd_size64, cd_off64 = struct.unpack_from("<QQQ", data, e64 + 32)
        regions.append((e64, e64 + 12 + rsize, "Zip64 end record"))
        fields.append((e64 + 48, 8, "Zip64 end record: directory offset"))
        zip64 = e64
        cd_size, cd_off = cd_size64, cd_off64
    limit = zip64 if zip64 is not None else eocd
    if cd_off + cd_size > limit:
        raise Broken(f"directory at {cd_off} of {cd_size} bytes runs past its end record")
    # The directory is walked by its byte size: the 16-bit count wraps past 65535 entries.
    pos, end, n = cd_off, cd_off + cd_size, 0
    locals_, names, lost = [], [], []
    while pos < end:
        if data[pos:pos + 4] != CEN_SIG:
            raise Broken(f"no central header at {pos} (entry {n})")
        csize, usize = struct.unpack_from("<II", data, pos + 20)
        nlen, xlen, klen, disk = struct.unpack_from("<HHHH", data, pos + 28)
        (lho,) = struct.unpack_from("<I", data, pos + 42)
        name_at = pos + 46
        name = data[name_at:name_at + nlen].decode("utf-8", "replace")
        regions.append((pos, name_at, f"central header {n} ({name!r}): fixed fields"))
        regions.append((name_at, name_at + nlen, f"central header {n} ({name!r}): name"))
        x0 = name_at + nlen
        if xlen:
            regions.append((x0, x0 + xlen, f"central header {n} ({name!r}): extra field"))
        if klen:
            regions.append((x0 + xlen, x0 + xlen + klen, f"central header {n} ({name!r}): comment"))
        if lho == MARK32:
            slot = zip64_offset_slot(data, x0, xlen, usize == MARK32, csize == MARK32)
            if slot is None:
                raise Broken(f"central header {n} ({name!r}): offset 0xFFFFFFFF, no Zip64 slot")
            fields.append((pos + 42, 4, f"central header {n} ({name!r}): offset marker"))
            fields.append((slot, 8, f"central header {n} ({name!r}): Zip64 offset"))
            (lho,) = struct.unpack_from("<Q", data, slot)
        else:
            fields.append((pos + 42, 4, f"central header {n} ({name!r}): local header offset"))
        locals_.append((lho, n, name))
        names.append(data[name_at:name_at + nlen])
        pos = x0 + xlen + klen
        n += 1
    if pos != end:
        raise Broken(f"directory ends at {pos}, its size says {end}")
    for lho, i, name in locals_:
        if data[lho:lho + 4] != LOC_SIG:
            if strict:
                raise Broken(f"central header {i} ({name!r}) points at {lho}: no local header")
            lost.append(f"central header {i} ({name!r}) points at {lho}: no local header")
            continue
        lnlen, lxlen = struct.unpack_from("<HH", data, lho + 26)
        regions.append((lho, lho + 30, f"local header {i} ({name!r}): fixed fields"))
        regions.append((lho + 30, lho + 30 + lnlen, f"local header {i} ({name!r}): name"))
        if lxlen:
            regions.append((lho + 30 + lnlen, lho + 30 + lnlen + lxlen,
                            f"local header {i} ({name!r}): extra field"))
    return {"fields": fields, "regions": regions, "entries": n, "count16": count16,
            "eocd": eocd, "zip64": zip64, "names": names, "lost": lost}


def zip64_offset_slot(data, at, size, has_usize, has_csize):
    """Position of the local-header offset inside the Zip64 extra (id 1): it follows the
    uncompressed and compressed size slots, each present only when its 32-bit field is the
    marker."""
    end = at + size
    while at + 4 <= end:
        hid, hlen = struct.unpack_from("<HH", data, at)
        if hid == 1:
            slot = at + 4 + 8 * (has_usize + has_csize)
            return slot if slot + 8 <= at + 4 + hlen else None
        at += 4 + hlen
    return None


def label(regions, pos):
    best = None
    for start, end, text in regions:
        if start <= pos < end and (best is None or end - start < best[1] - best[0]):
            best = (start, end, text)
    return f"{best[2]} +{pos - best[0]}" if best else "entry data or between structures"


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    orig = open(argv[1], "rb").read()
    out = open(argv[2], "rb").read()
    stub = open(argv[3], "rb").read()
    try:
        layout = parse(orig)
    except Broken as e:
        print(f"ORIGINAL cannot be parsed: {e}")
        return 2
    problems = []
    shift = len(stub)
    if out[:shift] != stub:
        first = next((i for i in range(min(shift, len(out)))
                      if out[i] != stub[i]), min(shift, len(out)))
        problems.append(f"the first {shift} bytes are not the stub's (first difference at {first})")
    if len(out) != shift + len(orig):
        problems.append(f"length {len(out)}, expected stub {shift} + archive {len(orig)} = "
                        f"{shift + len(orig)} ({len(out) - shift - len(orig):+d})")
        problems += describe_other_layout(layout, out, shift)
        report(problems)
        return 1
    body = out[shift:]
    expected = bytearray(orig)
    allowed = set()
    for pos, width, name in layout["fields"]:
        old = int.from_bytes(orig[pos:pos + width], "little")
        new = int.from_bytes(body[pos:pos + width], "little")
        want = old if (width == 4 and old == MARK32) else old + shift
        if want >= 1 << (8 * width):
            problems.append(f"{name}: {old} + {shift} does not fit in {width} bytes")
            continue
        expected[pos:pos + width] = want.to_bytes(width, "little")
        allowed.update(range(pos, pos + width))
        if new != want:
            problems.append(f"{name} at archive offset {pos}: {new}, expected {want} "
                            f"(was {old})")
    # Bytes outside the offset fields must be ORIGINAL's; report runs of differences.
    i, n = 0, len(orig)
    runs = 0
    if body == expected:
        i = n
    while i < n:
        if body[i] != orig[i] and i not in allowed:
            j = i
            while j < n and body[j] != orig[j] and j not in allowed:
                j += 1
            runs += 1
            if runs <= 20:
                problems.append(f"bytes {i}..{j - 1} changed ({label(layout['regions'], i)}): "
                                f"{orig[i:min(j, i + 16)].hex()} -> {body[i:min(j, i + 16)].hex()}")
            i = j
        else:
            i += 1
    if runs > 20:
        problems.append(f"... {runs - 20} more changed runs")
    if problems:
        report(problems)
        return 1
    print(f"ok: stub of {shift} bytes, {layout['entries']} entries, "
          f"{len(layout['fields'])} offset fields moved by {shift}, nothing else changed")
    return 0


def describe_other_layout(layout, out, shift):
    """What OUT's own directory holds when it is not ORIGINAL's bytes: read with offsets from
    the start of the file (as they must be), else from the start of the archive part (offsets
    that were not moved)."""
    errors = []
    for base, where in ((0, "the file"), (shift, "the archive part (not moved)")):
        try:
            got = parse(out[base:], strict=False)
        except Broken as e:
            errors.append(f"from {where}: {e}")
            continue
        lines = [f"OUT's directory, offsets from {where}: {got['entries']} central headers "
                 f"(ORIGINAL: {layout['entries']})"]
        if (got["zip64"] is None) != (layout["zip64"] is None):
            lines.append("Zip64 end record " + ("dropped" if got["zip64"] is None else "added"))
        renamed = [(a, b) for a, b in zip(layout["names"], got["names"]) if a != b]
        if renamed:
            lines.append(f"{len(renamed)} names changed, e.g. {renamed[:3]}")
        lines += got["lost"][:3]
        return lines
    return ["OUT cannot be parsed: " + "; ".join(errors)]


def report(problems):
    for p in problems:
        print(p)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
