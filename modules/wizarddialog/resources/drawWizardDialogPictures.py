#!/usr/bin/env python3
# Draws the pictures of the wizard dialog as RGBA PNG files (supersampled
# shapes), into the given folder:
#   python3 drawWizardDialogPictures.py images
# The step bar (29 px high): progress_left_<active|inactive>.png (4 wide) is
# the rounded left end, progress_inner_<active|inactive>.png (32 wide) the
# body stretched under each step, progress_right_inactive.png (50 wide) the
# rounded right end under the finish text. Active pieces are a yellow-green
# gradient, lighter at the top; inactive ones flat mid-grey.
# spacer<Left|Right|None>Active.png (22 wide) separate two steps with a dark
# chevron pointing right; each half takes the colour its name says.
# button_sm_cancel_<normal|hover|active>.png (24 x 26, sliced 2 3 2 3 by the
# style sheet) are the faces of the flat buttons; bottomButtonBackground.png
# (16 x 52) is the dark band under the button row.
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../Source/resources"))
from supersampled import png, render  # noqa: E402

H = 29
GREY = (128, 128, 128, 255)
CHEVRON = (45, 45, 45, 255)


def green(y):
    """The active colour at height y: light at the top, the brand green below."""
    t = max(0.0, min(1.0, y / float(H)))
    top, bottom = (226, 240, 110), (170, 192, 0)
    return tuple(int(round(a + (b - a) * t)) for a, b in zip(top, bottom)) + (255,)


def fill(active):
    return (lambda x, y: green(y)) if active else (lambda x, y: GREY)


def rounded(inner, w, r, left):
    """inner(x, y) clipped to a rectangle w x H rounded by r on one side."""
    def shade(x, y):
        cx = r if left else w - r
        if (left and x < r) or (not left and x > w - r):
            cy = min(max(y, r), H - r)
            if math.hypot(x - cx, y - cy) > r:
                return None
        return inner(x, y)
    return shade


def separator(left_active, right_active, w=22):
    # The chevron's middle line runs from (6, 0) to (15, H / 2) and back to
    # (6, H); left of it the left colour, right of it the right colour.
    left, right = fill(left_active), fill(right_active)

    def shade(x, y):
        mid = 6.0 + 9.0 * (1.0 - abs(y - H / 2.0) / (H / 2.0))
        if abs(x - mid) < 1.8:
            return CHEVRON
        return left(x, y) if x < mid else right(x, y)
    return shade


def button(top, bottom, rim):
    def shade(x, y, w=24, h=26):
        r = 3.0
        cx = min(max(x, r), w - r)
        cy = min(max(y, r), h - r)
        d = math.hypot(x - cx, y - cy)
        if d > r:
            return None
        if d > r - 1.0:
            return rim + (255,)
        t = y / float(h)
        return tuple(int(round(a + (b - a) * t)) for a, b in zip(top, bottom)) + (255,)
    return shade


def band(x, y, h=52):
    if y < 1:
        return (90, 90, 90, 255)
    t = y / float(h)
    v = int(round(52 - 22 * t))
    return (v, v, v, 255)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "images"
    os.makedirs(folder, exist_ok=True)

    def out(name, w, h, shade):
        png(os.path.join(folder, name), w, h, render(w, h, shade))

    out("progress_left_active.png", 4, H, rounded(fill(True), 4, 3.0, True))
    out("progress_left_inactive.png", 4, H, rounded(fill(False), 4, 3.0, True))
    out("progress_inner_active.png", 32, H, fill(True))
    out("progress_inner_inactive.png", 32, H, fill(False))
    out("progress_right_inactive.png", 50, H, rounded(fill(False), 50, 4.0, False))
    out("spacerLeftActive.png", 22, H, separator(True, False))
    out("spacerRightActive.png", 22, H, separator(False, True))
    out("spacerNoneActive.png", 22, H, separator(False, False))
    out("button_sm_cancel_normal.png", 24, 26, button((72, 72, 72), (44, 44, 44), (30, 30, 30)))
    out("button_sm_cancel_hover.png", 24, 26, button((92, 92, 92), (58, 58, 58), (120, 134, 20)))
    out("button_sm_cancel_active.png", 24, 26, button((36, 36, 36), (56, 56, 56), (30, 30, 30)))
    out("bottomButtonBackground.png", 16, 52, band)


if __name__ == "__main__":
    main()
