#!/usr/bin/env python3
"""Writes the sample resource library's pictures: a 16-colour bitmap, a 24-bit bitmap, an icon, and the
pictures of the bitmap controls (24-bit, with magenta, RGB(255, 0, 255), where the dialog shows through).
Run it again only to change the pictures; its output is committed beside it."""
import itertools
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


# The layout and graphics previews: one picture per id their tables can choose. The layout previews
# draw their sheet (layout_pictures); the others show the id in a 3 x 5 pixel digit font, so that a
# page picture tells which id was chosen.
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


# ---- the finisher summary pictures of the Paper/Output tab (44 x 22, the size of its two pictures) and
# its device link picture. Each is drawn on a canvas of pixels, magenta where nothing is drawn.
FINISH_W, FINISH_H = 44, 22
STAPLE = (200, 0, 0)
PRINTED = (0, 90, 220)
GREEN = (0, 170, 0)


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.pixels = {}

    def put(self, x, y, colour):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.pixels[(x, y)] = colour

    def box(self, left, top, right, bottom, edge, fill=None):
        for y in range(top, bottom + 1):
            for x in range(left, right + 1):
                on_edge = x in (left, right) or y in (top, bottom)
                if on_edge or fill:
                    self.put(x, y, edge if on_edge else fill)

    def line(self, x0, y0, x1, y1, colour):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.put(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), colour)

    def digit(self, left, top, value):
        for gy in range(5):
            for gx in range(3):
                if DIGITS[value][gy * 3 + gx] == "1":
                    self.put(left + gx, top + gy, BLACK)

    def mirrored(self):
        out = Canvas(self.w, self.h)
        out.pixels = {(self.w - 1 - x, y): c for (x, y), c in self.pixels.items()}
        return out

    def write(self, name):
        write_bmp(name, self.w, self.h, lambda x, y: self.pixels.get((x, y), MAGENTA))


# ---- the layout previews (ui/controls/preview_bitmaps.cpp): one 44 x 32 picture per key, drawn from
# what the key says. The keys are numbered as the tables number them: every combination of the letter
# sets, the last set varying fastest.
LAYOUT_W, LAYOUT_H = 44, 32
PALE_BLUE = (210, 220, 240)


def numbered_keys(sets, place, first):
    keys = {}
    for number, combination in enumerate(itertools.product(*sets), first):
        parts = [""] * len(sets)
        for i, letter in enumerate(combination):
            parts[place[i]] = letter
        keys[number] = parts
    return keys


def layout_sheet(canvas, portrait):
    """The sheet, white with a black edge; answers its inside."""
    left, top, right, bottom = (12, 1, 31, 30) if portrait else (4, 6, 39, 25)
    canvas.box(left, top, right, bottom, BLACK, WHITE)
    return left + 1, top + 1, right - 1, bottom - 1


def cells_in_order(area, columns, rows, order):
    """The cells of a grid over `area`, in the order the pages fill them (N: rows left to right,
    C: columns top to bottom, R: rows right to left, Q: columns right to left)."""
    left, top, right, bottom = area
    w, h = right - left + 1, bottom - top + 1

    def cell(c, r):
        return (left + c * w // columns, top + r * h // rows,
                left + (c + 1) * w // columns - 1, top + (r + 1) * h // rows - 1)
    across = range(columns) if order in ("N", "C") else range(columns - 1, -1, -1)
    if order in ("N", "R"):
        return [cell(c, r) for r in range(rows) for c in across]
    return [cell(c, r) for c in across for r in range(rows)]


def page_in_cell(canvas, cell, number, colour, outline, turned):
    """A page: its text lines in the job's colour, its number where it fits (turned upside down with
    the image), and its border when the pages are outlined."""
    left, top, right, bottom = cell
    ink = PRINTED if colour == "C" else GREY
    if outline:
        canvas.box(left, top, right, bottom, BLACK)
    for y in range(top + 1, bottom):
        if (y - top) % 2 == 0:
            for x in range(left + 1, right):
                canvas.put(x, y, ink)
    if number < 10 and right - left >= 4 and bottom - top >= 6:
        x = (left + right) // 2 - 1
        y = (top + bottom) // 2 - 2
        for gx in range(3):  # a white pad behind the number keeps it readable over the lines
            for gy in range(5):
                canvas.put(x + gx, y + gy, WHITE)
        glyph = Canvas(3, 5)
        glyph.digit(0, 0, number)
        for (gx, gy), c in glyph.pixels.items():
            canvas.put(x + (2 - gx if turned else gx), y + (4 - gy if turned else gy), RED if number == 1 else c)
    elif number == 1:  # too small for a number: the first page is marked red
        canvas.box(left, top, right, bottom, RED)


NUP_PAGES = {"1": 1, "2": 2, "4": 4, "6": 6, "8": 8, "9": 9, "A": 16, "C": 32}
# Columns x rows of the pages on a portrait sheet; a landscape sheet turns the grid.
NUP_GRID = {1: (1, 1), 2: (1, 2), 4: (2, 2), 6: (2, 3), 8: (2, 4), 9: (3, 3), 16: (4, 4), 32: (4, 8)}


def nup_picture(colour, pages, orientation, order, outline, rotation):
    canvas = Canvas(LAYOUT_W, LAYOUT_H)
    area = layout_sheet(canvas, orientation == "P")
    count = NUP_PAGES[pages]
    columns, rows = NUP_GRID[count]
    if orientation == "L":
        columns, rows = rows, columns
    for number, cell in enumerate(cells_in_order(area, columns, rows, order), 1):
        page_in_cell(canvas, cell, number, colour, outline == "B" or count == 1, rotation == "R")
    return canvas


def spread(canvas, portrait_pages, pages_per_half, order, colour, outline, turned, first_on_right):
    """A booklet sheet: two halves either side of the fold, page 1 on the half the binding puts first."""
    left, top, right, bottom = layout_sheet(canvas, not portrait_pages)
    if portrait_pages:
        middle = (left + right) // 2
        halves = [(left, top, middle - 1, bottom), (middle + 1, top, right, bottom)]
    else:
        middle = (top + bottom) // 2
        halves = [(left, top, right, middle - 1), (left, middle + 1, right, bottom)]
    if first_on_right:
        halves.reverse()
    columns, rows = NUP_GRID[pages_per_half]
    if not portrait_pages:
        columns, rows = rows, columns
    number = 1
    for half in halves:
        for cell in cells_in_order(half, columns, rows, order):
            page_in_cell(canvas, cell, number, colour, outline, turned)
            number += 1
    return middle, (left, top, right, bottom)


def fold_line(canvas, portrait_pages, middle, inside, staple):
    left, top, right, bottom = inside
    for at in range(top if portrait_pages else left, (bottom if portrait_pages else right) + 1):
        x, y = (middle, at) if portrait_pages else (at, middle)
        canvas.put(x, y, BLACK if at % 2 == 0 else WHITE)
    if staple:
        span = (top, bottom) if portrait_pages else (left, right)
        for at in (span[0] + (span[1] - span[0]) // 4, span[1] - (span[1] - span[0]) // 4):
            for d in (-1, 0, 1):
                canvas.put(middle, at + d, STAPLE) if portrait_pages else canvas.put(at + d, middle, STAPLE)


def booklet_picture(colour, finishing, orientation, bind, subsets, staple, rotation, outline):
    canvas = Canvas(LAYOUT_W, LAYOUT_H)
    if subsets == "S":  # the next subset's sheet shows behind the first
        canvas.box(6, 8, 41, 27, BLACK, PALE_BLUE) if orientation == "P" else canvas.box(14, 3, 33, 31, BLACK, PALE_BLUE)
    middle, inside = spread(canvas, orientation == "P", 1, "N", colour, outline == "B", rotation == "R", bind == "L")
    if finishing == "H":
        fold_line(canvas, orientation == "P", middle, inside, staple == "H")
    return canvas


POSTER_TILES = {"2": (2, 2), "3": (3, 3), "4": (4, 4), "12": (1, 2), "13": (1, 3), "14": (1, 4)}


def poster_picture(colour, orientation, tiles, crop, rotation):
    canvas = Canvas(LAYOUT_W, LAYOUT_H)
    area = layout_sheet(canvas, orientation == "P")
    page_in_cell(canvas, area, 1, "C" if colour == "CP" else "M", False, rotation == "R")
    columns, rows = POSTER_TILES[tiles]
    if orientation == "L":
        columns, rows = rows, columns
    left, top, right, bottom = area
    for c in range(1, columns):
        x = left + c * (right - left + 1) // columns
        canvas.line(x, top, x, bottom, STAPLE)
    for r in range(1, rows):
        y = top + r * (bottom - top + 1) // rows
        canvas.line(left, y, right, y, STAPLE)
    if crop == "C":  # the cut marks outside the sheet's corners
        for x, y, dx, dy in ((left - 2, top - 2, -1, -1), (right + 2, top - 2, 1, -1), (left - 2, bottom + 2, -1, 1),
                             (right + 2, bottom + 2, 1, 1)):
            canvas.put(x, y, BLACK)
            canvas.put(x + dx, y, BLACK)
            canvas.put(x, y + dy, BLACK)
    return canvas


def booklet_nup_picture(index):
    """The booklet with several pages on each half: index = 48 x pages + 12 x order + 6 x orientation
    + 2 x finishing (0 none, 1 fold and staple, 2 fold) + outlines."""
    pages = (2, 4, 6, 8)[index // 48]
    order = "NCRQ"[(index // 12) % 4]
    portrait = (index // 6) % 2 == 0
    finishing = (index // 2) % 3
    canvas = Canvas(LAYOUT_W, LAYOUT_H)
    middle, inside = spread(canvas, portrait, pages, order, "C", index % 2 == 1, False, True)
    if finishing:
        fold_line(canvas, portrait, middle, inside, finishing == 1)
    return canvas


def layout_pictures():
    pictures = {}
    sets = [["C", "M"], ["P", "L"], ["B", "H"], ["L", "R"], ["C", "S"], ["N", "H"], ["N", "R"], ["", "B"]]
    for number, parts in numbered_keys(sets, [0, 2, 1, 3, 4, 5, 6, 7], 40028).items():
        pictures[number] = booklet_picture(*parts)
    # The booklet dialog's fold pictures, without and with staples.
    pictures[40284] = booklet_picture("C", "H", "P", "L", "C", "N", "N", "")
    pictures[40285] = booklet_picture("C", "H", "P", "L", "C", "H", "N", "")
    number = 40300
    for colour in "CM":
        for pages in NUP_PAGES:
            orders = ["N"] if pages == "1" else ["N", "R"] if pages == "2" else ["N", "C", "R", "Q"]
            outlines = ["N"] if pages == "1" else ["N", "B"]
            for parts in itertools.product([colour], [pages], ["P", "L"], orders, outlines, ["N", "R"]):
                pictures[number] = nup_picture(*parts)
                number += 1
    number = 21000
    for colour in ("CP", "MB"):
        for orientation in "PL":
            for tiles in ("2", "3", "4", "12", "13", "14"):
                crops = ["N", "C"] if len(tiles) == 1 or tiles == "12" else ["N"]
                for crop, rotation in itertools.product(crops, ["N", "R"]):
                    pictures[number] = poster_picture(colour, orientation, tiles, crop, rotation)
                    number += 1
    number = 14000
    for index in range(192):
        if index < 48 and (index // 12) % 2 == 1:
            continue  # no 2-up booklet with the pages read top to bottom
        pictures[number] = booklet_nup_picture(index)
        number += 1
    return pictures


# The two sheets every staple and punch picture shows: a portrait page, and a landscape page beside it.
PORTRAIT = (1, 0, 15, 21)
LANDSCAPE = (18, 2, 43, 19)


def staple_corner(canvas, sheet, corner):
    """One staple across the corner ("TL", "TR", "BL", "BR")."""
    left, top, right, bottom = sheet
    x0, dx = (left + 2, 1) if corner[1] == "L" else (right - 2, -1)
    y0, dy = (top + 4, -1) if corner[0] == "T" else (bottom - 4, 1)
    for i in range(3):
        canvas.put(x0 + dx * i, y0 + dy * i, STAPLE)


def along_edge(sheet, edge, count):
    """The centres of count marks spread along an edge ("L", "T", "R", "B"), 2 pixels inside it."""
    left, top, right, bottom = sheet
    if edge in "LR":
        x = left + 2 if edge == "L" else right - 2
        return [(x, top + (bottom - top) * (2 * k + 1) // (2 * count)) for k in range(count)], True
    y = top + 2 if edge == "T" else bottom - 2
    return [(left + (right - left) * (2 * k + 1) // (2 * count), y) for k in range(count)], False


def staples_on_edge(canvas, sheet, edge, count):
    centres, vertical = along_edge(sheet, edge, count)
    left, top, right, bottom = sheet
    room = ((bottom - top) if vertical else (right - left)) // count
    for x, y in centres:
        for d in ((-1, 0, 1) if room >= 5 else (0, 1)):  # short staples where they would run together
            if vertical:
                canvas.put(x, y + d, STAPLE)
            else:
                canvas.put(x + d, y, STAPLE)


def holes_on_edge(canvas, sheet, edge, count):
    centres, vertical = along_edge(sheet, edge, count)
    for x, y in centres:
        x, y = (x, y - 1) if vertical else (x - 1, y)  # each hole is 2 x 2 around its centre
        canvas.box(x, y, x + 1, y + 1, GREY)


def two_sheets(mark):
    """The portrait and the landscape page, each marked by mark(canvas, sheet, which)."""
    canvas = Canvas(FINISH_W, FINISH_H)
    for which, sheet in (("P", PORTRAIT), ("L", LANDSCAPE)):
        canvas.box(*sheet, BLACK, WHITE)
        mark(canvas, sheet, which)
    return canvas


def position(name, which):
    """A position name such as "P_TL_L_TR" read for the portrait ("P") or the landscape ("L") page."""
    parts = name.split("_")
    return parts[1] if which == "P" else parts[3]


def one_staple(name):
    return two_sheets(lambda c, sheet, which: staple_corner(c, sheet, position(name, which)))


def edge_staples(name, count):
    return two_sheets(lambda c, sheet, which: staples_on_edge(c, sheet, position(name, which), count))


def edge_holes(name, count):
    return two_sheets(lambda c, sheet, which: holes_on_edge(c, sheet, position(name, which), count))


def sets_picture(stacks):
    """Stacks of numbered sheets, each sheet half hidden behind the next: collated 123 123, or 11 22 33."""
    canvas = Canvas(FINISH_W, FINISH_H)
    width, step = 8, 6  # the step leaves each number clear of the edges around it
    stack_width = step * (len(stacks[0]) - 1) + width
    gap = (FINISH_W - len(stacks) * stack_width) // (len(stacks) - 1) if len(stacks) > 1 else 0
    for s, pages in enumerate(stacks):
        left = s * (stack_width + gap)
        for i, number in enumerate(pages):
            x, y = left + step * i, 2 * (len(pages) - 1 - i) + 1
            canvas.box(x, y, x + width - 1, y + 15, BLACK, WHITE)
            canvas.digit(x + 2, y + 2, number)
    return canvas


def fold_picture(path, printed_side, staple=False, nested=1):
    """The edge-on view of a folded sheet: path is its line, printed_side (+1 or -1) the side along
    the path that carries the print, drawn in blue beside the paper (0: not shown, as in a booklet,
    whose sheets lie too close for it)."""
    canvas = Canvas(FINISH_W, FINISH_H)
    for n in range(nested):
        points = [(x + n * sx, y + n * sy) for (x, y, sx, sy) in path]
        segments = list(zip(points, points[1:]))
        for (x0, y0), (x1, y1) in segments if printed_side else []:
            # The print lies beside the paper across its main direction: above or below a flat run, to
            # the side of an upright one.
            flat = abs(x1 - x0) >= abs(y1 - y0)
            nx = 0 if flat else (y1 > y0) - (y1 < y0)
            ny = (x0 > x1) - (x0 < x1) if flat else 0
            canvas.line(x0 + nx * printed_side, y0 + ny * printed_side, x1 + nx * printed_side,
                        y1 + ny * printed_side, PRINTED)
        for (x0, y0), (x1, y1) in segments:
            canvas.line(x0, y0, x1, y1, BLACK)
    if staple:
        # A saddle staple through the spine of the nested sheets.
        canvas.line(3, 10, 3, 12, STAPLE)
        canvas.line(3, 10, 13, 10, STAPLE)
        canvas.line(3, 12, 13, 12, STAPLE)
    return canvas


# Each path point: x, y, and the step it takes for each further sheet nested in the fold of a booklet.
# The paths run so that the side facing into the fold is this side of them.
INSIDE = 1
BI_FOLD = [(40, 4, 0, 2), (8, 4, 2, 2), (5, 7, 2, 2), (5, 15, 2, -2), (8, 18, 2, -2), (40, 18, 0, -2)]
C_FOLD = [(10, 11, 0, 0), (38, 11, 0, 0), (38, 4, 0, 0), (5, 4, 0, 0), (5, 18, 0, 0), (40, 18, 0, 0)]
Z_FOLD = [(4, 4, 0, 0), (38, 4, 0, 0), (38, 11, 0, 0), (6, 11, 0, 0), (6, 18, 0, 0), (40, 18, 0, 0)]


def z_fold_half_sheet(mark=None):
    """A large sheet folded in a Z to the page size, bound on the left: its face with the binding marks,
    and the edge-on view of its fold (the bound panel, then the two half panels folded back)."""
    canvas = Canvas(FINISH_W, FINISH_H)
    canvas.box(*PORTRAIT, BLACK, WHITE)
    if mark:
        mark(canvas, PORTRAIT)
    for x0, y0, x1, y1 in ((20, 6, 42, 6), (42, 6, 42, 10), (42, 10, 31, 10), (31, 10, 31, 14),
                           (31, 14, 42, 14)):
        canvas.line(x0, y0, x1, y1, BLACK)
    return canvas


def z_fold_pictures():
    """Left-bound pictures, and their right-bound twins drawn mirrored."""
    staple = lambda corner: lambda c, sheet: staple_corner(c, sheet, corner)
    staples = lambda count: lambda c, sheet: staples_on_edge(c, sheet, "L", count)
    holes = lambda count: lambda c, sheet: holes_on_edge(c, sheet, "L", count)
    left_bound = {55252: None, 55240: staple("TL"), 55243: staple("BL"), 55244: staples(2), 55246: staples(4),
                  55248: holes(2), 55250: holes(4)}
    right_twin = {55252: 55239, 55240: 55241, 55243: 55242, 55244: 55245, 55246: 55247, 55248: 55249,
                  55250: 55251}
    pictures = {}
    for number, mark in left_bound.items():
        pictures[number] = z_fold_half_sheet(mark)
        pictures[right_twin[number]] = pictures[number].mirrored()
    return pictures


def device_link_picture():
    """The printer, with its status light on."""
    canvas = Canvas(32, 22)
    canvas.box(9, 1, 22, 8, BLACK, WHITE)  # the paper in the input tray
    canvas.box(3, 7, 28, 18, BLACK, (190, 190, 190))
    canvas.box(7, 14, 24, 16, BLACK, GREY)  # the output slot
    canvas.box(24, 9, 26, 11, BLACK, GREEN)
    return canvas


EDGES = ["P_L_L_T", "P_T_L_R", "P_B_L_L", "P_R_L_B"]


def finisher_pictures():
    """Every picture of the finisher summary, by resource number."""
    pictures = {10022: sets_picture([[1, 2, 3], [1, 2, 3]]), 10023: sets_picture([[1, 1], [2, 2], [3, 3]])}
    for number, name in ((58014, "P_TL_L_TL"), (55122, "P_TL_L_TR"), (55120, "P_BL_L_TL"), (55123, "P_TR_L_BR"),
                         (55121, "P_BR_L_BL")):
        pictures[number] = one_staple(name)
    for i, edge in enumerate(EDGES):
        pictures[55151 + i] = edge_staples(edge, 2)
        pictures[55189 + i] = edge_holes(edge, 2)  # the 2 and 3 hole set, shown by its two holes
        pictures[55193 + i] = edge_holes(edge, 4)
    for number, edge in ((58005, "P_L_L_T"), (58007, "P_T_L_R"), (58004, "P_B_L_L"), (58006, "P_R_L_B")):
        pictures[number] = edge_staples(edge, 4)
    pictures.update(z_fold_pictures())
    for number, path, printed, nested, staple in (
            (55678, BI_FOLD, INSIDE, 1, False), (55679, BI_FOLD, -INSIDE, 1, False), (55680, BI_FOLD, 0, 3, False),
            (55681, BI_FOLD, 0, 3, True), (55682, C_FOLD, INSIDE, 1, False), (55683, C_FOLD, -INSIDE, 1, False),
            (55684, Z_FOLD, INSIDE, 1, False), (55685, Z_FOLD, -INSIDE, 1, False)):
        pictures[number] = fold_picture(path, printed, staple, nested)
    pictures[55300] = device_link_picture()
    return pictures


FINISHER_IDS = [10022, 10023, *range(55120, 55124), *range(55151, 55155), *range(55189, 55197),
                *range(55239, 55253), *range(55678, 55686), *range(58004, 58008), 58014, 55300]


# The mixed-size previews' pictures (ui/dialogs/mix_size_tables.cpp): the main preview's 770 ids with
# the two plain pages, the second sheet's 64 ids with its two plain pages, and the page-description
# preview's layers that the finishing preview's pictures do not already give. Named in the resource
# script by preview/mix_pictures.rc, which this writes too.
def mix_ids():
    extra = [24700 + c1 for c1 in range(128) if c1 & 0x10]  # a big sheet without Z-fold
    named = [*range(24040, 24071, 2), *range(26100, 26104)]
    fixed = [24034, 24035, 24038, 24039, 24156, 23805, 23806, 23807, 23823, 23825, 23827, 23828, 23830, 23832]
    return sorted({*range(55800, 56570), *range(27200, 27266), *range(24400, 24656), *extra,
                   *range(24900, 25156), *named, *fixed})


def write_previews():
    (HERE / "preview").mkdir(exist_ok=True)
    layouts = layout_pictures()
    for number in PREVIEW_IDS:
        if number in layouts:
            layouts[number].write(f"preview/p{number}.bmp")
            continue
        w, h, pixel = id_picture(number)
        write_bmp(f"preview/p{number}.bmp", w, h, pixel)
    mix = mix_ids()
    for number in mix:
        w, h, pixel = id_picture(number)
        write_bmp(f"preview/p{number}.bmp", w, h, pixel)
    (HERE / "preview" / "mix_pictures.rc").write_text(
        "// The mixed-size previews' pictures, written by make_images.py.\n"
        + "".join(f'{number} BITMAP "preview/p{number}.bmp"\n' for number in mix))
    pictures = finisher_pictures()
    assert sorted(pictures) == sorted(FINISHER_IDS)
    for number in FINISHER_IDS:
        pictures[number].write(f"preview/p{number}.bmp")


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
    write_bmp("special_pages_up.bmp", 11, 11, arrow_picture(True, BLACK))
    write_bmp("special_pages_down.bmp", 11, 11, arrow_picture(False, BLACK))
    write_bmp("special_pages_up_off.bmp", 11, 11, arrow_picture(True, GREY))
    write_bmp("special_pages_down_off.bmp", 11, 11, arrow_picture(False, GREY))
    write_bmp("add_covers_button.bmp", 32, 32, cover_picture)
    write_bmp("add_inserts_button.bmp", 32, 32, insert_picture)
    write_bmp("add_exceptions_button.bmp", 32, 32, exception_picture)
    write_bmp("special_pages_keep_own.bmp", 32, 32, keep_own_picture)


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
