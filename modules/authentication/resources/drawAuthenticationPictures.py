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


def face(path, w, h, radius, rim, rim_width, fill):
    """A rounded rectangle with a rim; fill(y) gives the inside colour."""
    inside = rounded(w, h, radius)

    def shade(x, y):
        d = inside(x, y)
        if d < 0:
            return None
        if d < rim_width:
            return rim + (255,)
        return fill(y) + (255,)
    _ss.png(path, w, h, _ss.render(w, h, shade))


def letter_f(x, y):
    """Whether (x, y) lies on a plain lowercase "f" in a 22 x 22 box at the origin."""
    stem = 9.0 <= x <= 12.5 and 7.0 <= y <= 22.0
    bar = 6.0 <= x <= 16.0 and 10.5 <= y <= 13.0
    # The hook: a quarter ring from the stem's top to the right.
    r = math.hypot(x - 15.0, y - 7.0)
    hook = x <= 15.0 and y <= 7.0 and 2.5 <= r <= 6.0
    top = 15.0 <= x <= 17.5 and 1.0 <= y <= 4.5
    return stem or bar or hook or top


def button(path, top, bottom, rim):
    # A rounded button face, 120 x 28, lighter at the top, with a light
    # badge holding an "f" in its right 30 pixels (the style sheet keeps them
    # unstretched).
    w, h = 120, 28
    inside = rounded(w, h, 5)
    badge = rounded(22, 22, 4)

    def shade(x, y):
        d = inside(x, y)
        if d < 0:
            return None
        if d < 1.2:
            return rim + (255,)
        bx, by = x - (w - 27), y - 3
        if 0 <= bx <= 22 and 0 <= by <= 22 and badge(bx, by) >= 0:
            return (bottom if letter_f(bx, by) else (244, 246, 250)) + (255,)
        return tuple(int(top[i] + (bottom[i] - top[i]) * y / h) for i in range(3)) + (255,)
    _ss.png(path, w, h, _ss.render(w, h, shade))


def frame(path):
    # A dark panel with a thin light rim, 24 x 24, stretched by its 3-pixel border.
    face(path, 24, 24, 3, (96, 96, 96), 1.0, lambda y: (58, 58, 58))


def text_field(path, rim):
    # The field behind a line edit: near black with a rim, 40 x 24.
    face(path, 40, 24, 3, rim, 1.2, lambda y: (30, 30, 30))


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
