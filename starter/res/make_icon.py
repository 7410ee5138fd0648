#!/usr/bin/python3
"""Draws the game's icon (a crosshair on a dark disc) and writes it as a multi-size .ico."""
import sys
from PIL import Image, ImageDraw


def draw(size):
    scale = 4
    big = size * scale
    img = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.ellipse((0, 0, big - 1, big - 1), fill=(28, 36, 48, 255), outline=(210, 160, 60, 255), width=big // 16)
    c = big // 2
    r = big * 5 // 16
    w = max(scale, big // 20)
    d.ellipse((c - r, c - r, c + r, c + r), outline=(230, 70, 50, 255), width=w)
    d.line((c, big // 8, c, big * 7 // 8), fill=(240, 240, 240, 255), width=w)
    d.line((big // 8, c, big * 7 // 8, c), fill=(240, 240, 240, 255), width=w)
    d.ellipse((c - w, c - w, c + w, c + w), fill=(230, 70, 50, 255))
    return img.resize((size, size), Image.LANCZOS)


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "tolk.ico"
    sizes = [16, 24, 32, 48, 64, 256]
    draw(256).save(out, format="ICO", sizes=[(s, s) for s in sizes])
