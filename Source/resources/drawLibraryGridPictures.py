# Draws the pictures of the library grids as RGBA PNG files (supersampled shapes):
#   python3 drawLibraryGridPictures.py Images/flagOverlay.png
import sys

from supersampled import png, render

def flag(x, y):
    # A pole with a waving green pennant, outlined in dark grey.
    if 5 <= x <= 8 and 3 <= y <= 27:
        return (240, 240, 240, 255) if 6 <= x <= 7 and y <= 26 else (40, 40, 40, 255)
    wave = 2.0 * ((x - 8) / 16.0) * (1 - (x - 8) / 16.0) * 4
    top, bottom = 4 + wave, 15 + wave
    if 8 < x <= 24 and top <= y <= bottom:
        edge = min(y - top, bottom - y, 24 - x)
        if edge < 1.2:
            return (40, 40, 40, 255)
        return (198, 219, 0, 255)
    return None

png(sys.argv[1], 28, 28, render(28, 28, flag))
