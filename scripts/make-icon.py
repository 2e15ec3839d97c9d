#!/usr/bin/env python3
"""Draws the tool's icon: a blue rounded square with a white minus sign.

Without arguments, writes the window icon, resources/images/image.ico: one 32 x 32 image at 32
bits per pixel, stored as an uncompressed bottom-up BGRA bitmap followed by its 1-bit AND mask
(4,286 bytes in all).

With "svg SIZE OUTPUT", writes the same design as SVG for the desktop's icon theme. For a pixel
SIZE every edge lies on that size's pixel grid, so that the small sizes stay crisp: the minus sign
keeps an even height about the centre and a border of at least one pixel is kept. "svg scalable
OUTPUT" writes the 32-unit design with a viewBox, to be scaled freely.

Standard library only, so the icons can be remade anywhere the project builds.
"""

import math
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


def snap(value):
    """Nearest whole pixel, halves rounded up."""
    return int(math.floor(value + 0.5))


def hex_colour(rgb):
    return "#%02x%02x%02x" % rgb


SVG = """<svg xmlns="http://www.w3.org/2000/svg"{size_attributes} viewBox="0 0 {size} {size}">
  <defs>
    <linearGradient id="face" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="0" y2="{size}">
      <stop offset="0" stop-color="{top}"/>
      <stop offset="1" stop-color="{bottom}"/>
    </linearGradient>
  </defs>
  <rect x="{inset:g}" y="{inset:g}" width="{side:g}" height="{side:g}" rx="{radius:g}" fill="url(#face)"/>
  <rect x="{minus_left:g}" y="{minus_top:g}" width="{minus_width:g}" height="{minus_height:g}" fill="{minus}"/>
</svg>
"""


def svg_text(size, pixel_grid):
    """The design drawn on a size x size canvas; snapped to whole pixels when pixel_grid is set."""
    scale = size / SIZE
    left, top, right, bottom = MINUS
    if pixel_grid:
        inset = max(1, snap(INSET * scale))
        half_height = max(1, snap((bottom - top) * scale / 2))
        minus_left = snap(left * scale)
        minus_top = size // 2 - half_height
        minus_width, minus_height = size - 2 * minus_left, 2 * half_height
        size_attributes = ' width="%d" height="%d"' % (size, size)
    else:
        inset = INSET * scale
        minus_left, minus_top = left * scale, top * scale
        minus_width, minus_height = (right - left) * scale, (bottom - top) * scale
        size_attributes = ""
    return SVG.format(size_attributes=size_attributes, size=size, top=hex_colour(TOP), bottom=hex_colour(BOTTOM),
                      inset=inset, side=size - 2 * inset, radius=RADIUS * scale, minus_left=minus_left,
                      minus_top=minus_top, minus_width=minus_width, minus_height=minus_height,
                      minus=hex_colour(WHITE))


def write_svg(size_argument, output):
    if size_argument == "scalable":
        text = svg_text(SIZE, pixel_grid=False)
    else:
        text = svg_text(int(size_argument), pixel_grid=True)
    with open(output, "w") as out:
        out.write(text)


def write_window_icon():
    data = icon_bytes()
    if len(data) != 4286:
        sys.exit("make-icon: expected 4286 bytes, made %d" % len(data))
    os.makedirs(os.path.dirname(OUTPUT), exist_ok=True)
    with open(OUTPUT, "wb") as out:
        out.write(data)
    print("make-icon: wrote %s (%d bytes)" % (os.path.normpath(OUTPUT), len(data)))


def main(arguments):
    if not arguments:
        write_window_icon()
    elif len(arguments) == 3 and arguments[0] == "svg":
        write_svg(arguments[1], arguments[2])
    else:
        sys.exit("usage: make-icon.py [svg SIZE|scalable OUTPUT]")


if __name__ == "__main__":
    main(sys.argv[1:])
