#include "Render.h"

#include <algorithm>
#include <memory>

#include "WindowKit/LayoutValues.h"
#include "WindowKit/UIManager.h"

namespace WindowKit {

Gdiplus::Rect ToGdiRect(const RECT& rc) {
    return Gdiplus::Rect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
}

void FillColor(Gdiplus::Graphics& g, const RECT& rc, DWORD argb) {
    if ((argb >> 24) == 0) return;
    Gdiplus::SolidBrush brush{Gdiplus::Color(argb)};
    g.FillRectangle(&brush, ToGdiRect(rc));
}

bool DrawImageDescription(Gdiplus::Graphics& g, CPaintManagerUI* pManager, const RECT& rcControl,
                          const std::wstring& description) {
    if (description.empty() || !pManager) return false;
    ImageDescription d = ParseImageDescription(description);
    Gdiplus::Bitmap* image = pManager->GetImage(d.file);
    if (!image) return false;
    const int iw = int(image->GetWidth()), ih = int(image->GetHeight());
    RECT src = d.source.value_or(RECT{0, 0, iw, ih});
    src.right = std::min<LONG>(src.right, iw);
    src.bottom = std::min<LONG>(src.bottom, ih);
    RECT dst = rcControl;
    if (d.dest) {
        dst = {rcControl.left + d.dest->left, rcControl.top + d.dest->top, rcControl.left + d.dest->right,
               rcControl.top + d.dest->bottom};
    }
    if (src.right <= src.left || src.bottom <= src.top || dst.right <= dst.left || dst.bottom <= dst.top) return true;

    Gdiplus::ImageAttributes attrs;
    attrs.SetWrapMode(Gdiplus::WrapModeTileFlipXY);  // no bleeding at the slice edges
    if (d.fade < 255) {
        Gdiplus::ColorMatrix m = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, d.fade / 255.0f, 0}, {0, 0, 0, 0, 1}}};
        attrs.SetColorMatrix(&m);
    }
    // Nine slices: the corners keep their size, the edges stretch one way, the middle both ways.
    const RECT& c = d.corner;
    const LONG sx[4] = {src.left, src.left + c.left, src.right - c.right, src.right};
    const LONG sy[4] = {src.top, src.top + c.top, src.bottom - c.bottom, src.bottom};
    const LONG dx[4] = {dst.left, dst.left + c.left, dst.right - c.right, dst.right};
    const LONG dy[4] = {dst.top, dst.top + c.top, dst.bottom - c.bottom, dst.bottom};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            LONG sw = sx[col + 1] - sx[col], sh = sy[row + 1] - sy[row];
            LONG dw = dx[col + 1] - dx[col], dh = dy[row + 1] - dy[row];
            if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) continue;
            if (sw == iw && sh == ih) {
                g.DrawImage(image, Gdiplus::Rect(dx[col], dy[row], dw, dh), 0, 0, sw, sh, Gdiplus::UnitPixel, &attrs);
                continue;
            }
            // A part of the image is copied out first: stretching it in place lets the filter
            // reach the pixels beside it (Wine's GDI+ does), smearing them over the stretch.
            std::unique_ptr<Gdiplus::Bitmap> slice(image->Clone(Gdiplus::Rect(sx[col], sy[row], sw, sh), PixelFormat32bppPARGB));
            if (!slice || slice->GetLastStatus() != Gdiplus::Ok) continue;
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
