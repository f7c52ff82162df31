# Draws the message-box pictures as RGBA PNG files (supersampled shapes):
#   python3 drawMessageBoxPictures.py uploadmodule/images/ic_stop_upload.png Images/messageBoxBackground.png
import math, os, sys

# The supersampling helper is shared with the program's picture scripts.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../resources"))
from supersampled import png, render

def stop(x, y):
    cx = cy = 32
    dx, dy = abs(x-cx), abs(y-cy)
    k = math.tan(math.pi/8)
    def inside(r):
        return dx <= r and dy <= r and dx + dy <= r*(1+k)
    if not inside(30):
        return None
    if not inside(27):
        return (255, 255, 255, 255)            # white rim
    if abs(y-cy) <= 5 and abs(x-cx) <= 17:
        return (255, 255, 255, 255)            # the bar
    g = (y - 4) / 56.0
    return (int(214 - 40*g), int(38 - 16*g), int(30 - 12*g), 255)

def background(x, y):
    w, h, r = 120, 150, 10
    # rounded rectangle
    cx = min(max(x, r), w - r); cy = min(max(y, r), h - r)
    d = math.hypot(x - cx, y - cy)
    if d > r:
        return None
    if d > r - 1.5:
        return (150, 160, 60, 255)             # thin olive rim
    if y > h - 65:
        g = (y - (h - 65)) / 65.0
        v = int(40 - 12*g)
        return (v, v, v+2, 245)                # button strip
    g = y / (h - 65.0)
    v = int(72 - 26*g)
    return (v, v, v+4, 240)                    # message area

png(sys.argv[1], 64, 64, render(64, 64, stop))
png(sys.argv[2], 120, 150, render(120, 150, background))
