#!/usr/bin/env python3
"""Writes a small WordPerfect 5.1 document. No tool on a Debian machine writes
WordPerfect, so the file is built from the format: the 16-byte prefix
(0xFF "WPC", offset of the document area, product 1, file type 10 = document,
version 0.1, no encryption), an empty index block, then the document area,
where printable ASCII is text, 0x0A a hard return and C0 <char> <set> C0 an
extended character (set 1, Multinational 1)."""
import struct
import sys

HARD_RETURN = b"\x0a"


def extended(char, charset):
    return bytes([0xC0, char, charset, 0xC0])


body = b"".join([
    b"Notes on the wombatrillo survey", HARD_RETURN, HARD_RETURN,
    b"The fjordquince grows by the water; the caf", extended(0x29, 1),
    b" closed early.", HARD_RETURN,
    b"Third paragraph with plain words.", HARD_RETURN,
])

# Prefix: an empty index block (type 0xFFFB, 0 entries, no next block) keeps
# WordPerfect 5.1 readers happy; the document area follows it.
index = struct.pack("<HHHI", 0xFFFB, 0, 0, 0)
offset = 16 + len(index)
header = b"\xffWPC" + struct.pack("<I", offset) + bytes([1, 10, 0, 1]) + struct.pack("<HH", 0, 0)
with open(sys.argv[1], "wb") as f:
    f.write(header + index + body)
