#!/usr/bin/env python3
"""Draws the small pictures of the thumbnail grids, the busy spinner and the
small push buttons and the icon of the import queue.

Run in this folder; it rewrites the PNG and GIF files beside it. Standard
library only, so the pictures can be remade on any machine.
"""
import math
import struct
import zlib

SHADOW = 0.40  # strongest shadow opacity, next to the thumbnail


def png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a), 0..255."""
    rows = b""
    for y in range(height):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


def fall(d):
    """Shadow strength at distance d (0..8) from the thumbnail's edge."""
    t = max(0.0, 1.0 - d / 8.0)
    return SHADOW * t * t


def shade(a):
    return (0, 0, 0, int(round(255 * max(0.0, min(1.0, a)))))


def lzw(indices, min_code_size):
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    table = {bytes([i]): i for i in range(clear)}
    next_code, size = end + 1, min_code_size + 1
    out, bits, nbits = bytearray(), 0, 0

    def emit(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    emit(clear)
    w = b""
    for i in indices:
        wc = w + bytes([i])
        if wc in table:
            w = wc
            continue
        emit(table[w])
        if next_code < 4096:
            table[wc] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear)
            table = {bytes([k]): k for k in range(clear)}
            next_code, size = end + 1, min_code_size + 1
        w = bytes([i])
    if w:
        emit(table[w])
    emit(end)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def spinner_gif(path, size=14, frames=8):
    # Palette: 0 transparent, 1..8 greys from light to dark.
    palette = [(255, 255, 255)] + [(int(200 - 20 * k),) * 3 for k in range(8)]
    palette += [(0, 0, 0)] * (16 - len(palette))
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", size, size, 0xF3, 0, 0)  # global table of 16 colours
    for rgb in palette:
        data += bytes(rgb)
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    c = (size - 1) / 2.0
    for f in range(frames):
        pixels = []
        for y in range(size):
            for x in range(size):
                index = 0
                for k in range(8):
                    angle = 2 * math.pi * k / 8
                    dx, dy = c + 4.6 * math.cos(angle) - x, c + 4.6 * math.sin(angle) - y
                    if dx * dx + dy * dy <= 2.1:
                        # the dot `f` steps ahead is the darkest
                        index = 1 + ((k - f) % 8)
                pixels.append(index)
        data += b"\x21\xF9\x04\x09" + struct.pack("<H", 10) + b"\x00\x00"  # 100 ms, transparent 0
        data += b"\x2C" + struct.pack("<HHHHB", 0, 0, size, size, 0)
        data += b"\x04"
        stream = lzw(pixels, 4)
        for i in range(0, len(stream), 255):
            block = stream[i:i + 255]
            data += bytes([len(block)]) + block
        data += b"\x00"
    data += b"\x3B"
    with open(path, "wb") as f:
        f.write(data)


def import_movie_icon(path, size=48):
    """A strip of film with an arrow pointing down into it, 4x4 supersampled."""

    def sample(x, y):
        # Arrow: a shaft and a head, drawn over the film.
        if 20 <= x <= 28 and 2 <= y <= 18:
            return (64, 156, 230, 255)
        if 10 <= y <= 30 and abs(x - 24) <= (30 - y) * 0.75 and y >= 18:
            return (64, 156, 230, 255)
        # Film: a rounded frame with holes along the top and bottom edges.
        left, top, right, bottom, r = 4, 20, 44, 44, 3
        cx = min(max(x, left + r), right - r)
        cy = min(max(y, top + r), bottom - r)
        if (x - cx) ** 2 + (y - cy) ** 2 > r * r:
            return (0, 0, 0, 0)
        if (top + 2 <= y <= top + 5 or bottom - 5 <= y <= bottom - 2) and (x - left) % 6 in (2, 3, 4) \
                and left + 2 <= x <= right - 2:
            return (0, 0, 0, 0)
        if left + 3 <= x <= right - 3 and top + 8 <= y <= bottom - 8:
            return (120, 120, 128, 255)
        return (214, 214, 220, 255)

    def pixel(x, y):
        total = [0, 0, 0, 0]
        for sy in range(4):
            for sx in range(4):
                r, g, b, a = sample(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4)
                total[0] += r * a
                total[1] += g * a
                total[2] += b * a
                total[3] += a
        if total[3] == 0:
            return (0, 0, 0, 0)
        return (total[0] // total[3], total[1] // total[3], total[2] // total[3], total[3] // 16)

    png(path, size, size, pixel)


def main():
    png("ic_bottom_shadow.png", 1, 8, lambda x, y: shade(fall(y)))
    png("ic_right_shadow.png", 8, 1, lambda x, y: shade(fall(x)))
    png("ic_lower_right_fade.png", 8, 8, lambda x, y: shade(fall(math.hypot(x, y))))
    # The right shadow fading in along the thumbnail's top edge, and the
    # bottom shadow along its left edge.
    png("ic_upper_right_fade.png", 8, 8, lambda x, y: shade(fall(x) * (y + 1) / 8.0))
    png("ic_lower_left_fade.png", 8, 8, lambda x, y: shade(fall(y) * (x + 1) / 8.0))

    def blank(x, y):
        if x in (0, 223) or y in (0, 126):
            return (150, 150, 150, 255)
        g = 214 - int(20 * y / 127)
        return (g, g, g, 255)

    png("thumbnail_blank.png", 224, 127, blank)
    png("prefs_frame.png", 16, 16, prefs_frame)
    spinner_gif("spinner_14.gif")
    for name, top, bottom in SMALL_BUTTONS:
        png(name, 20, 25, small_button(20, 25, top, bottom))
    import_movie_icon("import_movie_normal.png")


# The small push buttons (border images sliced 2 3 2 3): name, colour at the
# top and at the bottom.
SMALL_BUTTONS = [
    ("button_sm_green_normal.png", (214, 232, 40), (176, 196, 0)),
    ("button_sm_green_hover.png", (228, 242, 90), (196, 216, 20)),
    ("button_sm_green_active.png", (160, 178, 0), (196, 216, 20)),
    ("button_sm_dkgray_normal.png", (78, 78, 78), (52, 52, 52)),
    ("button_sm_dkgray_hover.png", (96, 96, 96), (66, 66, 66)),
    ("button_sm_dkgray_active.png", (44, 44, 44), (66, 66, 66)),
    ("button_sm_dkgray_disabled.png", (60, 60, 60), (50, 50, 50)),
]


def small_button(width, height, top, bottom):
    """A rounded button face with a vertical gradient and a dark outline."""

    def pixel(x, y):
        # Corners of radius 2: the outermost corner pixel is left out.
        corner = (x in (0, width - 1)) and (y in (0, height - 1))
        if corner:
            return (0, 0, 0, 0)
        if x in (0, width - 1) or y in (0, height - 1):
            return (16, 16, 16, 255)
        t = (y - 1) / float(height - 3)
        return tuple(int(round(a + (b - a) * t)) for a, b in zip(top, bottom)) + (255,)

    return pixel


def prefs_frame(x, y):
    """The panel behind the fields of the preferences-style forms: a light
    face with a grey outline and corners of radius 4 (a 5-pixel border
    image)."""
    cx = min(x, 15 - x)
    cy = min(y, 15 - y)
    if cx < 4 and cy < 4:
        d = math.hypot(4 - cx - 0.5, 4 - cy - 0.5)
        if d > 4.0:
            return (0, 0, 0, 0)
        if d > 3.0:
            return (190, 190, 190, 255)
    elif cx == 0 or cy == 0:
        return (190, 190, 190, 255)
    return (246, 246, 246, 255)


if __name__ == "__main__":
    main()
