# Draws the pictures of the library grids and of their views' buttons as RGBA
# PNG files (supersampled shapes), into the given folder:
#   python3 drawLibraryGridPictures.py Images
# The application style sheet names the button pictures by object name and
# state (normal, hover, active, disabled).
import math
import os
import sys

from supersampled import png, render

OUTLINE = (40, 40, 40, 255)

# Glyph colours of the four button states on the dark button face.
STATES = {
    "normal": (214, 214, 214, 255),
    "hover": (255, 255, 255, 255),
    "active": (213, 225, 77, 255),
    "disabled": (100, 100, 100, 255),
}


def flag(x, y):
    # A pole with a waving green pennant, outlined in dark grey.
    if 5 <= x <= 8 and 3 <= y <= 27:
        return (240, 240, 240, 255) if 6 <= x <= 7 and y <= 26 else OUTLINE
    wave = 2.0 * ((x - 8) / 16.0) * (1 - (x - 8) / 16.0) * 4
    top, bottom = 4 + wave, 15 + wave
    if 8 < x <= 24 and top <= y <= bottom:
        edge = min(y - top, bottom - y, 24 - x)
        if edge < 1.2:
            return OUTLINE
        return (198, 219, 0, 255)
    return None


def segment(px, py, ax, ay, bx, by):
    """Distance of (px, py) from the segment a-b."""
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / float(dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def in_box(x, y, left, top, right, bottom):
    return left <= x <= right and top <= y <= bottom


# Glyphs of 24 x 24 pixels: shape(x, y) -> True where the glyph is inked.

def trash_glyph(x, y):
    # A bin with a handle, a lid and three slits in its body.
    if in_box(x, y, 9, 2, 15, 3.6) or in_box(x, y, 9, 2, 10.6, 5) or in_box(x, y, 13.4, 2, 15, 5):
        return True
    if in_box(x, y, 4, 5, 20, 7):
        return True
    if 8.5 <= y <= 21.5:
        inset = (y - 8.5) * 0.12
        left, right = 6 + inset, 18 - inset
        if left <= x <= right:
            if y >= 20 or x <= left + 1.6 or x >= right - 1.6:
                return True
            return any(abs(x - c) <= 0.8 and 11 <= y <= 18.5 for c in (9.8, 12, 14.2))
    return False


def info_glyph(x, y):
    # An "i" in a ring.
    r = math.hypot(x - 12, y - 12)
    if 8.6 <= r <= 10.4:
        return True
    if math.hypot(x - 12, y - 7.6) <= 1.5:
        return True
    return in_box(x, y, 11, 10.4, 13, 17) or in_box(x, y, 10, 15.6, 14, 17)


def flag_glyph(x, y):
    # A pole with a waving pennant.
    if in_box(x, y, 5, 3, 7, 21.5):
        return True
    if 7 <= x <= 19:
        wave = 1.6 * math.sin((x - 7) / 12.0 * math.pi)
        return 4 + wave <= y <= 12.5 + wave
    return False


def merge_glyph(x, y):
    # Two lines joining into one that points down.
    if segment(x, y, 6, 3, 12, 11) <= 1.1 or segment(x, y, 18, 3, 12, 11) <= 1.1:
        return True
    if segment(x, y, 12, 11, 12, 17) <= 1.1:
        return True
    return 16 <= y <= 21.5 and abs(x - 12) <= (21.5 - y) * 0.9


def share_glyph(x, y):
    # An open box with an arrow leaving it upwards.
    if segment(x, y, 8, 2.5, 8, 10) <= 1.0:
        return True
    if 2 <= y <= 6.5 and abs(x - 8) <= (y - 2) * 0.9:
        return True
    if in_box(x, y, 2, 7, 3.6, 14) or in_box(x, y, 12.4, 7, 14, 14) or in_box(x, y, 2, 12.4, 14, 14):
        return True
    return in_box(x, y, 2, 7, 5.5, 8.4) or in_box(x, y, 10.5, 7, 14, 8.4)


def zoom_glyph(x, y):
    # A magnifying glass inside four corner marks: show everything.
    r = math.hypot(x - 10.5, y - 10.5)
    if 4.2 <= r <= 5.9:
        return True
    if segment(x, y, 14.6, 14.6, 18.2, 18.2) <= 1.3:
        return True
    for cx, sx in ((2.5, 1), (21.5, -1)):
        for cy, sy in ((2.5, 1), (21.5, -1)):
            if segment(x, y, cx, cy, cx + 4.5 * sx, cy) <= 0.7 or segment(x, y, cx, cy, cx, cy + 4.5 * sy) <= 0.7:
                return True
    return False


def glyph_shader(shape, colour):
    return lambda x, y: colour if shape(x, y) else None


def button_background(x, y, w=12, h=12):
    # A rounded dark face with a darker outline and a light top edge; sliced
    # 3 3 3 3 by the style sheet.
    r = 3.0
    cx = min(max(x, r), w - r)
    cy = min(max(y, r), h - r)
    d = math.hypot(x - cx, y - cy)
    if d > r:
        return None
    if d > r - 1 or x < 1 or y < 1 or x > w - 1 or y > h - 1:
        return (24, 24, 24, 255)
    if y < 2:
        return (98, 98, 98, 255)
    g = int(round(74 - 22 * (y - 2) / (h - 3)))
    return (g, g, g, 255)


def main(folder):
    def out(name):
        return os.path.join(folder, name)

    png(out("flagOverlay.png"), 28, 28, render(28, 28, flag))
    png(out("buttonBackground.png"), 12, 12, render(12, 12, button_background))
    glyphs = {"trash": trash_glyph, "info": info_glyph, "flag": flag_glyph, "merge": merge_glyph, "zoom": zoom_glyph}
    for name, shape in glyphs.items():
        for state, colour in STATES.items():
            png(out("square_%s_%s.png" % (name, state)), 24, 24, render(24, 24, glyph_shader(shape, colour)))
    png(out("share_pushbutton.png"), 16, 16, render(16, 16, glyph_shader(share_glyph, STATES["normal"])))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "Images")
