# Draws the pictures of the share pickers as RGBA PNG files (supersampled
# shapes), into the given folder:
#   python3 drawSharePickerPictures.py Images
# sharingInsetLocation<Normal|Hover>.png (58 x 52) mark the corners an inset
# can be dragged to: a dashed light frame with rounded corners on a faint
# dark face; hover fills it with the brand green. secret_location.png
# (224 x 124) stands for a location kept private: a dim map with a
# padlock over it. search_location.png (16 x 16) is the magnifier of the
# location search button.
import math
import os
import sys

from supersampled import png, render

GREEN = (198, 219, 0)


def rounded_inside(x, y, x0, y0, x1, y1, r):
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return math.hypot(x - cx, y - cy) <= r


def marker(hover):
    def shade(x, y, w=58, h=52):
        if not rounded_inside(x, y, 1, 1, w - 1, h - 1, 6):
            return None
        on_rim = not rounded_inside(x, y, 3, 3, w - 3, h - 3, 4)
        if on_rim:
            # Dashes of 6 px along the rim, measured along x or y.
            along = x if min(y, h - y) < 4 else y
            if hover or int(along / 6.0) % 2 == 0:
                return GREEN + (255,) if hover else (235, 235, 235, 230)
            return (235, 235, 235, 70)
        return GREEN + (110,) if hover else (20, 20, 20, 90)
    return shade


def secret_location(x, y, w=224, h=124):
    # A dim map: blocks between a grid of streets and one diagonal avenue.
    base = (52, 56, 52, 255)
    if abs((x - y * 1.4) % 60 - 30) < 2.0 or x % 37 < 2.0 or y % 29 < 2.0:
        base = (78, 82, 76, 255)
    # A darker round plate behind the padlock.
    cx, cy = w / 2.0, h / 2.0
    d = math.hypot(x - cx, y - cy)
    if d < 40:
        base = (28, 28, 28, 255)
    # Padlock: a shackle arc over a body with a keyhole.
    body = (cx - 17 <= x <= cx + 17) and (cy - 4 <= y <= cy + 24)
    if body:
        if math.hypot(x - cx, y - (cy + 7)) < 4 or (abs(x - cx) < 1.6 and cy + 7 <= y <= cy + 16):
            return (28, 28, 28, 255)
        return (205, 205, 205, 255)
    ring = math.hypot(x - cx, y - (cy - 4))
    if y < cy - 3 and 9.5 <= ring <= 14.5:
        return (205, 205, 205, 255)
    if 38 <= d < 40.5:
        return GREEN + (255,)
    return base


def magnifier(x, y):
    d = math.hypot(x - 6.5, y - 6.5)
    if 3.6 <= d <= 5.6:
        return (225, 225, 225, 255)
    # The handle, down to the right.
    t = (x - 10.0 + y - 10.0) / 2.0
    if 0 <= t <= 4.5 and abs((x - 10.0) - (y - 10.0)) < 2.6:
        return (225, 225, 225, 255)
    return None


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "Images"
    os.makedirs(folder, exist_ok=True)
    png(os.path.join(folder, "sharingInsetLocationNormal.png"), 58, 52, render(58, 52, marker(False)))
    png(os.path.join(folder, "sharingInsetLocationHover.png"), 58, 52, render(58, 52, marker(True)))
    png(os.path.join(folder, "secret_location.png"), 224, 124, render(224, 124, secret_location, ss=2))
    png(os.path.join(folder, "search_location.png"), 16, 16, render(16, 16, magnifier))


if __name__ == "__main__":
    main()
