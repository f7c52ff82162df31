#!/usr/bin/env python3
# Draws the pictures of the thumbnail picker as RGBA PNG files (supersampled
# shapes), into the given folder:
#   python3 drawThumbnailPickerPictures.py images
# upload_<state>.png is the face of the browse button (24 x 24, sliced
# 2 3 2 3 by the style sheet): a rounded dark-grey face, lighter on hover with
# a thin brand-green rim. dontUseBrowsedFileButton_active.png (16 x 16) is
# the delete-custom-thumbnail icon: a small picture card crossed out.
import importlib.util
import math
import os
import sys

_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location(
    "core_make_images", os.path.join(_here, "../../../common/core/resources/Images/make_images.py"))
_core = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_core)


def render(w, h, shade, ss=4):
    """pixel(x, y) of shade(x, y) -> (r, g, b, a) or None, averaged over ss x ss samples."""
    px = {}
    for y in range(h):
        for x in range(w):
            acc = [0.0] * 4
            for sy in range(ss):
                for sx in range(ss):
                    c = shade(x + (sx + 0.5) / ss, y + (sy + 0.5) / ss)
                    if c:
                        a = c[3] / 255.0
                        acc[0] += c[0] * a
                        acc[1] += c[1] * a
                        acc[2] += c[2] * a
                        acc[3] += a
            if acc[3] > 0:
                px[(x, y)] = (int(acc[0] / acc[3] + .5), int(acc[1] / acc[3] + .5), int(acc[2] / acc[3] + .5),
                              int(255 * acc[3] / (ss * ss) + .5))
            else:
                px[(x, y)] = (0, 0, 0, 0)
    return lambda x, y: px[(x, y)]


def rounded_inside(x, y, w, h, r):
    cx = min(max(x, r), w - r)
    cy = min(max(y, r), h - r)
    return math.hypot(x - cx, y - cy) <= r


def button_face(top, bottom, rim):
    def shade(x, y, w=24, h=24):
        if not rounded_inside(x, y, w, h, 3.0):
            return None
        if not rounded_inside(x - 1, y - 1, w - 2, h - 2, 2.0):
            return rim
        t = y / float(h)
        return tuple(int(a + (b - a) * t) for a, b in zip(top, bottom)) + (255,)
    return shade


def crossed_card(x, y):
    # A light picture card with a little mountain, crossed by a red bar.
    dx, dy = x - 8, y - 8
    if abs(dx + dy) < 1.3 and abs(dx - dy) < 11:
        return (214, 60, 48, 255)
    if 2 <= x <= 14 and 3 <= y <= 13:
        if x < 3 or x > 13 or y < 4 or y > 12:
            return (230, 230, 230, 255)
        if y > 12 - (x - 3) * 0.9 and y > 4 + (x - 3) * 0.6 or y > 10:
            return (120, 150, 90, 255)
        return (70, 90, 120, 255)
    return None


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "images"
    os.makedirs(folder, exist_ok=True)
    _core.png(os.path.join(folder, "upload_normal.png"), 24, 24,
              render(24, 24, button_face((86, 86, 86), (58, 58, 58), (24, 24, 24, 255))))
    _core.png(os.path.join(folder, "upload_hover.png"), 24, 24,
              render(24, 24, button_face((112, 112, 112), (76, 76, 76), (198, 219, 0, 255))))
    _core.png(os.path.join(folder, "dontUseBrowsedFileButton_active.png"), 16, 16, render(16, 16, crossed_card))


if __name__ == "__main__":
    main()
