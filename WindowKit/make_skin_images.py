#!/usr/bin/python3
"""Draws every image that the loader's and the uninstaller's layouts name.

Run from anywhere: writes into GameLoader/skin and uninstaller/skin of the repository.
The PNGs are committed, so a build needs no image tools; run again after changing a drawing.
Needs python3-pil and the CJK font fonts-wqy-microhei (Debian packages).

Every image is drawn at each scale of SCALES: "name.png" at 100%, "name@125.png" at 125% and so
on beside it. Each is drawn at its scale (lengths, line widths, text sizes scaled, then rounded),
never resized from another, so its text and edges are as sharp as the 100% one's. The numbers
in the drawings are design pixels (the layouts' 96-DPI pixels); p() and its kin turn them into
the pixels of the scale being drawn. At 100% they return the numbers untouched, so the 100%
images come out exactly as before.
"""
import math
import os
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LOADER = os.path.join(ROOT, "GameLoader", "skin")
UNINST = os.path.join(ROOT, "uninstaller", "skin")
FONT_FILE = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"

ACCENT = (255, 138, 30)
ACCENT_HOT = (255, 168, 70)
CARD_TOP = (28, 35, 50)
CARD_BOTTOM = (20, 25, 36)
LIGHT = (235, 234, 234)
MUTED = (160, 168, 184)

SCALES = (100, 125, 150, 200)  # percent; WindowKit picks among these by name
S = 1  # the scale being drawn, as a factor


def p(v):
    """A position or length in design pixels, in the pixels of the scale being drawn (rounded half up)."""
    return v if S == 1 else int(math.floor(v * S + 0.5))


def pe(v):
    """The last pixel of a box whose last design pixel is v (boxes of PIL include their end)."""
    return v if S == 1 else p(v + 1) - 1


def pf(v):
    """An unrounded length: text anchors, blur radii."""
    return v if S == 1 else v * S


def P(pair):
    return (p(pair[0]), p(pair[1]))


def box(x0, y0, x1, y1):
    """An inclusive box in design pixels, in the scale's pixels."""
    return [p(x0), p(y0), pe(x1), pe(y1)]


def font(size):
    return ImageFont.truetype(FONT_FILE, p(size))


def scaled_name(name):
    if S == 1:
        return name
    stem, ext = os.path.splitext(name)
    return "%s@%d%s" % (stem, int(round(S * 100)), ext)


def save(img, folder, name):
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, scaled_name(name))
    if name.endswith(".jpg"):
        img.convert("RGB").save(path, quality=72, optimize=True)
    else:
        img.save(path, optimize=True)


def vgradient(size, top, bottom):
    w, h = size
    img = Image.new("RGBA", size)
    d = ImageDraw.Draw(img)
    for y in range(h):
        t = y / max(1, h - 1)
        c = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3)) + (255,)
        d.line([(0, y), (w, y)], fill=c)
    return img


def rounded_mask(size, radius, corners=(True, True, True, True)):
    """size and radius in the scale's pixels. corners: top-left, top-right, bottom-right,
    bottom-left; False keeps that corner square."""
    w, h = size
    mask = Image.new("L", size, 0)
    d = ImageDraw.Draw(mask)
    d.rounded_rectangle([0, 0, w - 1, h - 1], radius=radius, fill=255)
    squares = [(0, 0), (w - radius, 0), (w - radius, h - radius), (0, h - radius)]
    for keep_round, (x, y) in zip(corners, squares):
        if not keep_round:
            d.rectangle([x, y, x + radius - 1, y + radius - 1], fill=255)
    return mask


# From here on sizes, positions and widths are design pixels.

def card(size, radius=10, corners=(True, True, True, True), top=CARD_TOP, bottom=CARD_BOTTOM):
    size = P(size)
    bg = vgradient(size, top, bottom)
    out = Image.new("RGBA", size, (0, 0, 0, 0))
    out.paste(bg, (0, 0), rounded_mask(size, p(radius), corners))
    return out


def text(d, xy, s, size, fill, anchor="la"):
    d.text((pf(xy[0]), pf(xy[1])), s, font=font(size), fill=fill, anchor=anchor)


def cross(d, box, fill, width=2):
    x0, y0, x1, y1 = box
    d.line([P((x0, y0)), P((x1, y1))], fill=fill, width=p(width))
    d.line([P((x0, y1)), P((x1, y0))], fill=fill, width=p(width))


def box_outline(d, x, y, size=15, fill=MUTED):
    d.rectangle(box(x, y, x + size - 1, y + size - 1), outline=fill, width=p(1))


def button_face(size, label, fill_top, fill_bottom, text_fill=(255, 255, 255), radius=6, font_size=22,
                outline=None, margin=0):
    w, h = size
    img = Image.new("RGBA", P(size), (0, 0, 0, 0))
    inner = (p(w - margin) - p(margin), p(h - margin) - p(margin))
    face = vgradient(inner, fill_top, fill_bottom)
    img.paste(face, P((margin, margin)), rounded_mask(inner, p(radius)))
    d = ImageDraw.Draw(img)
    if outline:
        d.rounded_rectangle(box(margin, margin, w - margin - 1, h - margin - 1), radius=p(radius), outline=outline,
                            width=p(1))
    if label:
        text(d, (w / 2, h / 2), label, font_size, text_fill, "mm")
    return img


def glow(img, color, radius=6):
    """A soft halo of the image's shape behind it."""
    alpha = img.split()[3]
    halo = Image.new("RGBA", img.size, color + (0,))
    halo.putalpha(alpha.filter(ImageFilter.GaussianBlur(pf(radius))).point(lambda a: int(a * 0.6)))
    return Image.alpha_composite(halo, img)


def check_mark(size=15):
    img = Image.new("RGBA", P((size, size)), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rectangle(box(0, 0, size - 1, size - 1), fill=ACCENT + (255,))
    d.line([P((3, 7)), P((6, 10)), P((11, 4))], fill=(255, 255, 255, 255), width=p(2))
    return img


def bar(size, top, bottom, radius):
    size = P(size)
    img = Image.new("RGBA", size, (0, 0, 0, 0))
    img.paste(vgradient(size, top, bottom), (0, 0), rounded_mask(size, p(radius)))
    return img


def mountains(img, base_y, layers):
    """Misty ridges for the banners."""
    w, h = img.size
    for i, (color, amp, step, offset) in enumerate(layers):
        layer = Image.new("RGBA", img.size, (0, 0, 0, 0))
        d = ImageDraw.Draw(layer)
        pts = [(0, h)]
        x = 0  # design pixels
        k = 0
        while p(x) <= w + p(step):
            y = base_y + i * 28 - (amp if (k + offset) % 3 == 0 else amp // 2 if (k + offset) % 3 == 1 else amp // 4)
            pts.append((p(x), p(y)))
            x += step
            k += 1
        pts.append((w, h))
        d.polygon(pts, fill=color)
        img.alpha_composite(layer.filter(ImageFilter.GaussianBlur(pf(1.5))))


# ---------------------------------------------------------------- loader

def loader_images():
    # Shadow: 9-pixel soft border around a transparent middle.
    s = p(40)
    border = pf(9)
    shadow = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    px = shadow.load()
    for y in range(s):
        for x in range(s):
            dist = min(x, y, s - 1 - x, s - 1 - y)
            if dist < p(9):
                a = int(70 * ((dist + 1) / border) ** 2)
                px[x, y] = (0, 0, 0, a)
    save(shadow, LOADER, "shadow.png")

    for name, hot in (("gmin_normal.png", False), ("gmin_hover.png", True)):
        img = Image.new("RGBA", P((24, 24)), (0, 0, 0, 0))
        d = ImageDraw.Draw(img)
        if hot:
            d.rounded_rectangle(box(0, 0, 23, 23), radius=p(4), fill=(255, 255, 255, 60))
        d.line([P((6, 12)), P((17, 12))], fill=(255, 255, 255, 255) if hot else (220, 220, 220, 230), width=p(2))
        save(img, LOADER, name)
    for name, hot in (("gclose_normal.png", False), ("gclose_hover.png", True)):
        img = Image.new("RGBA", P((28, 30)), (0, 0, 0, 0))
        d = ImageDraw.Draw(img)
        if hot:
            d.rounded_rectangle(box(0, 0, 27, 29), radius=p(4), fill=(232, 17, 35, 230))
        cross(d, (8, 9, 19, 20), (255, 255, 255, 255) if hot else (220, 220, 220, 230), 2)
        save(img, LOADER, name)
    save(bar((20, 13), (60, 60, 66), (45, 45, 50), 3), LOADER, "gprogress_bk.png")
    save(bar((20, 13), (255, 200, 90), ACCENT, 3), LOADER, "gprogress_fore.png")

    for name, top, bottom in (("wexa_download_bk.jpg", (40, 60, 90), (10, 15, 25)),
                              ("mirv_download_bk.jpg", (70, 40, 40), (20, 10, 10)),
                              ("zoqa_download_bk.jpg", (40, 70, 50), (10, 20, 15))):
        img = vgradient(P((960, 620)), top, bottom)
        mountains(img, 420, [(top + (150,), 90, 120, 0), (bottom + (220,), 60, 90, 1)])
        save(img, LOADER, name)

    # Message box.
    for name, color in (("btn_close.png", (150, 150, 150, 255)), ("btn_close_hover.png", (232, 17, 35, 255))):
        img = Image.new("RGBA", P((24, 24)), (0, 0, 0, 0))
        cross(ImageDraw.Draw(img), (6, 6, 17, 17), color, 2)
        save(img, LOADER, name)
    warn = Image.new("RGBA", P((60, 60)), (0, 0, 0, 0))
    d = ImageDraw.Draw(warn)
    d.ellipse(box(4, 4, 55, 55), fill=(255, 170, 0, 255))
    d.rounded_rectangle(box(27, 14, 32, 36), radius=p(2), fill=(255, 255, 255, 255))
    d.ellipse(box(26, 40, 33, 47), fill=(255, 255, 255, 255))
    save(warn, LOADER, "icon_warning.png")
    confirm = Image.new("RGBA", P((96, 32)), (0, 0, 0, 0))
    ImageDraw.Draw(confirm).rounded_rectangle(box(0, 0, 95, 31), radius=p(4), fill=(255, 255, 255, 255),
                                              outline=(0, 138, 255, 255), width=p(1))
    save(confirm, LOADER, "confirm.png")


# ---------------------------------------------------------------- uninstall wizard

REASONS = [  # (check box position, wording beside it)
    ((84, 218), "无法游戏"), ((509, 218), "经常崩溃"), ((84, 251), "游戏卡顿"), ((509, 251), "最近没时间玩游戏"),
    ((259, 218), "游戏画面不符合预期"), ((730, 218), "射击体验不符合预期"), ((259, 251), "我要去玩其它游戏"),
    ((730, 251), "其它原因"),
]


def wizard_page():
    img = card((980, 420), 12)
    d = ImageDraw.Draw(img)
    text(d, (28, 22), "雾岭行动2 卸载向导", 16, MUTED)
    d.line([P((20, 70)), P((960, 70))], fill=(255, 255, 255, 25), width=p(1))
    return img, d


def uninstall_images():
    img, d = wizard_page()
    cross(d, (916, 46, 928, 58), LIGHT, 2)  # close mark under btnCancel (914,44 16x16)
    text(d, (84, 110), "真的要离开雾岭行动2吗？", 30, (255, 255, 255))
    text(d, (84, 160), "请告诉我们您卸载的原因（可多选），帮助我们把游戏做得更好", 16, MUTED)
    for (x, y), label in REASONS:
        box_outline(d, x, y)
        text(d, (x + 24, y + 7), label, 16, LIGHT, "lm")
    save(img, UNINST, "uninst_bk_1.png")

    save(button_face((230, 50), "狠心卸载", (70, 78, 96), (56, 63, 80), MUTED, 6, 20, (110, 120, 140)),
         UNINST, "henxin_uninstall_bk.png")
    save(button_face((230, 50), "狠心卸载", (96, 106, 128), (80, 88, 108), (255, 255, 255), 6, 20, (150, 160, 180)),
         UNINST, "henxin_uninstall.png")
    save(button_face((235, 66), "我再想想", ACCENT, (230, 110, 10), (255, 255, 255), 6, 22, None, 8),
         UNINST, "cancel_uninstall_bk.png")
    save(glow(button_face((235, 66), "我再想想", ACCENT_HOT, ACCENT, (255, 255, 255), 6, 22, None, 8), ACCENT_HOT),
         UNINST, "cancel_uninstall_hover.png")
    save(check_mark(), UNINST, "check.png")
    # No rounded ends: the layouts stretch it whole, without corners.
    save(vgradient(P((20, 13)), (255, 190, 90), ACCENT), UNINST, "bar.png")

    img, d = wizard_page()
    text(d, (82, 150), "正在卸载雾岭行动2，请稍候……", 28, (255, 255, 255))
    text(d, (82, 196), "卸载过程中请不要关闭本窗口", 16, MUTED)
    d.rounded_rectangle(box(82, 229, 82 + 828 - 1, 229 + 13 - 1), radius=p(3), fill=(50, 58, 76))
    save(img, UNINST, "uninst_bk_2.png")

    img, d = wizard_page()
    text(d, (84, 140), "卸载完成", 34, (255, 255, 255))
    text(d, (84, 196), "感谢您对雾岭行动2的支持，期待与您再次相遇！", 18, MUTED)
    img.alpha_composite(button_face((230, 50), "完成", ACCENT, (230, 110, 10), (255, 255, 255), 6, 22), P((647, 255)))
    save(img, UNINST, "uninst_bk_3.png")


# ---------------------------------------------------------------- install-style window

PANEL_TOP = (246, 247, 250)
PANEL_BOTTOM = (236, 238, 243)
DARK = (40, 44, 52)
LINK = (0, 120, 215)


def consent_row(d, y):
    box_outline(d, 50, y, 15, (120, 126, 140))
    text(d, (72, y + 7), "我已阅读并同意", 14, DARK, "lm")
    text(d, (183, y + 7), "《用户许可协议》", 14, LINK, "lm")
    text(d, (340, y + 7), "和", 14, DARK, "lm")
    text(d, (354, y + 7), "《隐私政策》", 14, LINK, "lm")


def install_images():
    img = vgradient(P((960, 440)), (120, 140, 160), (40, 48, 60))
    mountains(img, 300, [((90, 105, 125, 200), 120, 140, 0), ((60, 70, 86, 230), 80, 100, 2), ((34, 40, 50, 255), 50, 80, 1)])
    d = ImageDraw.Draw(img)
    text(d, (60, 120), "雾岭行动2", 64, (255, 255, 255))
    text(d, (64, 210), "迷雾之中，唯有行动", 22, (225, 230, 240))
    text(d, (24, 14), "雾岭行动2 安装向导", 14, (235, 238, 245))
    d.line([P((891, 25)), P((903, 25))], fill=(255, 255, 255), width=p(2))  # min_btn 890,18 14x14
    cross(d, (930, 19, 942, 31), (255, 255, 255), 2)                # close_btn 929,18 14x14
    out = Image.new("RGBA", img.size, (0, 0, 0, 0))
    out.paste(img, (0, 0), rounded_mask(img.size, p(10), (True, True, False, False)))
    save(out, UNINST, "install_bk_1.png")

    face = button_face((342, 60), "一键安装", ACCENT, (230, 110, 10), (255, 255, 255), 8, 24)
    img = card((960, 160), 10, (False, False, True, True), PANEL_TOP, PANEL_BOTTOM)
    img.alpha_composite(face, P((305, 18)))
    d = ImageDraw.Draw(img)
    consent_row(d, 107)
    text(d, (813, 114), "自定义安装 >", 14, DARK, "lm")
    save(img, UNINST, "dir_bk.png")

    img = card((960, 310), 10, (False, False, True, True), PANEL_TOP, PANEL_BOTTOM)
    img.alpha_composite(button_face((342, 60), "立即安装", ACCENT, (230, 110, 10), (255, 255, 255), 8, 24), P((305, 21)))
    d = ImageDraw.Draw(img)
    text(d, (102, 151), "安装路径：", 14, DARK, "rm")
    # The label starts at 117 with its text; the field is drawn a little wider so the text does not touch it.
    d.rectangle(box(109, 131, 117 + 740 - 1, 131 + 40 - 1), fill=(255, 255, 255), outline=(190, 195, 205),
                width=p(1))
    img.alpha_composite(button_face((60, 40), "浏览", (232, 235, 240), (220, 224, 230), DARK, 0, 14, (190, 195, 205)),
                        P((790, 131)))
    text(d, (180, 197), "所需空间：", 14, DARK, "rm")
    text(d, (370, 197), "可用空间：", 14, DARK, "rm")
    consent_row(d, 262)
    text(d, (813, 269), "< 返回", 14, DARK, "lm")
    save(img, UNINST, "dir_bk2.png")

    img = card((960, 160), 10, (False, False, True, True), PANEL_TOP, PANEL_BOTTOM)
    d = ImageDraw.Draw(img)
    text(d, (50, 50), "正在安装雾岭行动2，请稍候……", 18, DARK)
    d.rounded_rectangle(box(50, 90, 50 + 860 - 1, 90 + 15 - 1), radius=p(4), fill=(214, 218, 226))
    save(img, UNINST, "install_bk_2.png")

    img = card((960, 160), 10, (False, False, True, True), PANEL_TOP, PANEL_BOTTOM)
    img.alpha_composite(button_face((342, 60), "开始游戏", ACCENT, (230, 110, 10), (255, 255, 255), 8, 24), P((305, 21)))
    d = ImageDraw.Draw(img)
    text(d, (480, 120), "雾岭行动2 已安装完成", 16, DARK, "mm")
    save(img, UNINST, "install_bk_3.png")

    img = card((960, 420), 12)
    d = ImageDraw.Draw(img)
    text(d, (40, 30), "雾岭行动2 安装向导", 16, MUTED)
    cross(d, (881, 34, 894, 47), LIGHT, 2)  # close_btn 880,33 15x15
    text(d, (80, 110), "检测到您的电脑中已安装雾岭行动2", 28, (255, 255, 255))
    text(d, (80, 160), "重新安装前需要先卸载旧版本", 16, MUTED)
    box_outline(d, 80, 204)
    text(d, (104, 211), "保留已下载的游戏资源（推荐，可节省重新下载的时间）", 16, LIGHT, "lm")
    img.alpha_composite(button_face((252, 78), "立即卸载", ACCENT, (230, 110, 10), (255, 255, 255), 8, 26, None, 9),
                        P((359, 287)))
    save(img, UNINST, "reinstall_bk.png")
    save(glow(button_face((252, 78), "立即卸载", ACCENT_HOT, ACCENT, (255, 255, 255), 8, 26, None, 9), ACCENT_HOT),
         UNINST, "hover_uninstall.png")


if __name__ == "__main__":
    if not os.path.exists(FONT_FILE):
        sys.exit("missing " + FONT_FILE + " (Debian package fonts-wqy-microhei)")
    for percent in SCALES:
        S = 1 if percent == 100 else percent / 100
        loader_images()
        uninstall_images()
        install_images()
