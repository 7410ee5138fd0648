#!/usr/bin/python3
"""Draws the loader's two icons and writes them as multi-size .ico files:
loader.ico (group 107, the window and program icon: a crosshair over a mountain ridge at dusk)
and loader_plain.ico (group 108: the bare crosshair on a light disc)."""
import sys
from PIL import Image, ImageDraw

SIZES = [16, 24, 32, 48, 64, 256]


def crosshair(d, big, colour, ring):
    c = big // 2
    r = big * 5 // 16
    w = max(4, big // 20)
    d.ellipse((c - r, c - r, c + r, c + r), outline=ring, width=w)
    d.line((c, big // 8, c, big * 7 // 8), fill=colour, width=w)
    d.line((big // 8, c, big * 7 // 8, c), fill=colour, width=w)
    d.ellipse((c - w, c - w, c + w, c + w), fill=ring)


def draw_loader(size):
    big = size * 4
    img = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((0, 0, big - 1, big - 1), radius=big // 6, fill=(36, 44, 70, 255))
    d.rectangle((big // 24, big // 2, big - big // 24, big - big // 6), fill=(200, 110, 60, 255))
    d.polygon([(0, big * 3 // 4), (big // 3, big * 2 // 5), (big // 2, big * 3 // 5),
               (big * 3 // 4, big // 3), (big - 1, big * 3 // 4), (big - 1, big - 1), (0, big - 1)],
              fill=(22, 28, 40, 255))
    d.rounded_rectangle((0, 0, big - 1, big - 1), radius=big // 6, outline=(210, 160, 60, 255), width=big // 24)
    crosshair(d, big, (240, 240, 240, 255), (230, 70, 50, 255))
    return img.resize((size, size), Image.LANCZOS)


def draw_plain(size):
    big = size * 4
    img = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.ellipse((0, 0, big - 1, big - 1), fill=(236, 232, 217, 255), outline=(28, 36, 48, 255), width=big // 16)
    crosshair(d, big, (28, 36, 48, 255), (230, 70, 50, 255))
    return img.resize((size, size), Image.LANCZOS)


def save(draw, path):
    draw(256).save(path, format="ICO", sizes=[(s, s) for s in SIZES])


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    save(draw_loader, folder + "/loader.ico")
    save(draw_plain, folder + "/loader_plain.ico")
