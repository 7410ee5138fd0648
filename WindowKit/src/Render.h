#pragma once
// Drawing helpers shared by the controls (GDI+ on a premultiplied 32-bit buffer).
//
// GDI+ is slow at whole-window work (Wine's draws images pixel by pixel through its resampler),
// so what stays the same from paint to paint is done once: an image description drawn at a size
// is kept as premultiplied pixels and later only copied into the window's buffer, and solid
// colours are filled directly. GDI+ still draws text and anything new.

#include <windows.h>

#include <gdiplus.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace WindowKit {

class CPaintManagerUI;

// The window's buffer while the manager paints it: top-down, 32-bit premultiplied, width × height.
struct PaintTarget {
    uint32_t* bits = nullptr;
    int width = 0;
    int height = 0;
};

// Premultiplied pixels of something drawn once.
struct DrawnPixels {
    int width = 0;
    int height = 0;
    bool opaque = false;  // every pixel's alpha is 255
    std::vector<uint32_t> pixels;
};

// Image descriptions as drawn at a size and density, per window (a window that changes its
// density keeps what it drew at the old one apart from the new). Bounded: when it grows past its budget it
// starts again, so a bar drawn at a hundred widths can't hold on to memory.
class DrawnImageCache {
public:
    std::shared_ptr<const DrawnPixels> Find(const std::wstring& description, int dpi, int width, int height) const;
    void Keep(const std::wstring& description, int dpi, std::shared_ptr<const DrawnPixels> drawn);
    void Clear();

private:
    using Key = std::tuple<std::wstring, int, int, int>;
    std::map<Key, std::shared_ptr<const DrawnPixels>> m_items;
    size_t m_bytes = 0;
};

void FillColor(Gdiplus::Graphics& g, CPaintManagerUI* pManager, const RECT& rc, DWORD argb);
// Draws an image attribute ("file.png" or file='..' source='..' dest='..' corner='..') in the
// control rectangle; false when the image cannot be found. The description's numbers are design
// pixels: "dest" and the corners' size on the screen follow the window's density, "source" and
// the corners within the image follow the scale of the image variant the window chose.
bool DrawImageDescription(Gdiplus::Graphics& g, CPaintManagerUI* pManager, const RECT& rcControl,
                          const std::wstring& description);
void DrawTextIn(Gdiplus::Graphics& g, CPaintManagerUI* pManager, const RECT& rc, const std::wstring& text,
                DWORD argb, int font, UINT style);
Gdiplus::Rect ToGdiRect(const RECT& rc);

// Pixel work on a target, limited to a clip rectangle (pure functions, exposed for the tests).
// Fills with a colour (straight ARGB), blending when it is translucent.
void FillPixels(const PaintTarget& target, const RECT& clip, DWORD argb);
// Puts premultiplied pixels at (x, y) over what is there (source over).
void BlendPixels(const PaintTarget& target, const RECT& clip, const DrawnPixels& drawn, int x, int y);

}  // namespace WindowKit
