#!/usr/bin/env python3
"""Writes the sample pages' PNG pictures (run in this folder):
gradient256.png: 256 x 256, 24 bits; column x of every row is red x, green 255 - x, blue x / 2.
badge-alpha.png: 64 x 64, 32 bits; a green disc whose alpha falls from opaque at its centre to
transparent at its rim, on transparent corners.
key-magenta.png: 48 x 48, 24 bits; a blue diamond on magenta (255, 0, 255), the key TransparentBlt
leaves out.
photo.jpg (committed beside them) was written with libjpeg at quality 85: a 96 x 64 landscape.
"""
import struct
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, width, height, colour_type, rows):
    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                  chunk(b"IEND", b""))


def gradient():
    row = b"".join(bytes((x, 255 - x, x // 2)) for x in range(256))
    write_png("gradient256.png", 256, 256, 2, [row] * 256)


def badge():
    rows = []
    for y in range(64):
        row = bytearray()
        for x in range(64):
            d = ((x - 31.5) ** 2 + (y - 31.5) ** 2) ** 0.5 / 32
            alpha = 0 if d >= 1 else round(255 * (1 - d))
            row += bytes((40, 160, 60, alpha))
        rows.append(bytes(row))
    write_png("badge-alpha.png", 64, 64, 6, rows)


def key():
    rows = []
    for y in range(48):
        row = bytearray()
        for x in range(48):
            inside = abs(x - 23.5) + abs(y - 23.5) < 20
            row += bytes((30, 60, 200) if inside else (255, 0, 255))
        rows.append(bytes(row))
    write_png("key-magenta.png", 48, 48, 2, rows)


if __name__ == "__main__":
    gradient()
    badge()
    key()
