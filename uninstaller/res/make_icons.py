#!/usr/bin/python3
"""Draws the uninstaller's four window icons, one per kind of platform, as multi-size .ico files.

Each is a dark disc with a waste bin; the ring colour and the mark below the bin tell them apart:
104 default (blue, no mark), 105 "rulo" (green, one bar), 106 "test"/"livetest" (orange, T),
107 "match" (red, a star)."""
import math
import os
import sys
from PIL import Image, ImageDraw

KINDS = {
    104: ((70, 140, 230, 255), None),
    105: ((70, 190, 110, 255), "bar"),
    106: ((240, 150, 40, 255), "T"),
    107: ((225, 60, 60, 255), "star"),
}


def draw(size, ring, mark):
    scale = 4
    big = size * scale
    img = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.ellipse((0, 0, big - 1, big - 1), fill=(26, 32, 44, 255), outline=ring, width=big // 10)
    white = (236, 236, 236, 255)
    # The bin: lid, handle and a tapering body with two grooves.
    c = big // 2
    top = big * 24 // 100
    d.rectangle((big * 30 // 100, top, big * 70 // 100, top + big // 18), fill=white)
    d.rectangle((big * 44 // 100, top - big // 20, big * 56 // 100, top), fill=white)
    body_top = top + big // 12
    body_bottom = big * 64 // 100
    d.polygon([(big * 33 // 100, body_top), (big * 67 // 100, body_top),
               (big * 63 // 100, body_bottom), (big * 37 // 100, body_bottom)], fill=white)
    for x in (big * 44 // 100, big * 56 // 100):
        d.line((x, body_top + big // 30, x, body_bottom - big // 30), fill=(26, 32, 44, 255),
               width=max(scale, big // 40))
    # The mark of the platform, in the ring's colour.
    y = big * 76 // 100
    if mark == "bar":
        d.rectangle((big * 34 // 100, y - big // 30, big * 66 // 100, y + big // 30), fill=ring)
    elif mark == "T":
        d.rectangle((big * 36 // 100, y - big // 18, big * 64 // 100, y - big // 50), fill=ring)
        d.rectangle((c - big // 30, y - big // 18, c + big // 30, y + big // 12), fill=ring)
    elif mark == "star":
        r_out, r_in = big // 10, big // 24
        points = []
        for i in range(10):
            r = r_out if i % 2 == 0 else r_in
            a = -math.pi / 2 + i * math.pi / 5
            points.append((c + r * math.cos(a), y + r * math.sin(a)))
        d.polygon(points, fill=ring)
    return img.resize((size, size), Image.LANCZOS)


if __name__ == "__main__":
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    sizes = [16, 24, 32, 48, 64, 256]
    for group, (ring, mark) in KINDS.items():
        draw(256, ring, mark).save(os.path.join(out_dir, "icon_%d.ico" % group), format="ICO",
                                   sizes=[(s, s) for s in sizes])
