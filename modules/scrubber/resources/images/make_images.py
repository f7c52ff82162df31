#!/usr/bin/env python3
"""Draws the pictures of the scrubber, the small scrubber and the volume popup.

Run in this folder; it rewrites the PNG files beside it. Standard library
only: every picture is a stack of shapes, each pixel sampled 4 x 4 times, and
written with the PNG writer of the application's pictures.
"""
import importlib.util
import math
import os

SAMPLES = 4

DARK = (34, 34, 34)
BOX = (46, 46, 46)
BOX_EDGE = (70, 70, 70)
CHANNEL_EDGE = (12, 12, 12)
GREEN = (198, 219, 0)
OLIVE = (96, 106, 20)
GLYPH = (220, 220, 220)
GLYPH_HOVER = (255, 255, 255)
GLYPH_ACTIVE = GREEN

STATES = {"normal": GLYPH, "hover": GLYPH_HOVER, "active": GLYPH_ACTIVE}


def load_core_writer():
    """The PNG writer of the application's own pictures."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "common", "core",
                        "resources", "Images", "make_images.py")
    found = importlib.util.spec_from_file_location("core_make_images", path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module.png


def write_png(path, width, height, pixels):
    load_core_writer()(path, width, height, lambda x, y: pixels[y * width + x])


class Picture:
    """RGBA floats, painted with shapes given as inside(x, y) tests."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.px = [(0.0, 0.0, 0.0, 0.0)] * (width * height)

    def shape(self, inside, colour, alpha=1.0):
        n = SAMPLES
        for y in range(self.height):
            for x in range(self.width):
                hits = 0
                for sy in range(n):
                    for sx in range(n):
                        if inside(x + (sx + 0.5) / n, y + (sy + 0.5) / n):
                            hits += 1
                if hits:
                    self.over(x, y, colour, alpha * hits / (n * n))
        return self

    def over(self, x, y, colour, a):
        r, g, b, da = self.px[y * self.width + x]
        oa = a + da * (1 - a)
        if oa <= 0:
            return
        mix = [(c / 255.0 * a + d * da * (1 - a)) / oa for c, d in zip(colour, (r, g, b))]
        self.px[y * self.width + x] = (mix[0], mix[1], mix[2], oa)

    def save(self, name):
        out = [tuple(int(round(v * 255)) for v in p) for p in self.px]
        write_png(name, self.width, self.height, out)


# Shapes ---------------------------------------------------------------------

def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def rounded(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r_out, r_in):
    return lambda x, y: r_in * r_in <= (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def stroke(points, width):
    """A polyline of the given width with round joins."""
    half = width / 2.0

    def inside(x, y):
        for (ax, ay), (bx, by) in zip(points, points[1:]):
            dx, dy = bx - ax, by - ay
            length = dx * dx + dy * dy
            t = 0.0 if length == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length))
            px, py = ax + t * dx, ay + t * dy
            if (x - px) ** 2 + (y - py) ** 2 <= half * half:
                return True
        return False
    return inside


def arc(cx, cy, r, start_deg, end_deg, width):
    half = width / 2.0

    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - r) > half:
            return False
        angle = math.degrees(math.atan2(-(y - cy), x - cx))
        return start_deg <= angle <= end_deg
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(shape, cut):
    return lambda x, y: shape(x, y) and not cut(x, y)


def draw(name, width, height, *layers):
    p = Picture(width, height)
    for layer in layers:
        p.shape(*layer)
    p.save(name)


# The position slider ---------------------------------------------------------

CHANNEL_TOP, CHANNEL_BOTTOM = 12.5, 19.5   # rows of the 27-row groove frame


def groove_frame(name, width, left_end, right_end):
    """Opaque dark frame with a transparent channel the fills show through."""
    x0 = 6.0 if left_end else -10.0
    x1 = width - 6.0 if right_end else width + 10.0
    r = (CHANNEL_BOTTOM - CHANNEL_TOP) / 2
    channel = rounded(x0, CHANNEL_TOP, x1, CHANNEL_BOTTOM, r)
    edge = rounded(x0 - 1, CHANNEL_TOP - 1, x1 + 1, CHANNEL_BOTTOM + 1, r + 1)
    draw(name, width, 27, (minus(rect(0, 0, width, 27), edge), DARK), (minus(edge, channel), CHANNEL_EDGE))


def sliders():
    draw("scrubberSliderBackground.png", 108, 27, (rect(0, 0, 108, 27), DARK),
         (rounded(6, CHANNEL_TOP - 1, 102, CHANNEL_BOTTOM + 1, 4.5), CHANNEL_EDGE))
    groove_frame("scrubberBackground_left.png", 19, True, False)
    groove_frame("scrubberBackground_middle.png", 27, False, False)
    groove_frame("scrubberBackground_right.png", 19, False, True)
    draw("scrubberProgressNormal.png", 1, 7, (rect(0, 0, 1, 7), OLIVE))
    draw("scrubberProgressVivazov.png", 1, 7, (rect(0, 0, 1, 7), GREEN))

    draw("playerhandle_current_black.png", 17, 17, (circle(8.5, 8.5, 8.0), (200, 200, 200)),
         (circle(8.5, 8.5, 6.5), (20, 20, 20)), (circle(8.5, 8.5, 2.0), (200, 200, 200)))
    draw("playerhandle_current_green.png", 17, 17, (circle(8.5, 8.5, 8.0), (20, 20, 20)),
         (circle(8.5, 8.5, 6.5), GREEN), (circle(8.5, 8.5, 2.0), (20, 20, 20)))
    draw("playerhandle_current_black_sm.png", 16, 16, (circle(8.0, 7.0, 5.5), (200, 200, 200)),
         (circle(8.0, 7.0, 4.2), (20, 20, 20)))

    for name, fill in (("start", (205, 205, 205)), ("hover", (255, 255, 255)), ("active", GREEN)):
        draw("scrubberhandle_%s.png" % name, 11, 21, (rounded(0.5, 0.5, 10.5, 20.5, 3), (10, 10, 10)),
             (rounded(1.5, 1.5, 9.5, 19.5, 2.5), fill),
             (union(rect(3.5, 7, 4.5, 14), rect(6.5, 7, 7.5, 14)), (90, 90, 90)))

    draw("scrubberClipEditThumb.png", 34, 10, (rounded(0, 0, 34, 10, 4), (70, 70, 70)),
         (union(*[rect(x, 2.5, x + 1, 7.5) for x in (11, 14, 17, 20, 23)]), (170, 170, 170)))

    def small_groove(name, width, height, fill, left, right):
        x0 = 2.0 if left else -8.0
        x1 = width - 1.0 if right else width + 8.0
        draw(name, width, height, (rounded(x0, 0.5, x1, height - 0.5, (height - 1) / 2.0), fill))

    small_groove("progressSmall_black_left.png", 12, 9, (14, 14, 14), True, False)
    small_groove("progressSmall_black_middle.png", 6, 8, (14, 14, 14), False, False)
    small_groove("progressSmall_black_right.png", 12, 8, (14, 14, 14), False, True)
    small_groove("progressSmall_green_left.png", 12, 9, GREEN, True, False)
    small_groove("progressSmall_green_middle.png", 1, 9, GREEN, False, False)
    small_groove("progressSmall_green_right.png", 5, 9, GREEN, False, True)


# The transport bar -------------------------------------------------------------

def boxes():
    draw("scrubberWidgetBackground.png", 30, 30, (rounded(1, 1, 29, 29, 5), BOX_EDGE),
         (rounded(2, 2, 28, 28, 4), BOX))
    draw("editVivazovButtonBackground.png", 30, 30, (rounded(1, 1, 29, 29, 5), (110, 122, 10)),
         (rounded(2, 2, 28, 28, 4), (40, 42, 30)))
    draw("editVivazovFrameBackground.png", 30, 30, (rounded(1, 1, 29, 29, 5), (88, 88, 88)),
         (rounded(2, 2, 28, 28, 4), (58, 58, 58)))
    draw("clipButton_placeholder.png", 16, 16)


def star(cx, cy, r_out, r_in):
    points = []
    for i in range(10):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(90 + i * 36)
        points.append((cx + r * math.cos(a), cy - r * math.sin(a)))
    return polygon(points)


def play_glyphs():
    for state, colour in STATES.items():
        draw("player_play_%s.png" % state, 32, 45, (polygon([(11, 14), (11, 31), (24, 22.5)]), colour))
        draw("player_pause_%s.png" % state, 32, 45,
             (union(rounded(10, 15, 14.5, 30, 1), rounded(17.5, 15, 22, 30, 1)), colour))
        # Step buttons: the glyph's middle on row 20 suits both the 45-pixel row
        # (top centre) and the 27-pixel small buttons (bottom centre).
        draw("player_forward_%s.png" % state, 18, 27,
             (union(polygon([(4, 14.5), (4, 25.5), (11.5, 20)]), rect(11.5, 14.5, 14, 25.5)), colour))
        draw("player_back_%s.png" % state, 18, 27,
             (union(polygon([(14, 14.5), (14, 25.5), (6.5, 20)]), rect(4, 14.5, 6.5, 25.5)), colour))


def speaker(cx, cy, scale):
    s = scale
    return polygon([(cx - 7 * s, cy - 3 * s), (cx - 3 * s, cy - 3 * s), (cx + 2 * s, cy - 8 * s),
                    (cx + 2 * s, cy + 8 * s), (cx - 3 * s, cy + 3 * s), (cx - 7 * s, cy + 3 * s)])


def volume_glyph(size, muted):
    c = size / 2.0
    s = size / 25.0
    body = speaker(c - 2 * s, c, s)
    if muted:
        cross = union(stroke([(c + 3 * s, c - 4 * s), (c + 10 * s, c + 4 * s)], 2.2 * s),
                      stroke([(c + 3 * s, c + 4 * s), (c + 10 * s, c - 4 * s)], 2.2 * s))
        return union(body, cross)
    waves = union(arc(c, c, 5 * s, -50, 50, 1.8 * s), arc(c, c, 9 * s, -50, 50, 1.8 * s))
    return union(body, waves)


def text_1x(size):
    s = size / 25.0
    one = union(stroke([(8 * s, 8 * s), (10.5 * s, 6.5 * s), (10.5 * s, 18.5 * s)], 2.2 * s),
                stroke([(8 * s, 18.5 * s), (13 * s, 18.5 * s)], 2.0 * s))
    x = union(stroke([(14 * s, 11 * s), (19.5 * s, 18.5 * s)], 2.0 * s),
              stroke([(14 * s, 18.5 * s), (19.5 * s, 11 * s)], 2.0 * s))
    return union(one, x)


def text_half_x(size):
    s = size / 25.0
    one = stroke([(4.5 * s, 7.5 * s), (6.5 * s, 6 * s), (6.5 * s, 12 * s)], 1.6 * s)
    slash = stroke([(4 * s, 19 * s), (12 * s, 6 * s)], 1.5 * s)
    two = stroke([(8.5 * s, 14 * s), (10 * s, 12.8 * s), (11.8 * s, 13.2 * s), (12 * s, 15 * s),
                   (8.5 * s, 19 * s), (12.5 * s, 19 * s)], 1.5 * s)
    x = union(stroke([(14.5 * s, 11 * s), (20 * s, 18.5 * s)], 2.0 * s),
              stroke([(14.5 * s, 18.5 * s), (20 * s, 11 * s)], 2.0 * s))
    return union(one, slash, two, x)


def fullscreen_glyph(size, inward):
    s = size / 25.0
    parts = []
    for sx, sy in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
        cx, cy = 12.5 * s + sx * 7 * s, 12.5 * s + sy * 7 * s
        if inward:
            # Corner arrows pointing to the middle.
            tip = (cx - sx * 4.5 * s, cy - sy * 4.5 * s)
            parts.append(stroke([(tip[0], tip[1] + sy * 3.5 * s), tip, (tip[0] + sx * 3.5 * s, tip[1])], 1.8 * s))
            parts.append(stroke([tip, (cx + sx * 1.5 * s, cy + sy * 1.5 * s)], 1.8 * s))
        else:
            parts.append(stroke([(cx, cy - sy * 4 * s), (cx, cy), (cx - sx * 4 * s, cy)], 1.8 * s))
            parts.append(stroke([(cx, cy), (cx - sx * 5 * s, cy - sy * 5 * s)], 1.8 * s))
    return union(*parts)


def inset_glyph(size):
    s = size / 25.0
    frame = minus(rounded(3 * s, 5 * s, 22 * s, 20 * s, 1.5 * s), rect(4.6 * s, 6.6 * s, 20.4 * s, 18.4 * s))
    return union(frame, rect(12.5 * s, 11.5 * s, 19 * s, 16.5 * s))


def control_glyphs():
    for state, colour in STATES.items():
        draw("player_volume_%s.png" % state, 25, 25, (volume_glyph(25, False), colour))
        draw("player_mute_%s.png" % state, 25, 25, (volume_glyph(25, True), colour))
        draw("volumeWidget_volume_%s.png" % state, 20, 20, (volume_glyph(20, False), colour))
        draw("volumeWidget_mute_%s.png" % state, 20, 20, (volume_glyph(20, True), colour))
        draw("1x_%s.png" % state, 25, 25, (text_1x(25), colour))
        draw("half_x_%s.png" % state, 25, 25, (text_half_x(25), colour))
        draw("player_fullscreen_off_%s.png" % state, 25, 25, (fullscreen_glyph(25, False), colour))
        draw("player_fullscreen_on_%s.png" % state, 25, 25, (fullscreen_glyph(25, True), colour))
        draw("player_showinset_%s.png" % state, 25, 25, (inset_glyph(25), colour))
        draw("player_clip_edit_%s.png" % state, 20, 20,
             (stroke([(5, 15), (14.5, 5.5)], 3.4), colour), (polygon([(3, 17), (3.6, 13.2), (6.8, 16.4)]), colour))
        draw("player_clip_delete_%s.png" % state, 20, 20, (ring(10, 10, 8, 6.4), colour),
             (union(stroke([(7, 7), (13, 13)], 1.8), stroke([(7, 13), (13, 7)], 1.8)), colour))

    draw("clipButton_normal.png", 24, 24, (star(12, 12.5, 9, 4), (205, 205, 205)))
    draw("clipButton_hover_selected.png", 24, 24, (star(12, 12.5, 9, 4), GREEN))

    pieces = {"left": (True, False), "middle": (False, False), "right": (False, True)}
    fills = {"normal": (62, 62, 62), "hover": (84, 84, 84), "active": (30, 30, 30), "checked": GREEN}
    for piece, (left, right) in pieces.items():
        for state, fill in fills.items():
            x0 = 0.5 if left else -6
            x1 = 28.5 if right else 35
            draw("standard_clip_time_%s_%s.png" % (piece, state), 29, 22,
                 (rounded(x0, 0.5, x1, 21.5, 4), (20, 20, 20)), (rounded(x0 + 1, 1.5, x1 - 1, 20.5, 3), fill))

    draw("volumeGroove_gray.png", 6, 20, (rounded(0.5, 0.5, 5.5, 19.5, 2.5), (85, 85, 85)))
    draw("volumeGroove_green.png", 6, 20, (rounded(0.5, 0.5, 5.5, 19.5, 2.5), GREEN))


if __name__ == "__main__":
    sliders()
    boxes()
    play_glyphs()
    control_glyphs()
