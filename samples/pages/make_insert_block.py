#!/usr/bin/env python3
"""Writes the block of escape 0x1072 that inserts a JPEG into the page as it is (run in this folder):

  make_insert_block.py JPEG BLOCK X Y WIDTH HEIGHT

X, Y, WIDTH and HEIGHT place the picture in device pixels (600 dpi on the sample printer, from the
printable area's top left). The block, little-endian throughout: its size; the parameter record (the
image record's offset 40, the JPEG's size as the total and as this call's share, offset 0, rotation 0, no
clip); the image record (place, the JPEG's own width and height, the data at 112, the bitmap header at
72, the raster operation SRCCOPY); a BITMAPINFOHEADER with compression 4 (JPEG); the JPEG's bytes.
objects-insert.bin was made from imagemagick-6-doc's objects.jpg (256 x 171 grey) with
  make_insert_block.py /usr/share/doc/imagemagick-6-common/html/images/objects.jpg objects-insert.bin \\
      2200 501 1536 1026
"""
import struct
import sys

CALL_LIMIT = 65280  # the most bytes one call carries


def jpeg_size(data):
    """Width, height and components of a JPEG's frame header."""
    at = 2
    while at + 4 <= len(data):
        if data[at] != 0xFF:
            raise ValueError("no JPEG marker at byte %d" % at)
        marker, length = data[at + 1], struct.unpack(">H", data[at + 2:at + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            height, width = struct.unpack(">HH", data[at + 5:at + 9])
            return width, height, data[at + 9]
        at += 2 + length
    raise ValueError("no frame header")


def block(data, x, y, width, height):
    image_width, image_height, components = jpeg_size(data)
    if len(data) > CALL_LIMIT:
        raise ValueError("a JPEG of %d bytes needs more than one call" % len(data))
    parameters = struct.pack("<4xIIIIHH8xI", 40, len(data), 0, len(data), 0, 0, 0)
    record = struct.pack("<4xhhHHhhHHIII", x, y, width, height, 0, 0, image_width, image_height, 112, 72,
                         0x00CC0020)
    header = struct.pack("<IiiHHIIiiII", 40, image_width, image_height, 1, 8 * components, 4, len(data), 0, 0,
                         0, 0)
    body = parameters + record + header + data
    return struct.pack("<I", 4 + len(body)) + body


def main():
    if len(sys.argv) != 7:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as source:
        data = source.read()
    x, y, width, height = (int(v) for v in sys.argv[3:7])
    with open(sys.argv[2], "wb") as out:
        out.write(block(data, x, y, width, height))


if __name__ == "__main__":
    main()
