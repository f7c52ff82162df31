# Draws the pictures of the source list as RGBA PNG files (supersampled shapes):
#   python3 drawSourceListPictures.py Images
# A camera (16 x 16) in light grey with a dark lens and, for the selected
# camera (a row in the brand colour, black text), in near black with a light
# lens ring; a gear (12 x 12) in grey and, under the pointer, in white with a
# dark rim, so that it shows on the dark list and on the selected row alike.
import math
import sys

from supersampled import png, render

GREY = (170, 170, 170, 255)
DARK = (40, 40, 40, 255)
NEAR_BLACK = (25, 25, 25, 255)
LIGHT = (215, 215, 215, 255)
WHITE = (255, 255, 255, 255)


def camera(colour, ring):
    def shade(x, y):
        # A rounded body with a lens ring and a small mount on top.
        lens = math.hypot(x - 8, y - 9)
        if 3.2 <= lens <= 4.6:
            return ring
        if lens < 3.2:
            return colour if lens < 1.6 else DARK
        if 2 <= x <= 14 and 4 <= y <= 14:
            corner = min(x - 2, 14 - x, y - 4, 14 - y)
            if corner < 1.0 and (min(x - 2, 14 - x) < 1.0 and min(y - 4, 14 - y) < 1.0):
                return None
            return colour
        if 5 <= x <= 11 and 2 <= y < 4:
            return colour
        return None
    return shade


def gear(colour, rim=None):
    def shade(x, y):
        dx, dy = x - 6, y - 6
        r = math.hypot(dx, dy)
        angle = math.atan2(dy, dx)
        tooth = math.cos(angle * 8) > 0.3
        outer = 5.8 if tooth else 4.4
        if r <= outer and r >= 1.8:
            if rim and (r > outer - 0.8 or r < 2.6):
                return rim
            return colour
        return None
    return shade


out = sys.argv[1] if len(sys.argv) > 1 else "Images"
png(out + "/list_device_normal.png", 16, 16, render(16, 16, camera(GREY, DARK)))
png(out + "/list_device_hover.png", 16, 16, render(16, 16, camera(NEAR_BLACK, LIGHT)))
png(out + "/gear_normal.png", 12, 12, render(12, 12, gear(GREY)))
png(out + "/gear_hover.png", 12, 12, render(12, 12, gear(WHITE, DARK)))
