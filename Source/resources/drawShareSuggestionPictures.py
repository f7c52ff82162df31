# Draws the picture row of the clip suggestion as RGBA PNG files
# (supersampled shapes), into the given folder:
#   python3 drawShareSuggestionPictures.py Images
# The row imitates the player's controls that make a clip:
# shareSuggestionVivazovButton.png (96 x 30) is the face of the clip button,
# sliced 6 6 6 6 by the style sheet, with the label's "VIVAZOV" drawn over it;
# shareSuggestionArrow.png (44 x 30) points from it to the length buttons;
# shareSuggestionLengthButtons.png (150 x 30) is the strip of segment-length
# buttons: a dark face whose left part holds the label's "Length", then three
# buttons with bars of growing length, the middle one chosen in green.
import math
import os
import sys

from supersampled import png, render

GREEN = (198, 219, 0)


def rounded_inside(x, y, x0, y0, x1, y1, r):
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return math.hypot(x - cx, y - cy) <= r


def vivazov_button(x, y, w=96, h=30):
    if not rounded_inside(x, y, 0.5, 0.5, w - 0.5, h - 0.5, 6):
        return None
    if not rounded_inside(x, y, 1.5, 1.5, w - 1.5, h - 1.5, 5):
        return (120, 132, 0, 255)
    # A green face, lighter at the top.
    t = y / float(h)
    return (int(214 - 40 * t), int(232 - 40 * t), int(40 - 30 * t), 255)


def arrow(x, y, w=44, h=30):
    cy = h / 2.0
    # A shaft and a head pointing right.
    if 6 <= x <= 30 and abs(y - cy) <= 2.5:
        return (225, 225, 225, 255)
    if 28 <= x <= 40 and abs(y - cy) <= (40 - x) * 0.75:
        return (225, 225, 225, 255)
    return None


def length_buttons(x, y, w=150, h=30):
    if not rounded_inside(x, y, 0.5, 0.5, w - 0.5, h - 0.5, 5):
        return None
    if not rounded_inside(x, y, 1.5, 1.5, w - 1.5, h - 1.5, 4):
        return (20, 20, 20, 255)
    # Three buttons on the right, 22 px wide, with a divider before each.
    for i, left in enumerate((72, 98, 124)):
        if left - 1.5 <= x < left - 0.5:
            return (20, 20, 20, 255)
        if left <= x < left + 24:
            chosen = i == 1
            face = (78, 84, 40, 255) if chosen else (64, 64, 64, 255)
            bar = 6 + 5 * i
            mid = left + 12
            if abs(y - h / 2.0) <= 1.6 and abs(x - mid) <= bar / 2.0:
                return GREEN + (255,) if chosen else (220, 220, 220, 255)
            return face
    return (64, 64, 64, 255)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "Images"
    os.makedirs(folder, exist_ok=True)
    png(os.path.join(folder, "shareSuggestionVivazovButton.png"), 96, 30, render(96, 30, vivazov_button))
    png(os.path.join(folder, "shareSuggestionArrow.png"), 44, 30, render(44, 30, arrow))
    png(os.path.join(folder, "shareSuggestionLengthButtons.png"), 150, 30, render(150, 30, length_buttons))


if __name__ == "__main__":
    main()
