#!/usr/bin/env python3
"""Writes <archive>.expect: the entry listing of a fixture archive as Python's zipfile reads it,
cross-checked against `zipinfo -v` when that tool is installed. The format is described in
tests/data/README.md and parsed by tests/support/fixture_expect.h."""

import io
import re
import shutil
import subprocess
import sys
import zipfile


def escape(raw: bytes, keep_high: bool) -> str:
    """Percent-escapes '%', tab, control bytes and DEL; bytes >= 0x80 too unless keep_high."""
    out = []
    for b in raw:
        if b == 0x25 or b < 0x20 or b == 0x7F or (b >= 0x80 and not keep_high):
            out.append('%%%02X' % b)
        else:
            out.append(chr(b))
    text = ''.join(out)
    return text if not keep_high else text.encode('latin-1').decode('utf-8')


def raw_name(info: zipfile.ZipInfo) -> bytes:
    # zipfile keeps the stored bytes only as the decoded name; re-encode the way it decoded.
    if info.flag_bits & 0x800:
        return info.filename.encode('utf-8')
    return info.filename.encode('cp437')


def zipinfo_listing(path: str):
    """(offset, crc, csize, usize) per entry from zipinfo -v, or None without zipinfo."""
    if shutil.which('zipinfo') is None:
        return None
    text = subprocess.run(['zipinfo', '-v', path], capture_output=True).stdout.decode('latin-1')
    rows = []
    for block in text.split('Central directory entry #')[1:]:
        def field(label):
            m = re.search(re.escape(label) + r':\s+([0-9a-fA-F]+)', block)
            if m is None:
                raise SystemExit('%s: zipinfo shows no "%s"' % (path, label))
            return m.group(1)
        rows.append((int(field('offset of local header from start of archive')),
                     int(field('32-bit CRC value (hex)'), 16),
                     int(field('compressed size')),
                     int(field('uncompressed size'))))
    return rows


def open_zip(data: bytes):
    """zipfile.ZipFile over the bytes. zipfile trusts the last end signature in the file, so a
    comment holding a fake one is masked in a copy first: the real record is the candidate
    whose comment length reaches exactly to the end of the file."""
    try:
        return zipfile.ZipFile(io.BytesIO(data)), zipfile._EndRecData(io.BytesIO(data))
    except zipfile.BadZipFile:
        pass
    pos = data.rfind(b'PK\x05\x06')
    while pos >= 0:
        if pos + 22 + int.from_bytes(data[pos + 20:pos + 22], 'little') == len(data):
            tail = data[pos + 22:].replace(b'PK\x05\x06', b'PK\x00\x00')
            masked = data[:pos + 22] + tail
            zf = zipfile.ZipFile(io.BytesIO(masked))
            zf.comment = data[pos + 22:]
            return zf, zipfile._EndRecData(io.BytesIO(masked))
        pos = data.rfind(b'PK\x05\x06', 0, pos)
    raise SystemExit('no end record found')


def main() -> int:
    if len(sys.argv) != 2:
        print('usage: fixture_expect.py ARCHIVE', file=sys.stderr)
        return 2
    path = sys.argv[1]
    with open(path, 'rb') as fp:
        data = fp.read()
    zf, endrec = open_zip(data)
    infos = zf.infolist()
    # zipfile adds this to every stored offset: the bytes in front of an archive whose offsets
    # count from its own first byte.
    shift = zf.start_dir - endrec[zipfile._ECD_OFFSET]
    stub = min((i.header_offset for i in infos), default=0)

    cross = zipinfo_listing(path)
    if cross is not None:
        if len(cross) != len(infos):
            raise SystemExit('%s: zipinfo lists %d entries, zipfile %d' % (path, len(cross), len(infos)))
        for info, (off, crc, csize, usize) in zip(infos, cross):
            if (crc, csize, usize) != (info.CRC, info.compress_size, info.file_size) or \
               off not in (info.header_offset, info.header_offset - shift):
                raise SystemExit('%s: zipinfo and zipfile disagree on %r' % (path, info.filename))

    lines = [
        '# %s: written by scripts/fixture_expect.py from Python\'s zipfile, checked with zipinfo'
        % path.rsplit('/', 1)[-1],
        'size\t%d' % len(data),
        'stub\t%d' % stub,
        'shift\t%d' % shift,
        'comment\t%s' % escape(zf.comment, keep_high=False),
        'entries\t%d' % len(infos),
    ]
    for i in infos:
        lines.append('\t'.join([
            'entry',
            escape(i.filename.encode('utf-8'), keep_high=True),
            str(i.file_size),
            str(i.compress_size),
            '%08x' % i.CRC,
            str(i.header_offset),
            str(i.compress_type),
            '%04x' % i.flag_bits,
            escape(raw_name(i), keep_high=False),
            '%08x' % i.external_attr,
            escape(i.comment, keep_high=False),
        ]))
    with open(path + '.expect', 'w', encoding='utf-8', newline='\n') as out:
        out.write('\n'.join(lines) + '\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
