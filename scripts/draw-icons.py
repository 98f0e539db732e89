#!/usr/bin/env python3
"""Draws the application icon (a white V over a rising sun on a teal rounded square) at
every size the page and the packaging need, into ui/public and ui/icons.
Run from the project's root: python3 scripts/draw-icons.py"""
import math
import struct
import zlib
from pathlib import Path


def coverage(x, y):
    """RGBA of the picture at (x, y) in the unit square."""
    # Rounded square with a vertical teal gradient.
    r = 0.2
    dx = max(abs(x - 0.5) - (0.5 - r) + 0.0, 0.0)
    dy = max(abs(y - 0.5) - (0.5 - r) + 0.0, 0.0)
    if math.hypot(dx, dy) > r or abs(x - 0.5) > 0.5 or abs(y - 0.5) > 0.5:
        return (0, 0, 0, 0)
    top, bottom = (38, 166, 154), (18, 83, 102)
    colour = [top[i] + (bottom[i] - top[i]) * y for i in range(3)]
    # A warm sun behind the V.
    if math.hypot(x - 0.5, y - 0.42) < 0.17:
        colour = [250, 196, 72]
    # The V: two strokes meeting at the bottom.
    def stroke(ax, ay, bx, by, width):
        px, py = x - ax, y - ay
        vx, vy = bx - ax, by - ay
        t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
        return math.hypot(px - t * vx, py - t * vy) < width
    if stroke(0.26, 0.26, 0.5, 0.76, 0.065) or stroke(0.74, 0.26, 0.5, 0.76, 0.065):
        colour = [255, 255, 255]
    return (*colour, 255)


def render(size, samples=4):
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    c = coverage((px + (sx + 0.5) / samples) / size, (py + (sy + 0.5) / samples) / size)
                    a = c[3] / 255
                    for i in range(3):
                        acc[i] += c[i] * a
                    acc[3] += a
            n = samples * samples
            alpha = acc[3] / n
            if alpha > 0:
                row += bytes(round(acc[i] / acc[3]) for i in range(3))
            else:
                row += b"\0\0\0"
            row.append(round(alpha * 255))
        rows.append(bytes(row))
    return rows


def png(rows, size):
    raw = b"".join(b"\0" + row for row in rows)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def ico(images):
    """An .ico holding PNG images (sizes up to 256)."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for size, data in images:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset + len(body))
        body += data
    return out + body


def icns(images):
    kinds = {32: b"ic11", 128: b"ic07", 256: b"ic08", 512: b"ic09"}
    body = b"".join(kinds[size] + struct.pack(">I", len(data) + 8) + data for size, data in images)
    return b"icns" + struct.pack(">I", len(body) + 8) + body


def main():
    root = Path(__file__).resolve().parent.parent / "ui"
    pngs = {size: png(render(size), size) for size in (32, 128, 256)}
    (root / "public").mkdir(exist_ok=True)
    (root / "public" / "favicon.png").write_bytes(pngs[128])
    (root / "src" / "assets").mkdir(parents=True, exist_ok=True)
    (root / "src" / "assets" / "app-icon.png").write_bytes(pngs[128])
    icons = root / "icons"
    icons.mkdir(exist_ok=True)
    (icons / "32x32.png").write_bytes(pngs[32])
    (icons / "128x128.png").write_bytes(pngs[128])
    (icons / "128x128@2x.png").write_bytes(pngs[256])
    (icons / "icon.icns").write_bytes(icns([(size, pngs[size]) for size in (32, 128, 256)]))
    (icons / "icon.ico").write_bytes(ico([(size, pngs[size]) for size in (32, 128, 256)]))


main()
