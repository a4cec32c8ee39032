#!/usr/bin/env python3
"""Draws the program logo and writes assets/pelq_icon.png and assets/pelq.ico.

Run by hand after changing the drawing; the results are committed. Standard library only:
every pixel is the coverage of a few shapes, sampled on a sub-pixel grid.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = 5  # per axis and pixel

TOP = (0x7a, 0x4c, 0xe8)      # violet, top of the tile
BOTTOM = (0x2b, 0x1b, 0x4f)   # the band colour, bottom of the tile
FISH = (0xf5, 0xf1, 0xff)
EYE = (0x3b, 0x23, 0x7a)
WAVE = (0xc9, 0xbd, 0xf0)


def in_round_rect(x, y, x0, y0, x1, y1, r):
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r and x0 <= x <= x1 and y0 <= y <= y1


def in_fish(x, y):
    # Body: an ellipse leaning slightly upward; tail: a notched triangle behind it.
    bx, by, ax, ay = 0.56, 0.47, 0.25, 0.15
    if ((x - bx) / ax) ** 2 + ((y - by) / ay) ** 2 <= 1.0:
        return True
    if 0.18 <= x <= 0.36:
        t = (0.36 - x) / 0.18           # 0 at the body, 1 at the tail's end
        half = 0.03 + 0.13 * t
        notch = 0.06 * t * t
        d = abs(y - by)
        return notch <= d <= half
    return False


def in_eye(x, y):
    return (x - 0.70) ** 2 + (y - 0.43) ** 2 <= 0.032 ** 2


def in_wave(x, y):
    if not 0.2 <= x <= 0.8:
        return False
    yc = 0.75 + 0.035 * math.sin((x - 0.2) / 0.6 * 2 * math.pi * 1.5)
    return abs(y - yc) <= 0.028


def pixel(size, px, py):
    """RGBA of one pixel, by coverage of sub-samples."""
    acc = [0.0, 0.0, 0.0, 0.0]
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = (px + (sx + 0.5) / SAMPLES) / size
            y = (py + (sy + 0.5) / SAMPLES) / size
            if not in_round_rect(x, y, 0.03, 0.03, 0.97, 0.97, 0.2):
                continue
            if in_eye(x, y):
                col = EYE
            elif in_fish(x, y):
                col = FISH
            elif in_wave(x, y):
                col = WAVE
            else:
                col = tuple(round(a + (b - a) * y) for a, b in zip(TOP, BOTTOM))
            acc[0] += col[0]
            acc[1] += col[1]
            acc[2] += col[2]
            acc[3] += 1.0
    n = SAMPLES * SAMPLES
    if acc[3] == 0:
        return (0, 0, 0, 0)
    return (round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]),
            round(255 * acc[3] / n))


def render(size):
    return [[pixel(size, x, y) for x in range(size)] for y in range(size)]


def png(rows):
    h, w = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def dib(rows):
    """One icon image as a 32-bit BMP: header, BGRA rows bottom-up, then the AND mask."""
    h, w = len(rows), len(rows[0])
    header = struct.pack("<IiiHHIIiiII", 40, w, 2 * h, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((p[2], p[1], p[0], p[3])) for row in reversed(rows) for p in row)
    stride = ((w + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x, p in enumerate(row):
            if p[3] == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return header + pixels + bytes(mask)


def ico(images):
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    blobs = []
    for rows in images:
        size = len(rows)
        blob = dib(rows)
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
        blobs.append(blob)
    return out + b"".join(blobs)


def main():
    with open(os.path.join(HERE, "pelq_icon.png"), "wb") as f:
        f.write(png(render(256)))
    with open(os.path.join(HERE, "pelq.ico"), "wb") as f:
        f.write(ico([render(s) for s in (16, 24, 32, 48, 64, 256)]))


if __name__ == "__main__":
    main()
