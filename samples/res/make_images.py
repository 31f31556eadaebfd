#!/usr/bin/env python3
"""Writes the sample resource library's pictures: a 16-colour bitmap, a 24-bit bitmap and an icon.
Run it again only to change the pictures; its output is committed beside it."""
import struct
from pathlib import Path

HERE = Path(__file__).resolve().parent
PALETTE16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
             (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
             (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def info_header(width, height, bits, colours, image_size):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, image_size, 3780, 3780, colours, 0)


def palette_bytes(palette):
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)


def rows_4bit(width, height, pixel):
    stride = ((width * 4 + 31) // 32) * 4
    out = b""
    for y in range(height):  # bottom-up
        row = bytearray(stride)
        for x in range(width):
            v = pixel(x, y) & 0xF
            row[x // 2] |= v << 4 if x % 2 == 0 else v
        out += bytes(row)
    return out


def rows_24bit(width, height, pixel):
    stride = ((width * 24 + 31) // 32) * 4
    out = b""
    for y in range(height):
        row = bytearray(stride)
        for x in range(width):
            r, g, b = pixel(x, y)
            row[x * 3:x * 3 + 3] = bytes((b, g, r))
        out += bytes(row)
    return out


def bmp_file(info, palette, bits):
    offset = 14 + len(info) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(bits), 0, 0, offset) + info + palette + bits


def write_bitmaps():
    # 12 x 7, 16 colours: each column takes the next palette colour, so every pixel is checkable.
    w, h = 12, 7
    bits = rows_4bit(w, h, lambda x, y: (x + y) % 16)
    (HERE / "preview16.bmp").write_bytes(bmp_file(info_header(w, h, 4, 16, len(bits)), palette_bytes(PALETTE16), bits))
    # 5 x 3, 24-bit: an odd width so rows carry padding.
    w, h = 5, 3
    bits = rows_24bit(w, h, lambda x, y: (x * 50, y * 100, 200))
    (HERE / "logo24.bmp").write_bytes(bmp_file(info_header(w, h, 24, 0, len(bits)), b"", bits))


def write_icon():
    # One 16 x 16, 16-colour image: XOR bits, then the 1-bit AND mask; the header's height is doubled.
    w, h = 16, 16
    xor = rows_4bit(w, h, lambda x, y: 12 if 3 <= x <= 12 and 4 <= y <= 11 else 15)
    mask_stride = ((w + 31) // 32) * 4
    mask = bytes(mask_stride * h)
    image = info_header(w, h * 2, 4, 16, len(xor) + len(mask)) + palette_bytes(PALETTE16) + xor + mask
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", w, h, 16, 0, 1, 4, len(image), 6 + 16)
    (HERE / "printer.ico").write_bytes(header + entry + image)


if __name__ == "__main__":
    write_bitmaps()
    write_icon()
