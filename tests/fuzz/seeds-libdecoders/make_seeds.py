#!/usr/bin/env python3
"""Writes the seeds for fuzz_libdecoders into this folder (or the folder given
as the first argument). A seed is one byte choosing the method and the piece
size (choice + 5 * piece index; choices: bzip2, LZMA with end marker, LZMA
bounded by size, zstd, xz), the declared size (4 bytes, little-endian), then
the compressed data."""
import bz2
import lzma
import os
import struct
import subprocess
import sys

out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))

text = b"".join(b"Line %d of a DOS readme, with some words repeated.\r\n" % (i % 37) for i in range(200))
short = b"hello world\n"


def save(name, choice, piece, data, packed):
    with open(os.path.join(out, name), "wb") as f:
        f.write(bytes([choice + 5 * piece]) + struct.pack("<I", len(data)) + packed)


def zip_lzma(data):
    """The ZIP form: LZMA SDK version, properties size, properties, raw LZMA1 (with end marker)."""
    lzma1 = {"id": lzma.FILTER_LZMA1, "preset": 6, "dict_size": 1 << 16}
    raw = lzma.compress(data, format=lzma.FORMAT_RAW, filters=[lzma1])
    props = lzma._encode_filter_properties(lzma1)
    return b"\x09\x14" + struct.pack("<H", len(props)) + props + raw


def zstd(data):
    return subprocess.run(["zstd", "-q", "-c", "-3"], input=data, stdout=subprocess.PIPE, check=True).stdout


save("bzip2-text", 0, 2, text, bz2.compress(text))
save("bzip2-empty", 0, 0, b"", bz2.compress(b""))
save("lzma-marker-text", 1, 2, text, zip_lzma(text))
save("lzma-marker-short", 1, 1, short, zip_lzma(short))
save("lzma-sized-text", 2, 3, text, zip_lzma(text))
save("zstd-text", 3, 2, text, zstd(text))
save("zstd-two-frames", 3, 1, short * 2, zstd(short) + zstd(short))
save("xz-text", 4, 2, text, lzma.compress(text, format=lzma.FORMAT_XZ))
save("xz-short", 4, 0, short, lzma.compress(short, format=lzma.FORMAT_XZ, check=lzma.CHECK_CRC32))
