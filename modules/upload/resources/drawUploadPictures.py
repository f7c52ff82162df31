# Draws the pictures of the upload window as RGBA PNG files (supersampled
# shapes), into the given folder:
#   python3 drawUploadPictures.py .
# images/delete_btn.png and images/delete_btn_hover.png (19 x 19) are the
# row's delete button: a small dark cross on a light grey round button,
# darker grey under the mouse. Images/shareWithNoThumbnail.png (88 x 88)
# stands in for a missing thumbnail: a dark grey square with a yellow-green
# share arrow.
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../Source/resources"))
from supersampled import png, render  # noqa: E402

GREEN = (198, 219, 0)


def delete_button(face):
    def shade(x, y):
        cx = cy = 9.5
        d = math.hypot(x - cx, y - cy)
        if d > 9.0:
            return None
        # The cross: two bars along the diagonals.
        u, v = x - cx, y - cy
        if abs(u) < 4.6 and abs(v) < 4.6 and (abs(u - v) < 1.9 or abs(u + v) < 1.9):
            return (40, 40, 40, 255)
        if d > 8.2:
            return (110, 110, 110, 255)
        return face + (255,)
    return shade


def no_thumbnail(x, y, w=88, h=88):
    base = (58, 58, 58, 255)
    if x < 1 or y < 1 or x > w - 1 or y > h - 1:
        return (80, 80, 80, 255)
    # A share arrow: a curved stem from the lower left rising to a head that
    # points right.
    cx, cy = 30.0, 62.0
    r = math.hypot(x - cx, y - cy)
    if x >= cx and y <= cy and 22 <= r <= 30:
        return GREEN + (255,)
    # The head: a triangle with its tip at (70, 36).
    tx, ty = 70.0, 36.0
    if 52 <= x <= tx and abs(y - ty) <= (tx - x) * 0.9:
        return GREEN + (255,)
    return base


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(os.path.join(folder, "images"), exist_ok=True)
    os.makedirs(os.path.join(folder, "Images"), exist_ok=True)
    png(os.path.join(folder, "images/delete_btn.png"), 19, 19, render(19, 19, delete_button((214, 214, 214))))
    png(os.path.join(folder, "images/delete_btn_hover.png"), 19, 19,
        render(19, 19, delete_button((150, 150, 150))))
    png(os.path.join(folder, "Images/shareWithNoThumbnail.png"), 88, 88, render(88, 88, no_thumbnail))


if __name__ == "__main__":
    main()
