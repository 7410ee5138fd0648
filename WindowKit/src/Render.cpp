#include "Render.h"

#include <algorithm>
#include <cstring>

#include "WindowKit/DpiScale.h"
#include "WindowKit/LayoutValues.h"
#include "WindowKit/UIManager.h"

namespace WindowKit {
namespace {

// Beyond this many bytes of drawn images a window starts its cache again.
constexpr size_t kDrawnImageBudget = size_t(48) << 20;

// c × k / 255, rounded, for 8-bit c and k.
inline uint32_t MulDiv255(uint32_t c, uint32_t k) {
    const uint32_t t = c * k + 128;
    return (t + (t >> 8)) >> 8;
}

// The part of the target that the graphics' clip lets through; false when the graphics can't be
// described by a rectangle on the target (a transform), so GDI+ must draw.
bool VisiblePart(Gdiplus::Graphics& g, const PaintTarget& target, RECT& visible) {
    Gdiplus::Matrix transform;
    if (g.GetTransform(&transform) != Gdiplus::Ok || !transform.IsIdentity()) return false;
    visible = RECT{0, 0, target.width, target.height};
    if (g.IsClipEmpty()) {
        visible = RECT{};
        return true;
    }
    Gdiplus::Rect bounds;
    if (g.GetClipBounds(&bounds) != Gdiplus::Ok) return false;
    const RECT clip{bounds.X, bounds.Y, bounds.X + bounds.Width, bounds.Y + bounds.Height};
    if (!::IntersectRect(&visible, &visible, &clip)) visible = RECT{};
    return true;
}

struct Placement {
    RECT source{};        // in image pixels
    RECT dest{};          // in target pixels
    RECT sourceCorner{};  // nine-slice borders in the image's pixels
    RECT destCorner{};    // and on the target
    // The image was drawn for another scale than the window's: what is left of the difference
    // is made up by filtering.
    bool resample = false;
};

// Where the described part of the image goes; false when nothing is to be drawn. The image was
// drawn at imageScale percent; the window is at dpi.
bool Place(const ImageDescription& d, Gdiplus::Bitmap& image, int imageScale, int dpi, const RECT& rcControl,
           Placement& p) {
    const int iw = int(image.GetWidth()), ih = int(image.GetHeight());
    p.source = d.source ? ScaleByPercent(*d.source, imageScale) : RECT{0, 0, iw, ih};
    p.source.right = std::min<LONG>(p.source.right, iw);
    p.source.bottom = std::min<LONG>(p.source.bottom, ih);
    p.dest = rcControl;
    if (d.dest) {
        const RECT dest = ScaleByDpi(*d.dest, dpi);
        p.dest = {rcControl.left + dest.left, rcControl.top + dest.top, rcControl.left + dest.right,
                  rcControl.top + dest.bottom};
    }
    p.sourceCorner = ScaleByPercent(d.corner, imageScale);
    p.destCorner = ScaleByDpi(d.corner, dpi);
    p.resample = imageScale * kDesignDpi != dpi * 100;
    return p.source.right > p.source.left && p.source.bottom > p.source.top && p.dest.right > p.dest.left &&
           p.dest.bottom > p.dest.top;
}

// Smooth filtering for an image enlarged or shrunk to the window's scale; the half-pixel offset
// keeps the picture from shifting by half a pixel.
void UseResampling(Gdiplus::Graphics& g) {
    g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
    g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
}

void DrawSlices(Gdiplus::Graphics& g, Gdiplus::Bitmap* image, const ImageDescription& d, const Placement& p) {
    const RECT& src = p.source;
    const RECT& dst = p.dest;
    const int iw = int(image->GetWidth()), ih = int(image->GetHeight());
    Gdiplus::ImageAttributes attrs;
    attrs.SetWrapMode(Gdiplus::WrapModeTileFlipXY);  // no bleeding at the slice edges
    if (d.fade < 255) {
        Gdiplus::ColorMatrix m = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, d.fade / 255.0f, 0}, {0, 0, 0, 0, 1}}};
        attrs.SetColorMatrix(&m);
    }
    // Nine slices: the corners keep their size, the edges stretch one way, the middle both ways.
    const RECT& c = p.sourceCorner;
    const RECT& o = p.destCorner;
    const LONG sx[4] = {src.left, src.left + c.left, src.right - c.right, src.right};
    const LONG sy[4] = {src.top, src.top + c.top, src.bottom - c.bottom, src.bottom};
    const LONG dx[4] = {dst.left, dst.left + o.left, dst.right - o.right, dst.right};
    const LONG dy[4] = {dst.top, dst.top + o.top, dst.bottom - o.bottom, dst.bottom};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            LONG sw = sx[col + 1] - sx[col], sh = sy[row + 1] - sy[row];
            LONG dw = dx[col + 1] - dx[col], dh = dy[row + 1] - dy[row];
            if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) continue;
            if (sw == iw && sh == ih) {
                Gdiplus::GraphicsState state = g.Save();
                if (p.resample) UseResampling(g);
                g.DrawImage(image, Gdiplus::Rect(dx[col], dy[row], dw, dh), 0, 0, sw, sh, Gdiplus::UnitPixel, &attrs);
                g.Restore(state);
                continue;
            }
            // A part of the image is copied out first: stretching it in place lets the filter
            // reach the pixels beside it (Wine's GDI+ does), smearing them over the stretch.
            std::unique_ptr<Gdiplus::Bitmap> slice(image->Clone(Gdiplus::Rect(sx[col], sy[row], sw, sh), PixelFormat32bppPARGB));
            if (!slice || slice->GetLastStatus() != Gdiplus::Ok) continue;
            if (p.resample) {
                // Scaled to the window's density: filtered, the slice's own edge pixels repeated
                // at its borders (the wrap mode) so nothing from outside it fades in.
                Gdiplus::GraphicsState state = g.Save();
                g.SetClip(Gdiplus::Rect(dx[col], dy[row], dw, dh), Gdiplus::CombineModeIntersect);
                UseResampling(g);
                g.DrawImage(slice.get(), Gdiplus::Rect(dx[col], dy[row], dw, dh), 0, 0, sw, sh, Gdiplus::UnitPixel, &attrs);
                g.Restore(state);
                continue;
            }
            // Slices are edges and middles of one colour along the stretch: the nearest pixel
            // keeps their borders exact where filtering would fade them out.
            // Wine's GDI+ leaves the first column (row) of a stretch empty: the stretch starts one
            // pixel early, outside a clip of the real place.
            Gdiplus::Rect place(dx[col], dy[row], dw, dh), target = place;
            if (dw != sw) { target.X -= 1; target.Width += 2; }
            if (dh != sh) { target.Y -= 1; target.Height += 2; }
            Gdiplus::GraphicsState state = g.Save();
            g.SetClip(place, Gdiplus::CombineModeIntersect);
            g.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
            g.DrawImage(slice.get(), target, 0, 0, sw, sh, Gdiplus::UnitPixel, d.fade < 255 ? &attrs : nullptr);
            g.Restore(state);
        }
    }
}

void MarkOpaque(DrawnPixels& drawn) {
    drawn.opaque = std::all_of(drawn.pixels.begin(), drawn.pixels.end(), [](uint32_t p) { return (p >> 24) == 0xFF; });
}

// The image as the description draws it at the destination's size, on transparent pixels. An
// image shown whole at its own size is copied as it is, without GDI+ drawing.
std::shared_ptr<DrawnPixels> DrawOnce(Gdiplus::Bitmap* image, const ImageDescription& d, const Placement& p) {
    auto drawn = std::make_shared<DrawnPixels>();
    drawn->width = p.dest.right - p.dest.left;
    drawn->height = p.dest.bottom - p.dest.top;
    const int iw = int(image->GetWidth()), ih = int(image->GetHeight());
    const bool asItIs = d.fade == 255 && p.source.left == 0 && p.source.top == 0 && p.source.right == iw &&
                        p.source.bottom == ih && drawn->width == iw && drawn->height == ih;
    try {
        drawn->pixels.assign(size_t(drawn->width) * size_t(drawn->height), 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (asItIs) {
        Gdiplus::Rect whole(0, 0, iw, ih);
        Gdiplus::BitmapData data{};
        data.Width = UINT(iw);
        data.Height = UINT(ih);
        data.Stride = iw * 4;
        data.PixelFormat = PixelFormat32bppPARGB;
        data.Scan0 = drawn->pixels.data();
        if (image->LockBits(&whole, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                            PixelFormat32bppPARGB, &data) == Gdiplus::Ok) {
            image->UnlockBits(&data);
            MarkOpaque(*drawn);
            return drawn;
        }
    }
    Gdiplus::Bitmap canvas(drawn->width, drawn->height, drawn->width * 4, PixelFormat32bppPARGB,
                           reinterpret_cast<BYTE*>(drawn->pixels.data()));
    if (canvas.GetLastStatus() != Gdiplus::Ok) return nullptr;
    {
        Gdiplus::Graphics g(&canvas);
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBilinear);
        Placement local = p;
        local.dest = RECT{0, 0, drawn->width, drawn->height};
        DrawSlices(g, image, d, local);
    }
    MarkOpaque(*drawn);
    return drawn;
}

}  // namespace

std::shared_ptr<const DrawnPixels> DrawnImageCache::Find(const std::wstring& description, int dpi, int width,
                                                         int height) const {
    auto it = m_items.find(Key(description, dpi, width, height));
    return it == m_items.end() ? nullptr : it->second;
}

void DrawnImageCache::Keep(const std::wstring& description, int dpi, std::shared_ptr<const DrawnPixels> drawn) {
    if (!drawn) return;
    const size_t bytes = drawn->pixels.size() * sizeof(uint32_t);
    if (m_bytes + bytes > kDrawnImageBudget) Clear();
    m_items[Key(description, dpi, drawn->width, drawn->height)] = std::move(drawn);
    m_bytes += bytes;
}

void DrawnImageCache::Clear() {
    m_items.clear();
    m_bytes = 0;
}

Gdiplus::Rect ToGdiRect(const RECT& rc) {
    return Gdiplus::Rect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
}

void FillPixels(const PaintTarget& target, const RECT& clip, DWORD argb) {
    RECT rc{0, 0, target.width, target.height};
    if (!target.bits || !::IntersectRect(&rc, &rc, &clip)) return;
    const uint32_t a = argb >> 24;
    if (a == 0) return;
    const uint32_t color = (a << 24) | (MulDiv255((argb >> 16) & 0xFF, a) << 16) |
                           (MulDiv255((argb >> 8) & 0xFF, a) << 8) | MulDiv255(argb & 0xFF, a);
    const uint32_t keep = 255 - a;
    for (LONG y = rc.top; y < rc.bottom; ++y) {
        uint32_t* row = target.bits + size_t(y) * size_t(target.width);
        if (a == 255) {
            std::fill(row + rc.left, row + rc.right, color);
            continue;
        }
        for (LONG x = rc.left; x < rc.right; ++x) {
            const uint32_t d = row[x];
            row[x] = color + ((MulDiv255(d >> 24, keep) << 24) | (MulDiv255((d >> 16) & 0xFF, keep) << 16) |
                              (MulDiv255((d >> 8) & 0xFF, keep) << 8) | MulDiv255(d & 0xFF, keep));
        }
    }
}

void BlendPixels(const PaintTarget& target, const RECT& clip, const DrawnPixels& drawn, int x, int y) {
    RECT rc{0, 0, target.width, target.height};
    const RECT placed{x, y, x + drawn.width, y + drawn.height};
    if (!target.bits || !::IntersectRect(&rc, &rc, &clip) || !::IntersectRect(&rc, &rc, &placed)) return;
    const size_t count = size_t(rc.right - rc.left);
    for (LONG row = rc.top; row < rc.bottom; ++row) {
        uint32_t* out = target.bits + size_t(row) * size_t(target.width) + rc.left;
        const uint32_t* in = drawn.pixels.data() + size_t(row - y) * size_t(drawn.width) + (rc.left - x);
        if (drawn.opaque) {
            std::memcpy(out, in, count * sizeof(uint32_t));
            continue;
        }
        for (size_t i = 0; i < count; ++i) {
            const uint32_t s = in[i], a = s >> 24;
            if (a == 255) {
                out[i] = s;
            } else if (a != 0 || s != 0) {
                const uint32_t d = out[i], keep = 255 - a;
                out[i] = s + ((MulDiv255(d >> 24, keep) << 24) | (MulDiv255((d >> 16) & 0xFF, keep) << 16) |
                              (MulDiv255((d >> 8) & 0xFF, keep) << 8) | MulDiv255(d & 0xFF, keep));
            }
        }
    }
}

void FillColor(Gdiplus::Graphics& g, CPaintManagerUI* pManager, const RECT& rc, DWORD argb) {
    if ((argb >> 24) == 0) return;
    RECT visible;
    const PaintTarget* target = pManager ? pManager->GetPaintTarget() : nullptr;
    if (target && VisiblePart(g, *target, visible)) {
        if (::IntersectRect(&visible, &visible, &rc)) FillPixels(*target, visible, argb);
        return;
    }
    Gdiplus::SolidBrush brush{Gdiplus::Color(argb)};
    g.FillRectangle(&brush, ToGdiRect(rc));
}

bool DrawImageDescription(Gdiplus::Graphics& g, CPaintManagerUI* pManager, const RECT& rcControl,
                          const std::wstring& description) {
    if (description.empty() || !pManager) return false;
    ImageDescription d = ParseImageDescription(description);
    const CPaintManagerUI::ScaledImage scaled = pManager->GetScaledImage(d.file);
    Gdiplus::Bitmap* image = scaled.image;
    if (!image) return false;
    const int dpi = pManager->GetDpi();
    Placement p;
    if (!Place(d, *image, scaled.scale, dpi, rcControl, p)) return true;

    RECT visible;
    const PaintTarget* target = pManager->GetPaintTarget();
    if (target && VisiblePart(g, *target, visible)) {
        if (!::IntersectRect(&visible, &visible, &p.dest)) return true;
        DrawnImageCache& cache = pManager->GetDrawnImages();
        const int w = p.dest.right - p.dest.left, h = p.dest.bottom - p.dest.top;
        std::shared_ptr<const DrawnPixels> drawn = cache.Find(description, dpi, w, h);
        if (!drawn) {
            drawn = DrawOnce(image, d, p);
            cache.Keep(description, dpi, drawn);
        }
        if (drawn) {
            BlendPixels(*target, visible, *drawn, p.dest.left, p.dest.top);
            return true;
        }
    }
    DrawSlices(g, image, d, p);
    return true;
}

void DrawTextIn(Gdiplus::Graphics& g, CPaintManagerUI* pManager, const RECT& rc, const std::wstring& text,
                DWORD argb, int font, UINT style) {
    if (text.empty() || !pManager || rc.right <= rc.left || rc.bottom <= rc.top) return;
    Gdiplus::Font* f = pManager->GetFont(font);
    if (!f) return;
    if (argb == 0) argb = pManager->GetDefaultTextColor();
    Gdiplus::StringFormat fmt;
    fmt.SetAlignment((style & DT_CENTER) ? Gdiplus::StringAlignmentCenter
                     : (style & DT_RIGHT) ? Gdiplus::StringAlignmentFar
                                          : Gdiplus::StringAlignmentNear);
    fmt.SetLineAlignment((style & DT_VCENTER) ? Gdiplus::StringAlignmentCenter
                         : (style & DT_BOTTOM) ? Gdiplus::StringAlignmentFar
                                               : Gdiplus::StringAlignmentNear);
    INT flags = Gdiplus::StringFormatFlagsNoClip;
    if (style & DT_SINGLELINE) flags |= Gdiplus::StringFormatFlagsNoWrap;
    fmt.SetFormatFlags(flags);
    fmt.SetTrimming((style & DT_END_ELLIPSIS) ? Gdiplus::StringTrimmingEllipsisCharacter : Gdiplus::StringTrimmingNone);
    Gdiplus::SolidBrush brush{Gdiplus::Color(argb)};
    Gdiplus::RectF layout(Gdiplus::REAL(rc.left), Gdiplus::REAL(rc.top), Gdiplus::REAL(rc.right - rc.left),
                          Gdiplus::REAL(rc.bottom - rc.top));
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAliasGridFit);
    g.DrawString(text.c_str(), INT(text.size()), f, layout, &fmt, &brush);
}

}  // namespace WindowKit
