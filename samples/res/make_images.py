#!/usr/bin/env python3
"""Writes the sample resource library's pictures: a 16-colour bitmap, a 24-bit bitmap, an icon, and the
pictures of the bitmap controls (24-bit, with magenta, RGB(255, 0, 255), where the dialog shows through).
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


MAGENTA = (255, 0, 255)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
BLUE = (0, 64, 160)
GREY = (128, 128, 128)
RED = (200, 0, 0)


def write_bmp(name, w, h, pixel):
    """A 24-bit picture; pixel(x, y) counts y from the top."""
    bits = rows_24bit(w, h, lambda x, y: pixel(x, h - 1 - y))
    (HERE / name).write_bytes(bmp_file(info_header(w, h, 24, 0, len(bits)), b"", bits))


def page(x, y, left, top, right, bottom, fill=WHITE):
    """A sheet with a black edge, or None outside it."""
    if not (left <= x <= right and top <= y <= bottom):
        return None
    return BLACK if x in (left, right) or y in (top, bottom) else fill


def lines(x, y, left, top, right, bottom):
    """Grey text lines inside a sheet."""
    return GREY if left + 3 <= x <= right - 3 and top + 3 <= y <= bottom - 3 and (y - top) % 3 == 0 else None


def sheet_picture(left, top, right, bottom):
    def pixel(x, y):
        return lines(x, y, left, top, right, bottom) or page(x, y, left, top, right, bottom) or MAGENTA
    return pixel


def duplex_picture(back):
    """A front sheet, and a back sheet showing behind it along the bound edge (None: one-sided)."""
    def pixel(x, y):
        front = lines(x, y, 4, 8, 22, 30) or page(x, y, 4, 8, 22, 30)
        if front:
            return front
        if back == "long" and page(x, y, 9, 2, 27, 24):
            return page(x, y, 9, 2, 27, 24, (210, 220, 240))
        if back == "short" and page(x, y, 4, 2, 22, 24):
            return page(x, y, 4, 2, 22, 24, (210, 220, 240))
        return MAGENTA
    return pixel


def about_picture(x, y):
    """A blue disc with a white "i"."""
    d = (x - 15.5) ** 2 + (y - 15.5) ** 2
    if d > 14 ** 2:
        return MAGENTA
    if 14 <= x <= 17 and (7 <= y <= 9 or 12 <= y <= 24):
        return WHITE
    return BLUE


def logo_picture(x, y):
    """The maker's name in blocks on a white band, with a blue rule below."""
    glyphs = ["#####.#...#", "#...#.#...#", "#...#.#...#", "#.#.#..#.#.", "#####...#..", "....#......"]
    gx, gy = (x - 12) // 5, (y - 6) // 5
    if 0 <= gy < len(glyphs) and 0 <= gx < len(glyphs[0]) and glyphs[gy][gx] == "#":
        return BLUE
    if y >= 40:
        return BLUE
    return WHITE


def write_pictures():
    # The orientation pictures (the Basic tab's picture of the current orientation).
    write_bmp("orient_portrait.bmp", 32, 32, sheet_picture(7, 2, 24, 29))
    write_bmp("orient_landscape.bmp", 32, 32, sheet_picture(2, 7, 29, 24))
    # One picture per two-sided option (the click picture that steps through them).
    write_bmp("duplex_none.bmp", 32, 32, duplex_picture(None))
    write_bmp("duplex_long.bmp", 32, 32, duplex_picture("long"))
    write_bmp("duplex_short.bmp", 32, 32, duplex_picture("short"))
    write_bmp("about.bmp", 32, 32, about_picture)
    # The finishing picture's layers: the paper, then a staple and punch holes laid over it.
    write_bmp("finish_paper.bmp", 48, 56, sheet_picture(4, 2, 43, 53))
    write_bmp("finish_staple.bmp", 10, 10,
              lambda x, y: BLACK if (x + y in (8, 9, 10) and 1 <= x <= 8) else MAGENTA)
    write_bmp("finish_punch.bmp", 8, 30,
              lambda x, y: (GREY if (x - 3.5) ** 2 + ((y % 15) - 7) ** 2 <= 7 else MAGENTA))
    # The maker's logo of the About dialog and the Paper/Output tab (drawn as it is: no transparent
    # colour), narrow enough for the tab.
    write_bmp("logo.bmp", 360, 44, logo_picture)


# The layout and graphics previews: one picture per id their tables can choose, showing the id in a
# 3 x 5 pixel digit font, so that a page picture tells which id was chosen.
DIGITS = ["111101101101111", "010110010010111", "111001111100111", "111001111001111", "101101111001001",
          "111100111001111", "111100111101111", "111001001001001", "111101111101111", "111101111001111"]
PREVIEW_IDS = ([*range(40028, 40286), *range(40300, 40724), *range(21000, 21080), *range(14000, 14168),
                *range(59026, 59081)])


def id_picture(number):
    text = str(number)
    w, h = 4 * len(text) + 3, 9

    def pixel(x, y):
        if x in (0, w - 1) or y in (0, h - 1):
            return GREY
        gx, gy = x - 2, y - 2
        if 0 <= gy < 5 and gx >= 0 and gx % 4 < 3 and gx // 4 < len(text):
            if DIGITS[int(text[gx // 4])][gy * 3 + gx % 4] == "1":
                return BLACK
        return WHITE
    return w, h, pixel


# The finisher summary pictures of the Paper/Output tab and its link picture, drawn the same way.
FINISHER_IDS = [10022, 10023, *range(55120, 55124), *range(55151, 55155), *range(55189, 55197),
                *range(55239, 55253), *range(55678, 55686), *range(58004, 58008), 58014, 55300]


def write_previews():
    (HERE / "preview").mkdir(exist_ok=True)
    for number in PREVIEW_IDS + FINISHER_IDS:
        w, h, pixel = id_picture(number)
        write_bmp(f"preview/p{number}.bmp", w, h, pixel)


# The Special Pages tab: the move buttons' arrows (enabled black, disabled grey; the face shows through
# the magenta) and the add pictures (a cover, a sheet between two, a sheet with a changed corner).
def arrow_picture(up, colour):
    def pixel(x, y):
        row = y if up else 10 - y
        if 1 <= row <= 5 and abs(x - 5) <= row - 1:
            return colour
        if 6 <= row <= 9 and 4 <= x <= 6:
            return colour
        return MAGENTA
    return pixel


def cover_picture(x, y):
    return page(x, y, 6, 2, 25, 29, (210, 220, 240)) or MAGENTA


def insert_picture(x, y):
    if page(x, y, 9, 9, 28, 29):
        return lines(x, y, 9, 9, 28, 29) or page(x, y, 9, 9, 28, 29)
    return page(x, y, 6, 6, 25, 26, (250, 230, 120)) or page(x, y, 3, 2, 22, 22) or MAGENTA


def exception_picture(x, y):
    if x + y >= 40 and page(x, y, 6, 2, 25, 29):
        return RED
    return lines(x, y, 6, 2, 25, 29) or page(x, y, 6, 2, 25, 29) or MAGENTA


# The paper picture of several pages that each keep their own setting: three sheets of other tints.
def keep_own_picture(x, y):
    return (page(x, y, 14, 2, 29, 20, (250, 230, 120)) or page(x, y, 8, 7, 23, 25, (210, 220, 240))
            or page(x, y, 2, 12, 17, 29) or MAGENTA)


def write_special_pages_pictures():
    write_bmp("sp_up.bmp", 11, 11, arrow_picture(True, BLACK))
    write_bmp("sp_down.bmp", 11, 11, arrow_picture(False, BLACK))
    write_bmp("sp_up_off.bmp", 11, 11, arrow_picture(True, GREY))
    write_bmp("sp_down_off.bmp", 11, 11, arrow_picture(False, GREY))
    write_bmp("sp_add_covers.bmp", 32, 32, cover_picture)
    write_bmp("sp_add_inserts.bmp", 32, 32, insert_picture)
    write_bmp("sp_add_exceptions.bmp", 32, 32, exception_picture)
    write_bmp("sp_keep_own.bmp", 32, 32, keep_own_picture)


# ---- the image-settings pictures: one 8-bit picture whose palette the preview recolours, by ranges
# (images 2-97, text 98-113, graphics 114-127), with a 24-bit twin, and the scale bar of the boxes.
IMGSET_SIZE = (96, 64)
IMGSET_COLOURS = {0: (0, 0, 0), 1: (255, 255, 255), 2: (100, 150, 200), 98: (200, 40, 40), 114: (40, 160, 40)}


def imgset_index(x, y):
    w, h = IMGSET_SIZE
    if x < 2 or y < 2 or x >= w - 2 or y >= h - 2:
        return 0  # the black frame
    if 6 <= x < 44 and 6 <= y < 58:
        return 2  # the image block
    if 50 <= x < 90 and 6 <= y < 28 and (y - 6) % 6 < 3:
        return 98  # lines of text
    if 50 <= x < 90 and 34 <= y < 58 and (x - 50) + (58 - y) < 44:
        return 114  # a graphics triangle
    return 1


def rows_8bit(width, height, pixel):
    stride = ((width * 8 + 31) // 32) * 4
    out = b""
    for y in range(height):
        row = bytearray(stride)
        for x in range(width):
            row[x] = pixel(x, y)
        out += bytes(row)
    return out


def write_image_settings_pictures():
    w, h = IMGSET_SIZE
    top_down = lambda x, y: imgset_index(x, h - 1 - y)  # rows are stored bottom-up
    palette = [IMGSET_COLOURS.get(i, (0, 0, 0)) for i in range(256)]
    bits = rows_8bit(w, h, top_down)
    # A colour count of 0: the table is the full 256 entries an 8-bit picture implies.
    (HERE / "imgset256.bmp").write_bytes(bmp_file(info_header(w, h, 8, 0, len(bits)), palette_bytes(palette), bits))
    write_bmp("imgset24.bmp", w, h, lambda x, y: IMGSET_COLOURS[imgset_index(x, y)])
    write_bmp("imgset_scale.bmp", 100, 4, lambda x, y: (x * 255 // 99,) * 3)


def write_stamp():
    # The picture a picture watermark of the sample can use (24-bit, beside the description): a red
    # rubber-stamp frame with a bar across, on white.
    w, h = 120, 60

    def pixel(x, y):
        frame = min(x, y, w - 1 - x, h - 1 - y) < 5
        bar = 26 <= y <= 33 and 14 <= x <= w - 15
        return (200, 30, 30) if frame or bar else (255, 255, 255)

    bits = rows_24bit(w, h, pixel)
    (HERE / ".." / "wmstamp.bmp").write_bytes(bmp_file(info_header(w, h, 24, 0, len(bits)), b"", bits))


if __name__ == "__main__":
    write_stamp()
    write_bitmaps()
    write_icon()
    write_pictures()
    write_previews()
    write_special_pages_pictures()
    write_image_settings_pictures()
