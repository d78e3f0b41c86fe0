#!/usr/bin/env python3
"""Encrypts a .docx with a password the way Office does with ECMA-376
"standard encryption" (AES-128, SHA-1 key derivation, 50000 rounds): the
result is a compound file holding the streams EncryptionInfo and
EncryptedPackage. LibreOffice cannot write an encrypted .docx, hence this.
usage: make_encrypted_docx.py PLAIN.docx TARGET PASSWORD   (needs `cryptography`)"""
import hashlib
import os
import struct
import sys

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes


def derive_key(password, salt):
    h = hashlib.sha1(salt + password.encode("utf-16-le")).digest()
    for i in range(50000):
        h = hashlib.sha1(struct.pack("<I", i) + h).digest()
    h = hashlib.sha1(h + struct.pack("<I", 0)).digest()
    x1 = hashlib.sha1(bytes(b ^ 0x36 for b in h.ljust(64, b"\0")[:20]) + b"\x36" * 44).digest()
    x2 = hashlib.sha1(bytes(b ^ 0x5C for b in h.ljust(64, b"\0")[:20]) + b"\x5c" * 44).digest()
    return (x1 + x2)[:16]


def aes_ecb(key, data):
    enc = Cipher(algorithms.AES(key), modes.ECB()).encryptor()
    return enc.update(data) + enc.finalize()


def encryption_info(key, salt):
    csp = "Microsoft Enhanced RSA and AES Cryptographic Provider\0".encode("utf-16-le")
    header = struct.pack("<IIIIIIII", 0x24, 0, 0x660E, 0x8004, 128, 0x18, 0, 0) + csp
    verifier = os.urandom(16)
    verifier_hash = hashlib.sha1(verifier).digest().ljust(32, b"\0")
    return (struct.pack("<HHII", 4, 2, 0x24, len(header)) + header + struct.pack("<I", 16) + salt +
            aes_ecb(key, verifier) + struct.pack("<I", 20) + aes_ecb(key, verifier_hash))


SECTOR = 512
FREE, END, FATSECT = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD


def dir_entry(name, kind, left, right, child, start, size):
    raw = name.encode("utf-16-le") + b"\0\0" if name else b""
    return (raw.ljust(64, b"\0") + struct.pack("<HBB", len(raw), kind, 1) +
            struct.pack("<III", left, right, child) + b"\0" * 16 + b"\0" * 4 + b"\0" * 16 +
            struct.pack("<IQ", start, size))


def compound_file(small_name, small, big_name, big):
    """A version 3 compound file: the small stream lives in the mini stream,
    the big one (4096 bytes or more) in ordinary sectors."""
    assert len(small) < 4096 <= len(big)
    mini = small.ljust((len(small) + 63) // 64 * 64, b"\0")
    mini_sectors = len(mini) // 64
    mini_container = mini.ljust((len(mini) + SECTOR - 1) // SECTOR * SECTOR, b"\0")
    big_padded = big.ljust((len(big) + SECTOR - 1) // SECTOR * SECTOR, b"\0")
    # Sector map: 0 FAT, 1 directory, 2 mini FAT, then mini stream container, then the big stream.
    n_container = len(mini_container) // SECTOR
    n_big = len(big_padded) // SECTOR
    first_container, first_big = 3, 3 + n_container
    total = first_big + n_big
    assert total <= SECTOR // 4
    fat = [FATSECT, END, END]
    fat += [first_container + i + 1 for i in range(n_container - 1)] + [END]
    fat += [first_big + i + 1 for i in range(n_big - 1)] + [END]
    fat += [FREE] * (SECTOR // 4 - len(fat))
    minifat = [i + 1 for i in range(mini_sectors - 1)] + [END]
    minifat += [FREE] * (SECTOR // 4 - len(minifat))
    # Directory: root (child = entry 2), "EncryptionInfo" (1) sorts before
    # "EncryptedPackage" (2): shorter names come first.
    entries = [
        dir_entry("Root Entry", 5, FREE, FREE, 2, first_container, len(mini)),
        dir_entry(small_name, 2, FREE, FREE, FREE, 0, len(small)),
        dir_entry(big_name, 2, 1, FREE, FREE, first_big, len(big)),
        dir_entry("", 0, FREE, FREE, FREE, 0, 0),
    ]
    header = (b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + b"\0" * 16 +
              struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + b"\0" * 6 +
              struct.pack("<IIIIIIIII", 0, 1, 1, 0, 4096, 2, 1, END, 0))
    header += struct.pack("<I", 0) + struct.pack("<I", FREE) * 108
    assert len(header) == SECTOR
    return (header + struct.pack("<128I", *fat) + b"".join(entries) + struct.pack("<128I", *minifat) +
            mini_container + big_padded)


plain = open(sys.argv[1], "rb").read()
salt = os.urandom(16)
key = derive_key(sys.argv[3], salt)
package = struct.pack("<Q", len(plain)) + aes_ecb(key, plain.ljust((len(plain) + 15) // 16 * 16, b"\0"))
with open(sys.argv[2], "wb") as f:
    f.write(compound_file("EncryptionInfo", encryption_info(key, salt), "EncryptedPackage", package))
