#!/usr/bin/env python3
"""Draws the 10 x 10 checkmarks that show or hide the GPS graphs.

A shown graph has a ticked box, a hidden graph an empty one; the mouse-over
picture is brighter and the pressed one darker. Run in this folder; it
rewrites the PNG files beside it. Standard library only.
"""
import os
import sys

# The PNG writer of the core pictures.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../../common/core/resources/Images"))
from make_images import png  # noqa: E402

SIZE = 10
SUPER = 4  # samples per pixel side


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    cx, cy = ax + t * dx, ay + t * dy
    return ((px - cx) ** 2 + (py - cy) ** 2) ** 0.5


def on_box(x, y):
    """The box outline: 1 pixel wide along the edges."""
    return x < 1.0 or y < 1.0 or x >= SIZE - 1.0 or y >= SIZE - 1.0


def on_tick(x, y):
    return (segment_distance(x, y, 2.3, 5.0, 4.2, 7.0) < 0.8
            or segment_distance(x, y, 4.2, 7.0, 7.8, 2.6) < 0.8)


def picture(ticked, box_grey, tick_grey):
    pixels = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            box = tick = 0
            for sy in range(SUPER):
                for sx in range(SUPER):
                    x = px + (sx + 0.5) / SUPER
                    y = py + (sy + 0.5) / SUPER
                    if ticked and on_tick(x, y):
                        tick += 1
                    elif on_box(x, y):
                        box += 1
            n = SUPER * SUPER
            alpha = (box + tick) / n
            if alpha == 0:
                row.append((0, 0, 0, 0))
                continue
            grey = (box * box_grey + tick * tick_grey) / (box + tick)
            g = int(round(grey))
            row.append((g, g, g, int(round(255 * alpha))))
        pixels.append(row)
    return pixels


# (state, box grey, tick grey)
STATES = [("normal", 0x99, 0xFF), ("hover", 0xCC, 0xFF), ("active", 0x66, 0xBB)]

for state, box_grey, tick_grey in STATES:
    for ticked, name in ((True, "on"), (False, "off")):
        pixels = picture(ticked, box_grey, tick_grey)
        png("graph_%s_check_%s.png" % (name, state), SIZE, SIZE, lambda x, y, p=pixels: p[y][x])
