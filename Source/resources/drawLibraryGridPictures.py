# Draws the pictures of the library grids as RGBA PNG files (supersampled shapes):
#   python3 drawLibraryGridPictures.py Images/flagOverlay.png
import struct, zlib, sys

def png(path, w, h, px):
    raw = b''.join(b'\x00' + bytes(px[y*w*4:(y+1)*w*4]) for y in range(h))
    def chunk(t, d):
        c = struct.pack('>I', len(d)) + t + d
        return c + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
    data += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    open(path, 'wb').write(data)

def render(w, h, shade, ss=4):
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
