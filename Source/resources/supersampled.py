# Supersampled RGBA shapes for the picture scripts of this folder, written as
# PNG files through the core picture script's writer.
import importlib.util
import os

_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location(
    "core_make_images", os.path.join(_here, "../../common/core/resources/Images/make_images.py"))
_core = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_core)


def png(path, w, h, px):
    """Writes the RGBA bytes px (w * h * 4) as a PNG file."""
    _core.png(path, w, h, lambda x, y: px[(y * w + x) * 4:(y * w + x) * 4 + 4])


def render(w, h, shade, ss=4):
    """RGBA bytes of shade(x, y) -> (r, g, b, a) or None, averaged over ss x ss samples a pixel."""
    px = bytearray(w*h*4)
    for y in range(h):
        for x in range(w):
            acc = [0.0]*4
            for sy in range(ss):
                for sx in range(ss):
                    c = shade(x + (sx+0.5)/ss, y + (sy+0.5)/ss)
                    if c:
                        a = c[3]/255.0
                        acc[0] += c[0]*a; acc[1] += c[1]*a; acc[2] += c[2]*a; acc[3] += a
            n = ss*ss
            if acc[3] > 0:
                px[(y*w+x)*4:(y*w+x)*4+4] = bytes([int(acc[0]/acc[3]+.5), int(acc[1]/acc[3]+.5),
                                                   int(acc[2]/acc[3]+.5), int(255*acc[3]/n+.5)])
    return px
