# Draws the neutral pictures of the sign-in dialogs: the social-network button
# in three states, the frame background, the text-field border and the
# video-service picture. Run in this folder:
#   python3 drawAuthenticationPictures.py
import importlib.util
import math
import os

_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location(
    "supersampled", os.path.join(_here, "../../../Source/resources/supersampled.py"))
_ss = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_ss)


def rounded(w, h, radius, inset=0.0):
    """Signed distance helper: how far (x, y) lies inside a rounded rectangle."""
    def inside(x, y):
        cx = min(max(x, inset + radius), w - inset - radius)
        cy = min(max(y, inset + radius), h - inset - radius)
        return radius - math.hypot(x - cx, y - cy)
    return inside


def button(path, top, bottom, rim):
    # A plain rounded button face, 120 x 28, lighter at the top.
    w, h = 120, 28
    inside = rounded(w, h, 5)

    def shade(x, y):
        d = inside(x, y)
        if d < 0:
            return None
        if d < 1.2:
            return rim + (255,)
        t = y / h
        return tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3)) + (255,)
    _ss.png(path, w, h, _ss.render(w, h, shade))


def frame(path):
    # A dark panel with a thin light rim, 24 x 24, stretched by its 3-pixel border.
    w = h = 24
    inside = rounded(w, h, 3)

    def shade(x, y):
        d = inside(x, y)
        if d < 0:
            return None
        if d < 1.0:
            return (96, 96, 96, 255)
        return (58, 58, 58, 255)
    _ss.png(path, w, h, _ss.render(w, h, shade))


def text_field(path, rim):
    # The field behind a line edit: near black with a rim, 40 x 24.
    w, h = 40, 24
    inside = rounded(w, h, 3)

    def shade(x, y):
        d = inside(x, y)
        if d < 0:
            return None
        if d < 1.2:
            return rim + (255,)
        return (30, 30, 30, 255)
    _ss.png(path, w, h, _ss.render(w, h, shade))


def video_service(path):
    # A grey rounded square with a light film frame: a neutral video picture.
    w = h = 32
    inside = rounded(w, h, 6, 1)
    screen = rounded(20, 14, 2)

    def shade(x, y):
        if inside(x, y) < 0:
            return None
        sx, sy = x - 6, y - 9
        if 0 <= sx <= 20 and 0 <= sy <= 14 and screen(sx, sy) >= 0:
            # Perforations along the top and bottom of the frame.
            if (sy < 2.5 or sy > 11.5) and (sx % 4) > 2:
                return (110, 110, 110, 255)
            return (236, 236, 236, 255)
        return (110, 110, 110, 255)
    _ss.png(path, w, h, _ss.render(w, h, shade))


images = os.path.join(_here, "images")
button(os.path.join(images, "facebookbutton.png"), (92, 112, 150), (66, 84, 120), (48, 60, 88))
button(os.path.join(images, "facebookbutton_hover.png"), (110, 130, 170), (80, 100, 140), (48, 60, 88))
button(os.path.join(images, "facebookbutton_pressed.png"), (60, 76, 110), (76, 96, 132), (40, 50, 76))
frame(os.path.join(images, "frame_background.png"))
text_field(os.path.join(images, "text_field.png"), (120, 120, 120))
text_field(os.path.join(images, "text_field_invalid.png"), (214, 48, 48))
video_service(os.path.join(images, "youtube.png"))
