#!/usr/bin/env python3
"""Writes the seed tables of the fuzz target (transfer/dbf/fuzz/seeds is its output)."""
import os
import struct
import sys


def table(fields, records, version=3, ldid=0, deleted=()):
    head = struct.pack('<B3BIHH17xB2x', version, 24, 3, 5, len(records),
                       32 * len(fields) + 33, 1 + sum(f[2] for f in fields), ldid)
    desc = b''.join(struct.pack('<11sc4xBB14x', n.encode(), t.encode(), s, d)
                    for n, t, s, d in fields)
    body = b''.join((b'*' if i in deleted else b' ') +
                    ''.join(v.ljust(f[2])[:f[2]] for v, f in zip(r, fields)).encode('cp1250')
                    for i, r in enumerate(records))
    return head + desc + b'\r' + body


out = sys.argv[1]
os.makedirs(out, exist_ok=True)
seeds = {
    'plain': table([('KODA', 'C', 10, 0), ('ZNESEK', 'N', 12, 2), ('DATUM', 'D', 8, 0), ('OK', 'L', 1, 0)],
                   [['A1', '    123.45', '20240305', 'T'], ['B2', '      1.00', '20231231', 'F']]),
    'empty': table([('X', 'C', 1, 0)], []),
    # Written by other tools: a deleted record, NULL number and logical, code page byte 0xC8.
    'others': table([('IME', 'C', 6, 0), ('N', 'N', 6, 1), ('D', 'D', 8, 0), ('L', 'L', 1, 0)],
                    [['Šček', '******', '20240229', '?'], ['gone', '   1.5', '00000000', 'T'],
                     ['x', '  -0.5', '        ', 'n']], ldid=0xC8, deleted={1}) + b'\x1a',
    'memo': table([('OPIS', 'M', 10, 0), ('KODA', 'C', 4, 0)], [['         1', 'AB']], version=0x83)
    + b'\x00' * 8 + struct.pack('<I', 2) + b'\x00' * 508 + b'memo\x1a\x1a',
}
for name, data in seeds.items():
    with open(os.path.join(out, name), 'wb') as f:
        f.write(data)
