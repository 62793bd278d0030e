#!/usr/bin/env python3
"""make_icon.py MAP ICO: writes the Windows icon drawn in the text pixel map
MAP (colour lines "letter rrggbb", a blank line, then one line of letters a
row, "." transparent) as ICO: one 32-bit image with its transparency mask."""

import struct
import sys


def read_map(path):
    colours, rows = {}, []
    for line in open(path):
        line = line.rstrip("\n")
        if line.startswith("#") or not line:
            continue
        parts = line.split()
        if len(parts) == 2 and len(parts[0]) == 1 and not rows:
            colours[parts[0]] = int(parts[1], 16)
        else:
            rows.append(line)
    width = len(rows[0])
    if any(len(row) != width for row in rows) or width % 8:
        sys.exit("%s: rows of unequal length, or not a multiple of 8" % path)
    for row in rows:
        for letter in row:
            if letter != "." and letter not in colours:
                sys.exit("%s: no colour for %r" % (path, letter))
    return colours, rows


def icon(colours, rows):
    width, height = len(rows[0]), len(rows)
    pixels = b""
    mask = b""
    for row in reversed(rows):  # a DIB stands bottom up
        bits = 0
        for letter in row:
            colour = colours.get(letter, 0)
            alpha = 0 if letter == "." else 255
            pixels += struct.pack("<BBBB", colour & 255, colour >> 8 & 255, colour >> 16, alpha)
            bits = bits << 1 | (letter == ".")
        line = bits.to_bytes(width // 8, "big")
        mask += line + b"\0" * (-len(line) % 4)
    # The height of an icon's DIB counts the image and its mask.
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 32, 0,
                         len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + pixels + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(image),
                        len(directory) + 16)
    return directory + entry + image


def main():
    colours, rows = read_map(sys.argv[1])
    with open(sys.argv[2], "wb") as out:
        out.write(icon(colours, rows))


if __name__ == "__main__":
    main()
