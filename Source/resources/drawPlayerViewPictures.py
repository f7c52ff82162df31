# Draws the pictures of the player view's title bar as RGBA PNG files
# (supersampled shapes), into the given folder:
#   python3 drawPlayerViewPictures.py Images
# player_text_field.png is the face of the movie title while it is edited
# (sliced 4 4 4 4 by the style sheet); edit_title_<state>.png is the pencil of
# the edit-title button in its normal, hover and active states.
import math
import os
import sys

from supersampled import png, render

STATES = {
    "normal": (214, 214, 214, 255),
    "hover": (255, 255, 255, 255),
    "active": (213, 225, 77, 255),
}


def segment(px, py, ax, ay, bx, by):
    """Distance of (px, py) from the segment a-b."""
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / float(dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def text_field(x, y, w=16, h=16):
    # A light field with rounded corners, a grey outline and a faint inner
    # shadow along the top.
    r = 3.5
    cx = min(max(x, r), w - r)
    cy = min(max(y, r), h - r)
    d = math.hypot(x - cx, y - cy)
    if d > r:
        return None
    if d > r - 1.0:
        return (96, 96, 96, 255)
    if y < 2.2:
        return (206, 206, 206, 255)
    return (246, 246, 246, 255)


def pencil(x, y):
    # A pencil slanting up to the right, with its point at the lower left and
    # a line under it.
    if segment(x, y, 7.5, 16.5, 17, 7) <= 2.3:
        # The eraser end is set off by a gap.
        return segment(x, y, 15.4, 8.6, 16.3, 7.7) > 0.45
    # The point: a cone that narrows from the body to the tip.
    tip = math.hypot(x - 4.5, y - 19.5)
    if segment(x, y, 4.5, 19.5, 7.5, 16.5) <= 2.3 * min(1.0, tip / 4.3):
        return True
    return 21 <= y <= 22.4 and 4 <= x <= 20


def main(folder):
    os.makedirs(folder, exist_ok=True)
    png(os.path.join(folder, "player_text_field.png"), 16, 16, render(16, 16, text_field))
    for state, colour in STATES.items():
        shade = (lambda c: (lambda x, y: c if pencil(x, y) else None))(colour)
        png(os.path.join(folder, "edit_title_%s.png" % state), 24, 24, render(24, 24, shade))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "Images")
