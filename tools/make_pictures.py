#!/usr/bin/env python3
"""Draws the six toolbar pictures of the main window into resources/.

Each picture comes with a mask: a second picture of the same size whose black pixels mark what
shows. The pictures are 32 x 32 and drawn with a few filled shapes, sampled 4 x 4 per pixel so
that edges inside a picture are smooth; the outline against the background follows the mask and
so stays crisp. Only the standard library is used, and the output is the same on every run.

    tools/make_pictures.py [output-folder]     (default: resources/ beside tools/)
"""

import os
import struct
import sys
import zlib

SIZE = 32
SAMPLES = 4  # per axis


# ---- shapes: each is a function (x, y) -> bool in pixel coordinates ----

def rect(x0, y0, x1, y1, radius=0.0):
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        if radius <= 0:
            return True
        cx = min(max(x, x0 + radius), x1 - radius)
        cy = min(max(y, y0 + radius), y1 - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius
    return inside


def ellipse(cx, cy, rx, ry):
    def inside(x, y):
        return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0
    return inside


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def segment(ax, ay, bx, by, width):
    half = width / 2.0

    def inside(x, y):
        dx, dy = bx - ax, by - ay
        length2 = dx * dx + dy * dy
        t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
        px, py = ax + t * dx, ay + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= half * half
    return inside


def union(*shapes):
    return lambda x, y: any(shape(x, y) for shape in shapes)


def minus(shape, cut):
    return lambda x, y: shape(x, y) and not cut(x, y)


def outlined(points, width):
    """The outline of a closed polygon as a stroke of the given width."""
    edges = [segment(*points[i], *points[(i + 1) % len(points)], width) for i in range(len(points))]
    return union(*edges)


# ---- rendering ----

def hex_colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def render(layers):
    """layers: (shape, colour) pairs, painted in order. Returns rows of (r, g, b, coverage)."""
    pixels = []
    step = 1.0 / SAMPLES
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            total = [0.0, 0.0, 0.0]
            covered = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) * step
                    y = py + (sy + 0.5) * step
                    colour = None
                    for shape, fill in layers:
                        if shape(x, y):
                            colour = fill
                    if colour is not None:
                        covered += 1
                        for c in range(3):
                            total[c] += colour[c]
            coverage = covered / (SAMPLES * SAMPLES)
            if covered:
                # The colour of the covered part alone: no fringe of background at the edge.
                rgb = tuple(int(round(t / covered)) for t in total)
            else:
                rgb = (255, 255, 255)
            row.append((rgb, coverage))
        pixels.append(row)
    return pixels


def png_bytes(rows, colour_type):
    """rows: lists of byte tuples per pixel; colour_type 2 (RGB) or 0 (grey)."""
    raw = b"".join(b"\x00" + bytes(v for pixel in row for v in pixel) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def write_pair(folder, name, mask_name, layers):
    pixels = render(layers)
    picture = [[rgb for rgb, _ in row] for row in pixels]
    mask = [[(0,) if coverage >= 0.5 else (255,) for _, coverage in row] for row in pixels]
    with open(os.path.join(folder, name + ".png"), "wb") as out:
        out.write(png_bytes(picture, 2))
    with open(os.path.join(folder, mask_name + ".png"), "wb") as out:
        out.write(png_bytes(mask, 0))


# ---- the three pictures ----

def save_picture():
    """A floppy disk: Save Settings."""
    body = [(3, 3), (25, 3), (29, 7), (29, 29), (3, 29)]
    edge = hex_colour("#1C2F57")
    return [
        (union(polygon(body), outlined(body, 1.6)), edge),
        (polygon([(4, 4), (24.6, 4), (28, 7.4), (28, 28), (4, 28)]), hex_colour("#3566B8")),
        (rect(4, 4, 28, 9), hex_colour("#4A7CCF")),  # light on the top edge
        (rect(9, 3.8, 23, 12.5, 0.8), hex_colour("#46505C")),
        (rect(9.8, 4, 22.2, 11.7, 0.6), hex_colour("#D5DAE0")),
        (rect(17.5, 5.5, 20.5, 10.5), hex_colour("#46505C")),
        (rect(7, 16, 25, 28.2, 1.0), hex_colour("#1C2F57")),
        (rect(7.8, 16.8, 24.2, 28.2, 0.6), hex_colour("#FAFAFA")),
        (rect(10, 20, 22, 21), hex_colour("#9DB4D8")),
        (rect(10, 23.5, 22, 24.5), hex_colour("#9DB4D8")),
    ]


def export_to_database_picture():
    """A database cylinder with an arrow going into it: Export to DB."""
    edge = hex_colour("#5A3A07")
    side = hex_colour("#E0A526")
    top = hex_colour("#F6D57A")
    band = hex_colour("#B07A12")
    cx, rx, ry = 20.0, 10.0, 3.6
    y_top, y_bottom = 6.5, 26.5
    outline = union(ellipse(cx, y_top, rx + 0.9, ry + 0.9), ellipse(cx, y_bottom, rx + 0.9, ry + 0.9),
                    rect(cx - rx - 0.9, y_top, cx + rx + 0.9, y_bottom))
    inner_body = union(rect(cx - rx, y_top, cx + rx, y_bottom), ellipse(cx, y_bottom, rx, ry))

    def band_at(y):
        # A dark curve along the cylinder's front, like the rim of a stacked disc.
        return minus(union(ellipse(cx, y, rx, ry), rect(cx - rx, y - 0.1, cx + rx, y)),
                     union(ellipse(cx, y - 1.5, rx, ry), rect(cx - rx, y - 20, cx + rx, y - 1.5)))

    arrow = [(1.5, 13.5), (10.5, 13.5), (10.5, 9.5), (18, 17), (10.5, 24.5), (10.5, 20.5),
             (1.5, 20.5)]
    arrow_inner = [(2.6, 14.6), (11.6, 14.6), (11.6, 12.2), (16.4, 17), (11.6, 21.8), (11.6, 19.4),
                   (2.6, 19.4)]
    return [
        (outline, edge),
        (inner_body, side),
        (rect(cx + rx - 3.5, y_top, cx + rx, y_bottom), hex_colour("#C98F19")),  # shade on the right
        (band_at(13.5), band),
        (band_at(20.0), band),
        (ellipse(cx, y_top, rx, ry), top),
        (union(polygon(arrow), outlined(arrow, 1.4)), hex_colour("#14501F")),
        (polygon(arrow_inner), hex_colour("#38B04A")),
    ]


def script_picture():
    """A page of statements with a folded corner: Make Script."""
    page = [(5, 2), (21, 2), (27, 8), (27, 30), (5, 30)]
    edge = hex_colour("#4B5563")
    lines = []
    for y, x0, x1, colour in [
        (9, 9, 18, "#2563EB"), (13, 11, 24, "#6B7280"), (17, 11, 21, "#6B7280"),
        (21, 9, 15, "#2563EB"), (25, 11, 23, "#C2410C"),
    ]:
        lines.append((rect(x0, y, x1, y + 2, 0.5), hex_colour(colour)))
    fold = [(21, 2), (21, 8), (27, 8)]
    return [
        (union(polygon(page), outlined(page, 1.6)), edge),
        (polygon([(5.8, 2.8), (20.6, 2.8), (26.2, 8.4), (26.2, 29.2), (5.8, 29.2)]),
         hex_colour("#FFFFFF")),
        (union(polygon(fold), outlined(fold, 1.2)), edge),
        (polygon([(21.8, 3.6), (21.8, 7.2), (25.4, 7.2)]), hex_colour("#D1D5DB")),
    ] + lines


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources")
    os.makedirs(folder, exist_ok=True)
    write_pair(folder, "prefsn", "prefsm", save_picture())
    write_pair(folder, "execute", "executem", export_to_database_picture())
    write_pair(folder, "export", "exportm", script_picture())


if __name__ == "__main__":
    main()
