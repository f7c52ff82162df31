# Draws the Previous and Next arrows of the information editors' button row:
#   python3 drawPageArrows.py ic_previous_rest.png ic_next_rest.png
import importlib.util
import os
import sys

_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location(
    "supersampled", os.path.join(_here, "../../../Source/resources/supersampled.py"))
_ss = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_ss)

SIZE = 16


def arrow(pointing_left):
    # A dark grey chevron, 2.4 px thick, in a 16 x 16 box.
    def shade(x, y):
        u = SIZE - x if pointing_left else x
        # The chevron's two strokes: from (5, 3) to (11, 8) and back to (5, 13).
        dy = abs(y - 8.0)
        tip = 11.0 - dy * (6.0 / 5.0)
        if dy <= 5.2 and abs(u - tip) <= 1.5:
            return (90, 90, 90, 255)
        return None
    return shade


_ss.png(sys.argv[1], SIZE, SIZE, _ss.render(SIZE, SIZE, arrow(True)))
_ss.png(sys.argv[2], SIZE, SIZE, _ss.render(SIZE, SIZE, arrow(False)))
