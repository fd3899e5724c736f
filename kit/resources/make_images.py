#!/usr/bin/env python3
"""Draws the kit's tray icons and menu-item bitmaps, so no binary image is kept in the repository.

usage: make_images.py OUTDIR

Writes two sets with the same file names: OUTDIR/res for the language resource libraries and OUTDIR/bmp
for the bitmap library. The sets differ in the printer's body colour, so a test or a screenshot can tell
which library an image came from.
  icon700.ico, icon701.ico, icon702.ico  16 x 16 and 24 x 24, 32 bits: printer with a green, yellow, red
                                         status mark; the 24-pixel image (the small-icon size at 144 DPI)
                                         has cream paper, so a test can tell which size the shell received
  item<id>.bmp                            16 x 16, 24 bits: the pictures of the sample's extra menu items
"""
import os
import struct
import sys

SIZE = 16
CLEAR = None  # transparent icon pixel

WHITE = (255, 255, 255)
PAPER = (250, 250, 250)
LARGE_PAPER = (255, 236, 170)
OUTLINE = (40, 40, 40)
MARKS = {700: (0, 170, 0), 701: (235, 190, 0), 702: (215, 0, 0)}
BODY = {"res": (110, 110, 110), "bmp": (50, 90, 160)}


class Canvas:
    def __init__(self, fill, size=SIZE):
        self.size = size
        self.px = [[fill] * size for _ in range(size)]

    def scaled(self, size, recolour):
        """The same picture at another size (nearest pixel), with colours swapped as recolour says."""
        out = Canvas(CLEAR, size)
        for y in range(size):
            for x in range(size):
                p = self.px[y * self.size // size][x * self.size // size]
                out.px[y][x] = recolour.get(p, p)
        return out

    def rect(self, x0, y0, x1, y1, colour):  # inclusive corners
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.px[y][x] = colour

    def frame(self, x0, y0, x1, y1, colour):
        self.rect(x0, y0, x1, y0, colour)
        self.rect(x0, y1, x1, y1, colour)
        self.rect(x0, y0, x0, y1, colour)
        self.rect(x1, y0, x1, y1, colour)

    def disc(self, cx, cy, r, colour):
        for y in range(SIZE):
            for x in range(SIZE):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.px[y][x] = colour


def printer_icon(icon_id, body):
    c = Canvas(CLEAR)
    c.rect(4, 1, 11, 5, PAPER)          # sheet in the input tray
    c.frame(4, 1, 11, 5, OUTLINE)
    c.rect(1, 5, 14, 11, body)          # body
    c.frame(1, 5, 14, 11, OUTLINE)
    c.rect(3, 10, 12, 13, PAPER)        # sheet coming out
    c.frame(3, 10, 12, 13, OUTLINE)
    c.disc(11.5, 11.5, 4, OUTLINE)      # status mark, bottom right
    c.disc(11.5, 11.5, 3, MARKS[icon_id])
    return c


def item_picture(item_id, ink):
    c = Canvas(WHITE)
    if item_id == 920:                  # nozzle check: staggered test lines
        for i, y in enumerate(range(2, 14, 2)):
            c.rect(2 + (i % 2) * 2, y, 11 + (i % 2) * 2, y, ink)
    elif item_id == 921:                # head cleaning: a drop
        c.disc(7.5, 10, 4, ink)
        for y in range(2, 8):
            half = (y - 2) // 2
            c.rect(7 - half, y, 8 + half, y, ink)
    elif item_id == 930:                # driver update: arrow down onto a tray
        c.rect(6, 1, 9, 7, ink)
        for i in range(5):
            c.rect(3 + i, 8 + i, 12 - i, 8 + i, ink)
        c.rect(1, 14, 14, 14, OUTLINE)
    elif item_id == 931:                # order ink: cartridge
        c.rect(6, 1, 9, 3, OUTLINE)
        c.rect(4, 4, 11, 14, ink)
        c.frame(4, 4, 11, 14, OUTLINE)
    elif item_id == 932:                # printer details: window with text lines
        c.frame(1, 2, 14, 13, OUTLINE)
        c.rect(1, 2, 14, 4, ink)
        for y in (7, 9, 11):
            c.rect(3, y, 12, y, OUTLINE)
    elif item_id == 950:                # online manual: page with a folded corner
        c.frame(3, 1, 12, 14, OUTLINE)
        c.rect(10, 1, 12, 3, ink)
        for y in (5, 7, 9, 11):
            c.rect(5, y, 10, y, ink)
    else:
        raise ValueError(f"no picture for item {item_id}")
    return c


ITEM_IDS = (920, 921, 930, 931, 932, 950)


def bgr(colour):
    return bytes((colour[2], colour[1], colour[0]))


def write_bmp(path, canvas):
    rows = b"".join(b"".join(bgr(p) for p in canvas.px[y]) for y in reversed(range(SIZE)))
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(struct.pack("<2sIHHI", b"BM", 14 + len(header) + len(rows), 0, 0, 14 + len(header)))
        f.write(header + rows)


def ico_image(canvas):
    size = canvas.size
    row_mask_bytes = (size + 31) // 32 * 4  # AND-mask rows are padded to 32 bits
    colour = b""
    mask = b""
    for y in reversed(range(size)):  # bottom-up rows
        bits = 0
        for x, p in enumerate(canvas.px[y]):
            if p is None:
                colour += b"\0\0\0\0"
                bits |= 1 << (row_mask_bytes * 8 - 1 - x)
            else:
                colour += bgr(p) + b"\xff"
        mask += bits.to_bytes(row_mask_bytes, "big")
    # The image header counts the colour and mask halves together, hence twice the height.
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return header + colour + mask


def write_ico(path, canvases):
    images = [ico_image(c) for c in canvases]
    offset = 6 + 16 * len(images)
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, len(images)))
        for canvas, image in zip(canvases, images):
            f.write(struct.pack("<BBBBHHII", canvas.size, canvas.size, 0, 0, 1, 32, len(image), offset))
            offset += len(image)
        for image in images:
            f.write(image)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    for variant, body in BODY.items():
        folder = os.path.join(sys.argv[1], variant)
        os.makedirs(folder, exist_ok=True)
        for icon_id in MARKS:
            small = printer_icon(icon_id, body)
            write_ico(os.path.join(folder, f"icon{icon_id}.ico"), [small, small.scaled(24, {PAPER: LARGE_PAPER})])
        for item_id in ITEM_IDS:
            write_bmp(os.path.join(folder, f"item{item_id}.bmp"), item_picture(item_id, body))


if __name__ == "__main__":
    main()
