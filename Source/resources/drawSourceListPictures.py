# Draws the pictures of the source list as RGBA PNG files (supersampled shapes):
#   python3 drawSourceListPictures.py Images
# A camera (16 x 16) in grey and, for the selected camera, in the brand
# green; a gear (12 x 12) in grey and, under the pointer, in white.
import math
import sys

from supersampled import png, render

GREY = (170, 170, 170, 255)
GREEN = (213, 225, 77, 255)
WHITE = (255, 255, 255, 255)


def camera(colour):
    def shade(x, y):
        # A rounded body with a lens ring and a small mount on top.
        lens = math.hypot(x - 8, y - 9)
        if 3.2 <= lens <= 4.6:
            return (40, 40, 40, 255)
        if lens < 3.2:
            return colour if lens < 1.6 else (40, 40, 40, 255)
        if 2 <= x <= 14 and 4 <= y <= 14:
            corner = min(x - 2, 14 - x, y - 4, 14 - y)
            if corner < 1.0 and (min(x - 2, 14 - x) < 1.0 and min(y - 4, 14 - y) < 1.0):
                return None
            return colour
        if 5 <= x <= 11 and 2 <= y < 4:
            return colour
        return None
    return shade


def gear(colour):
    def shade(x, y):
        dx, dy = x - 6, y - 6
        r = math.hypot(dx, dy)
        angle = math.atan2(dy, dx)
        tooth = math.cos(angle * 8) > 0.3
        outer = 5.8 if tooth else 4.4
        if r <= outer and r >= 1.8:
            return colour
        return None
    return shade


out = sys.argv[1] if len(sys.argv) > 1 else "Images"
png(out + "/list_device_normal.png", 16, 16, render(16, 16, camera(GREY)))
png(out + "/list_device_hover.png", 16, 16, render(16, 16, camera(GREEN)))
png(out + "/gear_normal.png", 12, 12, render(12, 12, gear(GREY)))
png(out + "/gear_hover.png", 12, 12, render(12, 12, gear(WHITE)))
