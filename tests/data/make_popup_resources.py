#!/usr/bin/env python3
"""Writes what the popup tests' resource libraries hold besides their menu, so no binary file is kept.

usage: make_popup_resources.py OUTDIR

  strings.rc   captions of every extra item 920..998: "Item <id>", item 998 a caption of 300 characters
  icon.ico     16 x 16 tray image (one for 700, 701 and 702)
  wide.bmp     24 x 16, solid WIDE_COLOUR: the picture of item 930
  square.bmp   16 x 16, solid SQUARE_COLOUR: the picture of item 931
The tests find the pictures on the screen by these colours (tests/support/popup_probe.h names them too).
"""
import os
import struct
import sys

WIDE_COLOUR = (0, 200, 100)
SQUARE_COLOUR = (200, 0, 150)
ICON_COLOUR = (30, 60, 200)
LONG_CAPTION_ID = 998
LONG_CAPTION_LENGTH = 300


def bmp_rows(width, height, colour):
    row = bytes((colour[2], colour[1], colour[0])) * width
    row += b"\0" * ((4 - len(row) % 4) % 4)
    return row * height


def write_bmp(path, width, height, colour):
    rows = bmp_rows(width, height, colour)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(struct.pack("<2sIHHI", b"BM", 14 + len(header) + len(rows), 0, 0, 14 + len(header)))
        f.write(header + rows)


def write_ico(path, size, colour):
    pixels = bytes((colour[2], colour[1], colour[0], 255)) * (size * size)
    mask = b"\0" * (4 * size)  # 16 mask bits a row, padded to 32: every pixel opaque
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + pixels + mask
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, 1))
        f.write(struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 6 + 16))
        f.write(image)


def write_strings(path):
    with open(path, "w", encoding="utf-8") as f:
        f.write("STRINGTABLE\nBEGIN\n")
        for item_id in range(920, 999):
            caption = f"Item {item_id}"
            if item_id == LONG_CAPTION_ID:
                caption += " " + "w" * (LONG_CAPTION_LENGTH - len(caption) - 1)
            f.write(f'    {item_id} "{caption}"\n')
        f.write("END\n")


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_strings(os.path.join(out, "strings.rc"))
    write_ico(os.path.join(out, "icon.ico"), 16, ICON_COLOUR)
    write_bmp(os.path.join(out, "wide.bmp"), 24, 16, WIDE_COLOUR)
    write_bmp(os.path.join(out, "square.bmp"), 16, 16, SQUARE_COLOUR)


if __name__ == "__main__":
    main()
