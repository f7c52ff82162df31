# Draws the placeholder picture of the preferences dialog's page buttons:
#   python3 drawButtonPlaceHolder.py button_placeHolder.png
import importlib.util
import math
import os
import sys

_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location(
    "supersampled", os.path.join(_here, "../../../Source/resources/supersampled.py"))
_ss = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_ss)


def shade(x, y):
    # A grey rounded square with a light rim and a green dot.
    r = 6
    cx = min(max(x, 3 + r), 29 - r)
    cy = min(max(y, 3 + r), 29 - r)
    d = math.hypot(x - cx, y - cy)
    if d > r:
        return None
    if math.hypot(x - 16, y - 16) <= 6:
        return (203, 219, 42, 255)
    if d > r - 1.5:
        return (208, 208, 208, 255)
    return (138, 138, 138, 255)


_ss.png(sys.argv[1], 32, 32, _ss.render(32, 32, shade))
