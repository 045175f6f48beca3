# Draws the manager's small icons as 32x32 PNG files (no image library needed).
import struct, zlib, math, sys, os
W = H = 32
def png(path, px):
    raw = b''.join(b'\x00' + bytes(sum((px[y][x] for x in range(W)), ())) for y in range(H))
    def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, 8, 6, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    open(path, 'wb').write(data)
class C:
    def __init__(s): s.p = [[(0, 0, 0, 0)] * W for _ in range(H)]
    def put(s, x, y, c):
        if 0 <= x < W and 0 <= y < H: s.p[y][x] = c
    def rect(s, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1): s.put(x, y, c)
    def frame(s, x0, y0, x1, y1, c, t=1):
        s.rect(x0, y0, x1, y0 + t - 1, c); s.rect(x0, y1 - t + 1, x1, y1, c)
        s.rect(x0, y0, x0 + t - 1, y1, c); s.rect(x1 - t + 1, y0, x1, y1, c)
    def disc(s, cx, cy, r, c):
        for y in range(H):
            for x in range(W):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r: s.put(x, y, c)
    def line(s, x0, y0, x1, y1, c, t=2):
        n = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for i in range(n + 1):
            x = x0 + (x1 - x0) * i / n; y = y0 + (y1 - y0) * i / n
            s.rect(int(x - t / 2 + 0.5), int(y - t / 2 + 0.5), int(x + t / 2 - 0.5), int(y + t / 2 - 0.5), c)
    def poly(s, pts, c):
        for y in range(H):
            for x in range(W):
                inside = False; j = len(pts) - 1
                for i in range(len(pts)):
                    xi, yi = pts[i]; xj, yj = pts[j]
                    if (yi > y + .5) != (yj > y + .5) and x + .5 < (xj - xi) * (y + .5 - yi) / (yj - yi) + xi: inside = not inside
                    j = i
                if inside: s.put(x, y, c)
K = (40, 40, 48, 255); WHITE = (250, 250, 250, 255); BLUE = (40, 100, 200, 255); GREEN = (30, 150, 60, 255)
RED = (200, 40, 40, 255); GREY = (140, 140, 150, 255); YEL = (235, 190, 40, 255); ORANGE = (230, 120, 30, 255)
def recorder(c, body):
    c.rect(9, 2, 22, 29, body); c.frame(9, 2, 22, 29, K)
    for y in range(5, 12, 2): c.rect(12, y, 19, y, K)
    c.disc(15.5, 20, 3.5, K); c.disc(15.5, 20, 2, RED)
def doc(c, fill):
    c.poly([(7, 2), (20, 2), (26, 8), (26, 30), (7, 30)], fill); c.frame(7, 2, 26, 30, K)
    c.line(20, 2, 20, 8, K, 1); c.line(20, 8, 26, 8, K, 1)
icons = {}
c = C(); recorder(c, GREY); icons['app'] = c
c = C(); c.rect(4, 12, 14, 20, GREY); c.frame(4, 12, 14, 20, K); c.rect(14, 14, 19, 15, K); c.rect(14, 17, 19, 18, K); c.rect(22, 12, 28, 20, GREY); c.frame(22, 12, 28, 20, K); c.rect(1, 15, 4, 17, K); icons['connect'] = c
c = C(); c.rect(6, 12, 16, 20, GREEN); c.frame(6, 12, 16, 20, K); c.rect(16, 14, 19, 15, K); c.rect(16, 17, 19, 18, K); c.rect(19, 12, 25, 20, GREEN); c.frame(19, 12, 25, 20, K); c.rect(1, 15, 6, 17, K); c.rect(25, 15, 30, 17, K); icons['connected'] = c
c = C(); c.rect(2, 8, 12, 22, BLUE); c.frame(2, 8, 12, 22, K); c.poly([(13, 11), (22, 11), (22, 6), (30, 15), (22, 24), (22, 19), (13, 19)], GREEN); icons['tovr'] = c
c = C(); c.rect(20, 8, 30, 22, BLUE); c.frame(20, 8, 30, 22, K); c.poly([(19, 11), (10, 11), (10, 6), (2, 15), (10, 24), (10, 19), (19, 19)], ORANGE); icons['topc'] = c
c = C(); c.line(7, 7, 25, 25, RED, 4); c.line(25, 7, 7, 25, RED, 4); icons['delete'] = c
c = C(); c.poly([(3, 4), (29, 4), (29, 21), (14, 21), (7, 28), (8, 21), (3, 21)], WHITE); c.frame(3, 4, 29, 21, K)
for x in (9, 15, 21): c.rect(x, 11, x + 2, 13, K)
icons['tts'] = c
c = C(); c.rect(7, 14, 8, 18, BLUE); c.rect(11, 9, 12, 23, BLUE); c.rect(15, 5, 16, 27, BLUE); c.rect(19, 10, 20, 22, BLUE); c.rect(23, 13, 24, 19, BLUE); icons['voice'] = c
c = C(); c.rect(3, 6, 28, 26, WHITE); c.frame(3, 6, 28, 26, K); c.disc(10, 12, 3, YEL); c.poly([(5, 25), (13, 15), (19, 21), (23, 17), (27, 25)], GREEN); icons['picture'] = c
c = C(); doc(c, WHITE)
for y in (13, 17, 21, 25): c.rect(10, y, 23, y, GREY)
icons['data'] = c
c = C(); c.line(6, 4, 22, 24, K, 2); c.line(26, 4, 10, 24, K, 2); c.disc(9, 26, 4, BLUE); c.disc(23, 26, 4, BLUE); c.disc(9, 26, 2, (0, 0, 0, 0)); c.disc(23, 26, 2, (0, 0, 0, 0)); icons['cut'] = c
c = C(); c.rect(3, 3, 18, 22, WHITE); c.frame(3, 3, 18, 22, K); c.rect(12, 10, 28, 29, WHITE); c.frame(12, 10, 28, 29, K); icons['copy'] = c
c = C(); c.rect(5, 5, 25, 29, ORANGE); c.frame(5, 5, 25, 29, K); c.rect(11, 2, 19, 7, GREY); c.frame(11, 2, 19, 7, K); c.rect(13, 12, 28, 30, WHITE); c.frame(13, 12, 28, 30, K); icons['paste'] = c
c = C()
for x0, y0 in ((3, 3), (18, 3), (3, 18), (18, 18)): c.rect(x0, y0, x0 + 10, y0 + 10, BLUE); c.frame(x0, y0, x0 + 10, y0 + 10, K)
icons['largeicons'] = c
c = C()
for y in (4, 13, 22):
    for x in (3, 17): c.rect(x, y, x + 5, y + 5, BLUE); c.rect(x + 7, y + 2, x + 12, y + 3, K)
icons['smallicons'] = c
c = C()
for y in (4, 11, 18, 25): c.rect(3, y, 7, y + 4, BLUE); c.rect(10, y + 1, 28, y + 2, K)
icons['list'] = c
c = C(); c.rect(2, 3, 29, 7, GREY)
for y in (11, 17, 23): c.rect(2, y, 12, y + 2, K); c.rect(15, y, 21, y + 2, K); c.rect(24, y, 29, y + 2, K)
icons['details'] = c
c = C()
for a in range(30, 330, 3):
    r = math.radians(a); c.rect(int(16 + 11 * math.cos(r)) - 1, int(16 - 11 * math.sin(r)) - 1, int(16 + 11 * math.cos(r)) + 1, int(16 - 11 * math.sin(r)) + 1, GREEN)
c.poly([(22, 2), (30, 10), (20, 12)], GREEN); icons['refresh'] = c
out = sys.argv[1]
for name, c in icons.items(): png(os.path.join(out, name + '.png'), c.p)
