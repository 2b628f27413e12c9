#!/usr/bin/env python3
"""Writes the small seed archives for fuzz_zip_directory into this folder
(or the folder given as the first argument). Each seed exercises one path of
the directory parser: plain, deflated, ZIP64 record, ZIP64 extra, data
descriptor, stub, Unicode path field, CP437 and UTF-8 names, comment."""
import io
import os
import struct
import sys
import zipfile
import zlib

out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))


def save(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


def build(entries, comment=b"", stub=b""):
    """entries: (raw_name, data, flags, extra, deflate). Offsets relative to the stub's end."""
    body, central = b"", b""
    for raw, data, flags, extra, deflate in entries:
        stored = zlib.compress(data)[2:-4] if deflate else data
        crc, method = zlib.crc32(data), (8 if deflate else 0)
        descriptor = flags & 8
        offset = len(body)
        body += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, flags, method, 0x6000, 0x2821,
                            0 if descriptor else crc, 0 if descriptor else len(stored),
                            0 if descriptor else len(data), len(raw), len(extra)) + raw + extra + stored
        if descriptor:
            body += struct.pack("<IIII", 0x08074B50, crc, len(stored), len(data))
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, flags, method, 0x6000, 0x2821, crc,
                               len(stored), len(data), len(raw), len(extra), 0, 0, 0,
                               0x10 if raw.endswith(b"/") else 0x20, offset) + raw + extra
    eocd = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(central), len(body),
                       len(comment)) + comment
    return stub + body + central + eocd


def unicode_path(raw, name):
    utf8 = name.encode("utf-8")
    return struct.pack("<HHBI", 0x7075, 5 + len(utf8), 1, zlib.crc32(raw)) + utf8


save("plain.zip", build([(b"GAME/", b"", 0, b"", False), (b"GAME/A.EXE", b"MZ", 0, b"", False),
                         (b"GAME/DOC/B.TXT", b"hello", 0, b"", False)]))
save("deflated.zip", build([(b"LONG.TXT", b"abc" * 100, 0, b"", True)]))
save("descriptor.zip", build([(b"S.BIN", b"stream" * 10, 8, b"", True), (b"N", b"n", 0, b"", False)]))
save("stub.zip", build([(b"A", b"a", 0, b"", False)], stub=b"MZ" + b"\0" * 98))
save("names.zip", build([(b"\x81BER\x01\x7f.TXT", b"x", 0, b"", False),
                         ("über.txt".encode(), b"y", 0x800, b"", False),
                         (b"\x8eRGER", b"z", 0, unicode_path(b"\x8eRGER", "Ärger"), False)]))
save("times.zip", build([(b"T", b"t", 0, b"UT\x05\x00\x01\x00\x00\x00\x00" + b"\x0a\x00\x04\x00abcd", False)],
                        comment=b"collection comment"))
save("empty.zip", build([]))

# ZIP64: Python writes the record, locator and extra fields when forced.
buf = io.BytesIO()
with zipfile.ZipFile(buf, "w") as z:
    with z.open("BIG.DAT", "w", force_zip64=True) as f:
        f.write(b"0123456789")
    z.writestr("SMALL", b"s")
save("zip64-extra.zip", buf.getvalue())

body = build([(b"A", b"a", 0, b"", False), (b"B", b"bb", 0, b"", False)])
end = body.rfind(b"PK\x05\x06")
entries, size, offset = struct.unpack("<HII", body[end + 10:end + 20])
record_at = end
tail = struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, entries, entries, size, offset)
tail += struct.pack("<IIQI", 0x07064B50, 0, record_at, 1)
tail += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0)
save("zip64-record.zip", body[:end] + tail)
