#!/usr/bin/env python3
"""Draws Images/ic_load.gif, the wait animation of the camera-card browser:
twelve dots on a ring, the darkest one stepping round. Run in this folder.
Standard library only; the GIF encoder is the grid pictures' own."""
import importlib.util
import math
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    "make_images", os.path.join(here, "../../../common/core/resources/Images/make_images.py"))
make_images = importlib.util.module_from_spec(spec)
spec.loader.exec_module(make_images)


def load_gif(path, size=64, dots=12):
    # Palette: 0 transparent, 1..12 greys from light to dark.
    palette = [(255, 255, 255)] + [(int(215 - 15 * k),) * 3 for k in range(dots)]
    palette += [(0, 0, 0)] * (16 - len(palette))
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", size, size, 0xF3, 0, 0)
    for rgb in palette:
        data += bytes(rgb)
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    c = (size - 1) / 2.0
    ring, dot = size * 0.36, size * 0.075
    for f in range(dots):
        pixels = []
        for y in range(size):
            for x in range(size):
                index = 0
                for k in range(dots):
                    angle = 2 * math.pi * k / dots
                    dx, dy = c + ring * math.cos(angle) - x, c + ring * math.sin(angle) - y
                    if dx * dx + dy * dy <= dot * dot:
                        index = 1 + ((k - f) % dots)
                pixels.append(index)
        data += b"\x21\xF9\x04\x09" + struct.pack("<H", 8) + b"\x00\x00"
        data += b"\x2C" + struct.pack("<HHHHB", 0, 0, size, size, 0)
        data += b"\x04"
        stream = make_images.lzw(pixels, 4)
        for i in range(0, len(stream), 255):
            block = stream[i:i + 255]
            data += bytes([len(block)]) + block
        data += b"\x00"
    data += b"\x3B"
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    load_gif(os.path.join(here, "Images/ic_load.gif"))
