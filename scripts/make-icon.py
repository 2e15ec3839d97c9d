#!/usr/bin/env python3
"""Writes the window icon, resources/images/image.ico.

One 32 x 32 image at 32 bits per pixel: a blue rounded square with a white minus sign, stored as
an uncompressed bottom-up BGRA bitmap followed by its 1-bit AND mask (4,286 bytes in all).
Standard library only, so the icon can be remade anywhere the project builds.
"""

import os
import struct
import sys

SIZE = 32
INSET = 1            # transparent border around the square
RADIUS = 7.0         # corner radius of the square
SAMPLES = 4          # supersampling per axis, for smooth corners
TOP = (0x4A, 0x9B, 0xFF)     # gradient, top row (R, G, B)
BOTTOM = (0x1E, 0x5C, 0xD6)  # gradient, bottom row
WHITE = (0xFF, 0xFF, 0xFF)
MINUS = (8.0, 14.0, 24.0, 18.0)  # left, top, right, bottom of the minus sign

OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "images", "image.ico")


def inside_square(x, y):
    left, top, right, bottom = INSET, INSET, SIZE - INSET, SIZE - INSET
    cx = min(max(x, left + RADIUS), right - RADIUS)
    cy = min(max(y, top + RADIUS), bottom - RADIUS)
    inside_box = left <= x <= right and top <= y <= bottom
    return inside_box and (x - cx) ** 2 + (y - cy) ** 2 <= RADIUS ** 2


def inside_minus(x, y):
    left, top, right, bottom = MINUS
    return left <= x < right and top <= y < bottom


def coverage(px, py, test):
    hits = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            if test(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES):
                hits += 1
    return hits / (SAMPLES * SAMPLES)


def mix(a, b, t):
    return tuple(round(ca + (cb - ca) * t) for ca, cb in zip(a, b))


def pixel(px, py):
    """(R, G, B, A) of one pixel, rows counted from the top."""
    alpha = coverage(px, py, inside_square)
    base = mix(TOP, BOTTOM, py / (SIZE - 1))
    rgb = mix(base, WHITE, coverage(px, py, inside_minus))
    return rgb + (round(255 * alpha),)


def icon_bytes():
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    colour = bytearray()
    mask = bytearray()
    for row in reversed(rows):  # bitmaps are stored bottom-up
        for r, g, b, a in row:
            colour += bytes((b, g, r, a))
        bits = 0
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits |= 1 << (SIZE - 1 - x)
        mask += struct.pack(">I", bits)  # 32 pixels fill exactly one 4-byte mask row
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    image = header + bytes(colour) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


def main():
    data = icon_bytes()
    if len(data) != 4286:
        sys.exit("make-icon: expected 4286 bytes, made %d" % len(data))
    os.makedirs(os.path.dirname(OUTPUT), exist_ok=True)
    with open(OUTPUT, "wb") as out:
        out.write(data)
    print("make-icon: wrote %s (%d bytes)" % (os.path.normpath(OUTPUT), len(data)))


if __name__ == "__main__":
    main()
