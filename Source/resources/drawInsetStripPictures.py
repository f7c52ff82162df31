# Draws the pictures of the player inset's control strip as RGBA PNG files
# (supersampled shapes):
#   python3 drawInsetStripPictures.py Images
# A gripper (41 x 13) of three short grooves; a close cross (12 x 12); the
# swap control as a folded map (23 x 15) and as a film frame (23 x 15). Each
# control but the gripper comes in a normal grey, a lighter hover and the
# brand green when pressed, to sit on the inset's black strip.
import math
import sys

from supersampled import png, render

GREY = (153, 153, 153, 255)
LIGHT = (220, 220, 220, 255)
GREEN = (198, 219, 0, 255)
DIM = (95, 95, 85, 255)


def gripper(x, y):
    # Three rounded grooves across the middle, a light line over a dark one.
    for row in (3.0, 6.0, 9.0):
        if 8 <= x <= 33 and row <= y < row + 1.0:
            return GREY
        if 8 <= x <= 33 and row + 1.0 <= y < row + 2.0:
            return DIM
    return None


def cross(colour):
    def shade(x, y):
        dx, dy = x - 6, y - 6
        if max(abs(dx), abs(dy)) > 5.2:
            return None
        if abs(dx - dy) < 1.6 or abs(dx + dy) < 1.6:
            return colour
        return None
    return shade


def folded_map(colour):
    # Three panels with alternating slants, the middle one darker.
    def shade(x, y):
        if not (1 <= x <= 22):
            return None
        panel = min(int((x - 1) / 7.0), 2)
        px = (x - 1) - panel * 7.0
        slant = px / 7.0 * 2.0 if panel != 1 else (7.0 - px) / 7.0 * 2.0
        top, bottom = 1.0 + slant, 12.0 + slant
        if top <= y <= bottom:
            if panel == 1:
                return tuple(int(c * 0.7) for c in colour[:3]) + (255,)
            return colour
        return None
    return shade


def film_frame(colour):
    # A frame with sprocket holes along the top and the bottom.
    def shade(x, y):
        if not (1 <= x <= 22 and 1 <= y <= 14):
            return None
        if 4 <= y <= 11:
            return colour if (x < 2.6 or x > 20.4 or y < 5.2 or y > 9.8) else None
        hole = (int(x) % 4) in (1, 2) and (2 <= y <= 3 or 12 <= y <= 13)
        return None if hole else colour
    return shade


out = sys.argv[1] if len(sys.argv) > 1 else "Images"
png(out + "/button_playerfloatingwnd_move_normal.png", 41, 13, render(41, 13, gripper))
for state, colour in (("normal", GREY), ("hover", LIGHT), ("active", GREEN)):
    png(out + "/button_playerfloatingwnd_close_%s.png" % state, 12, 12, render(12, 12, cross(colour)))
    png(out + "/inset_map_%s.png" % state, 23, 15, render(23, 15, folded_map(colour)))
    png(out + "/button_playerfloatingwnd_swap_%s.png" % state, 23, 15, render(23, 15, film_frame(colour)))
