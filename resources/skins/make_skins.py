#!/usr/bin/env python3
"""Draws the pictures of our skins (controls.png) from their palettes.

Run from this folder after changing a palette or a piece; skin.ini names the pieces by the
rectangles laid out here. Needs only the standard library.
"""
import math
import struct
import sys
import zlib

W, H = 240, 230


def png(path, pixels):
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in pixels)
    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", len(pixels[0]), len(pixels), 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def rgb(h):
    return ((h >> 16) & 255, (h >> 8) & 255, h & 255, 255)


class Canvas:
    def __init__(self):
        self.px = [[(0, 0, 0, 0) for _ in range(W)] for _ in range(H)]

    def put(self, x, y, c, a=1.0):
        if not (0 <= x < W and 0 <= y < H) or a <= 0:
            return
        if a >= 1:
            self.px[y][x] = c
            return
        r, g, b, ba = self.px[y][x]
        ba /= 255
        oa = a + ba * (1 - a)
        mix = lambda s, d: int(round((s * a + d * ba * (1 - a)) / oa)) if oa else 0
        self.px[y][x] = (mix(c[0], r), mix(c[1], g), mix(c[2], b), int(round(oa * 255)))

    def rrect(self, x0, y0, w, h, rad, fill, border=None, top=None):
        """Rounded rectangle with a one-pixel border; `top` tints the upper half (gradient)."""
        for y in range(y0, y0 + h):
            for x in range(x0, x0 + w):
                dx = max(x0 + rad - x - 0.5, 0, x - (x0 + w - rad) + 0.5)
                dy = max(y0 + rad - y - 0.5, 0, y - (y0 + h - rad) + 0.5)
                d = math.hypot(dx, dy) if rad else 0
                cover = max(0.0, min(1.0, rad - d + 0.5)) if rad else 1.0
                if cover <= 0:
                    continue
                c = fill
                if top is not None:
                    t = (y - y0) / max(h - 1, 1)
                    c = tuple(int(round(top[i] * (1 - t) + fill[i] * t)) for i in range(3)) + (255,)
                edge = x in (x0, x0 + w - 1) or y in (y0, y0 + h - 1) or (rad and d > rad - 1.5)
                self.put(x, y, border if (border and edge) else c, cover)

    def poly(self, pts, c):
        xs = [p[0] for p in pts]; ys = [p[1] for p in pts]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            for x in range(int(min(xs)), int(max(xs)) + 1):
                inside = False
                j = len(pts) - 1
                for i in range(len(pts)):
                    (xi, yi), (xj, yj) = pts[i], pts[j]
                    if (yi > y + .5) != (yj > y + .5) and x + .5 < (xj - xi) * (y + .5 - yi) / (yj - yi) + xi:
                        inside = not inside
                    j = i
                if inside:
                    self.put(x, y, c)

    def line(self, x0, y0, x1, y1, c, width=1.6):
        n = int(max(abs(x1 - x0), abs(y1 - y0)) * 4) + 1
        for i in range(n + 1):
            t = i / n
            cx, cy = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            for y in range(int(cy - width), int(cy + width) + 1):
                for x in range(int(cx - width), int(cx + width) + 1):
                    d = math.hypot(x + .5 - cx, y + .5 - cy)
                    a = max(0.0, min(1.0, width / 2 - d + 0.5))
                    if a > 0:
                        cur = self.px[y][x] if 0 <= x < W and 0 <= y < H else None
                        if cur and cur[:3] == c[:3] and cur[3] >= a * 255:
                            continue
                        self.put(x, y, c, a)


def arrow(cv, x, y, s, direction, c):
    cx, cy = x + s / 2, y + s / 2
    k = s / 5
    pts = {"left": [(cx - k, cy), (cx + k, cy - 2 * k), (cx + k, cy + 2 * k)],
           "right": [(cx + k, cy), (cx - k, cy - 2 * k), (cx - k, cy + 2 * k)],
           "up": [(cx, cy - k), (cx - 2 * k, cy + k), (cx + 2 * k, cy + k)],
           "down": [(cx, cy + k), (cx - 2 * k, cy - k), (cx + 2 * k, cy - k)]}[direction]
    cv.poly(pts, c)


def draw(p):
    cv = Canvas()
    C = {k: rgb(v) for k, v in p.items()}
    # Buttons: normal, hot, down, disabled, focused (40 x 24 each).
    cv.rrect(0, 0, 40, 24, 4, C["btn"], C["btnborder"], C["btntop"])
    cv.rrect(40, 0, 40, 24, 4, C["hot"], C["accent"])
    cv.rrect(80, 0, 40, 24, 4, C["down"], C["accentdark"])
    cv.rrect(120, 0, 40, 24, 4, C["face"], C["disabledborder"])
    cv.rrect(160, 0, 40, 24, 4, C["btn"], C["accent"], C["btntop"])
    # Tool buttons: normal transparent, hot, down.
    cv.rrect(40, 24, 40, 24, 4, C["hot"], C["hotborder"])
    cv.rrect(80, 24, 40, 24, 4, C["down"], C["accent"])
    # Panels: plain and flat (40 x 40).
    cv.rrect(0, 48, 40, 40, 4, C["panel"], C["panelborder"])
    cv.rrect(40, 48, 40, 40, 4, C["window"], C["panelborder"])
    # Edit field.
    cv.rrect(0, 88, 40, 24, 3, C["window"], C["btnborder"])
    # Combo box face with its button at the right, and the hot face.
    for x, border in ((40, C["btnborder"]), (0, C["accent"])):
        y = 88 if x == 40 else 112
        cv.rrect(x, y, 40, 24, 3, C["window"], border)
        for yy in range(y + 4, y + 20):
            cv.put(x + 22, yy, C["panelborder"])
        arrow(cv, x + 24, y + 3, 16, "down", C["glyph"])
    # Check box and radio glyphs (16 x 16): unchecked, checked, hot x2, disabled x2.
    for i, (checked, state) in enumerate([(0, "n"), (1, "n"), (0, "h"), (1, "h"), (0, "d"), (1, "d")]):
        x = 100 + 16 * i
        border = C["accent"] if state == "h" else C["disabledborder"] if state == "d" else C["btnborder"]
        fill = (C["accent"] if state != "d" else C["disabledborder"]) if checked else C["window"]
        cv.rrect(x + 1, 88 + 1, 14, 14, 3, fill, border if not checked else fill)
        if checked:
            cv.line(x + 4.5, 96, x + 7, 98.5, C["window"], 1.8)
            cv.line(x + 7, 98.5, x + 11.5, 93, C["window"], 1.8)
        cv.rrect(x + 1, 104 + 1, 14, 14, 7, C["window"], border)
        if checked:
            cv.rrect(x + 4, 104 + 4, 8, 8, 4, fill)
    # Horizontal scroll bar: track, buttons (left, right, hot left, hot right), thumbs.
    cv.rrect(0, 136, 40, 14, 0, C["track"])
    for i, d in enumerate(["left", "right", "left", "right"]):
        x = 40 + 14 * i
        if i >= 2:
            cv.rrect(x, 136, 14, 14, 3, C["hot"])
        arrow(cv, x, 136, 14, d, C["glyph"])
    for i, c in enumerate(["thumb", "thumbhot", "thumbdown"]):
        cv.rrect(96 + 30 * i, 136 + 3, 30, 8, 4, C[c])
    # Vertical scroll bar.
    cv.rrect(0, 150, 14, 40, 0, C["track"])
    for i, d in enumerate(["up", "down", "up", "down"]):
        x = 14 + 14 * i
        if i >= 2:
            cv.rrect(x, 150, 14, 14, 3, C["hot"])
        arrow(cv, x, 150, 14, d, C["glyph"])
    for i, c in enumerate(["thumb", "thumbhot", "thumbdown"]):
        cv.rrect(70 + 14 * i + 3, 150, 8, 30, 4, C[c])
    # Gauge: track and the filled piece.
    cv.rrect(112, 150, 40, 14, 4, C["track"], C["panelborder"])
    cv.rrect(152, 152, 36, 10, 3, C["accent"], None, C["accentlight"])
    # Tabs: client area, normal, active, hot; close glyph.
    cv.rrect(0, 190, 40, 30, 3, C["window"], C["panelborder"])
    cv.rrect(40, 190, 40, 26, 4, C["tab"], C["panelborder"])
    cv.rrect(80, 190, 40, 26, 4, C["window"], C["panelborder"])
    for x in range(83, 117):
        cv.put(x, 191, C["accent"]); cv.put(x, 192, C["accent"])
    cv.rrect(120, 190, 40, 26, 4, C["hot"], C["panelborder"])
    cv.line(162.5, 192.5, 169.5, 199.5, C["glyph"], 1.5)
    cv.line(169.5, 192.5, 162.5, 199.5, C["glyph"], 1.5)
    # Menu items: normal and highlighted (80 x 24), the separator (80 x 7), the check mark.
    cv.rrect(80, 48, 80, 24, 0, C["window"])
    cv.rrect(160, 48, 80, 24, 4, C["hot"], C["hotborder"])
    for x in range(84, 156):
        cv.put(x, 75, C["panelborder"])
    cv.line(163.5, 80, 166.5, 83, C["accent"], 1.8)
    cv.line(166.5, 83, 172.5, 76.5, C["accent"], 1.8)
    # Form shadow: a soft square fading out over 12 pixels.
    for y in range(40):
        for x in range(40):
            d = max(abs(x - 19.5) - 7.5, abs(y - 19.5) - 7.5, 0)
            a = max(0.0, 1 - d / 12) ** 2 * 0.35
            cv.put(200 + x, y, (0, 0, 0, 255), a)
    return cv.px


# `accenttext` writes on the hot and pressed faces (hot, down) and must stand out from them.
PALETTES = {
    "Folio": dict(text=0x1F2937, gray=0x9CA3AF, face=0xF3F4F6, btn=0xF4F5F7, btntop=0xFFFFFF, btnborder=0xC5CBD3,
                  hot=0xEAF1FE, hotborder=0xB9CFF8, down=0xD6E4FD, accent=0x2F6FEB,
                  accentdark=0x2457C5, accentlight=0x5A8DF0, disabledborder=0xDADDE2,
                  panel=0xF7F8FA, panelborder=0xDDE1E6, window=0xFFFFFF, glyph=0x4B5563,
                  track=0xEEF0F2, thumb=0xC3C8CF, thumbhot=0xA5ACB6, thumbdown=0x8A929E,
                  tab=0xE9ECEF, accenttext=0x2457C5),
    "Dusk": dict(text=0xE5E7EB, gray=0x6B7280, face=0x23262B, btn=0x2E3238, btntop=0x383D44, btnborder=0x4A5059,
                 hot=0x33415C, hotborder=0x4D6490, down=0x2A3A5C, accent=0x4C8DFF,
                 accentdark=0x3A74D9, accentlight=0x79A9FF, disabledborder=0x3A3F46,
                 panel=0x282B30, panelborder=0x3A3F46, window=0x1C1E22, glyph=0xC9CED6,
                 track=0x2A2D32, thumb=0x4A5059, thumbhot=0x5A616B, thumbdown=0x6B737E,
                 tab=0x2B2F35, accenttext=0xCFE0FF),
}

def tcolor(h):
    """#RRGGBB as the class library's colour value 0x00BBGGRR."""
    return "0x%08X" % (((h & 0xFF) << 16) | (h & 0xFF00) | ((h >> 16) & 0xFF))


INI = open(__file__.replace("make_skins.py", "skin.ini.in"), encoding="utf-8").read()

if __name__ == "__main__":
    for name in sys.argv[1:] or PALETTES:
        p = PALETTES[name]
        png(f"{name}/controls.png", draw(p))
        values = {k: tcolor(v) for k, v in p.items()}
        values["name"] = name
        with open(f"{name}/skin.ini", "w", encoding="utf-8") as f:
            f.write(INI.format(**values))
