/*
 * Draws a window's shadow as a separate click-through layered window kept directly beneath its
 * owner. Owner messages lead to Update, which measures the owner, widens that rectangle by the
 * scaled corners, creates the shadow window when first needed and moves it into place. Painting
 * costs far more than moving, so Paint runs only when the wanted size differs from m_szPainted;
 * zeroing that field is how other methods force a repaint. Paint supplies a 32-bit bitmap, and
 * DrawInto fills it by nine-slice stretching or, for richer image descriptions, through GDI+.
 */
#include "WindowKit/UIShadow.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "Render.h"
#include "WindowKit/LayoutValues.h"
#include "WindowKit/UIManager.h"

namespace WindowKit {
namespace {

constexpr wchar_t kShadowClass[] = L"WindowKitShadow";
// Shared by all shadows, so the window class is registered once and later calls return early.
std::atomic<bool> g_registered{false};

// The source pixel for each place of a stretch from `from` pixels to `to` places, nearest first:
// the middle of each place taken back into the source.
std::vector<int> NearestSources(int sourceStart, int from, int to) {
    std::vector<int> map(size_t(std::max(to, 0)));
    // Two source pixels from 10 over four places: 1*2/8, 3*2/8, 5*2/8 and 7*2/8 give 0, 0, 1, 1,
    // so the map is 10, 10, 11, 11. The offset stays below `from`, and the 64-bit product keeps
    // large sizes from overflowing.
    for (int i = 0; i < to; ++i)
        map[size_t(i)] = sourceStart + int((int64_t(2 * i + 1) * from) / (int64_t(2) * to));
    return map;
}

// The image's pixels, premultiplied, top-down.
bool ReadPixels(Gdiplus::Bitmap& image, std::vector<uint32_t>& pixels) {
    const INT w = INT(image.GetWidth()), h = INT(image.GetHeight());
    if (w <= 0 || h <= 0) return false;
    pixels.assign(size_t(w) * size_t(h), 0);
    Gdiplus::Rect whole(0, 0, w, h);
    Gdiplus::BitmapData data{};
    data.Width = UINT(w);
    data.Height = UINT(h);
    // Rows are packed without padding, so pixel (x, y) is found at y * w + x, as StretchNineSlices
    // expects.
    data.Stride = w * 4;
    data.PixelFormat = PixelFormat32bppPARGB;
    data.Scan0 = pixels.data();
    // With the user-buffer flag GDI+ converts into `pixels` instead of lending its own memory. A
    // false return may leave the vector sized but without usable pixels.
    if (image.LockBits(&whole, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf, PixelFormat32bppPARGB,
                       &data) != Gdiplus::Ok)
        return false;
    image.UnlockBits(&data);
    return true;
}

}  // namespace

std::vector<uint32_t> StretchNineSlices(const std::vector<uint32_t>& pixels, int width, int height,
                                        const RECT& corner, int outWidth, int outHeight) {
    return StretchNineSlices(pixels, width, height, corner, outWidth, outHeight, corner);
}

// Both corner RECTs hold four inset widths, not a rectangle. Unusable sizes or too few pixels give
// an empty vector, which DrawInto takes as a sign to draw another way.
std::vector<uint32_t> StretchNineSlices(const std::vector<uint32_t>& pixels, int width, int height,
                                        const RECT& corner, int outWidth, int outHeight, const RECT& outCorner) {
    if (width <= 0 || height <= 0 || outWidth <= 0 || outHeight <= 0 ||
        pixels.size() < size_t(width) * size_t(height))
        return {};
    std::vector<uint32_t> out(size_t(outWidth) * size_t(outHeight), 0);
    // Cut lines per axis: a 30 pixel wide source with corners of 10 gives 0, 10, 20, 30; a target
    // of 100 with corners of 20 gives 0, 20, 80, 100. The middle 10 pixels then fill 60 places.
    const LONG sx[4] = {0, corner.left, width - corner.right, width};
    const LONG sy[4] = {0, corner.top, height - corner.bottom, height};
    const LONG dx[4] = {0, outCorner.left, outWidth - outCorner.right, outWidth};
    const LONG dy[4] = {0, outCorner.top, outHeight - outCorner.bottom, outHeight};
    for (int row = 0; row < 3; ++row) {
        const LONG sh = sy[row + 1] - sy[row], dh = dy[row + 1] - dy[row];
        // A target smaller than its two corners makes the middle extent negative; that slice is
        // dropped and the later corner overwrites the overlap.
        if (sh <= 0 || dh <= 0) continue;
        const std::vector<int> rows = NearestSources(int(sy[row]), int(sh), int(dh));
        for (int col = 0; col < 3; ++col) {
            const LONG sw = sx[col + 1] - sx[col], dw = dx[col + 1] - dx[col];
            if (sw <= 0 || dw <= 0) continue;
            const std::vector<int> cols = NearestSources(int(sx[col]), int(sw), int(dw));
            for (LONG y = 0; y < dh; ++y) {
                const LONG outY = dy[row] + y;
                // Oversized corners can also start before the target: width 10 with a right corner
                // of 20 puts that column at -10, so places outside are skipped.
                if (outY < 0 || outY >= outHeight) continue;
                const uint32_t* in = pixels.data() + size_t(rows[size_t(y)]) * size_t(width);
                uint32_t* line = out.data() + size_t(outY) * size_t(outWidth);
                for (LONG x = 0; x < dw; ++x) {
                    const LONG outX = dx[col] + x;
                    if (outX >= 0 && outX < outWidth) line[outX] = in[cols[size_t(x)]];
                }
            }
        }
    }
    return out;
}

CShadowUI::CShadowUI(CPaintManagerUI* pManager) : m_pManager(pManager) {}

CShadowUI::~CShadowUI() {
    // The handle may be stale by now, since the system destroys owned windows together with their
    // owner.
    if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

bool CShadowUI::Initialize(HINSTANCE hInstance) {
    if (g_registered) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = hInstance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kShadowClass;
    // Two threads can both get past the flag; the second then finds the class existing, which
    // serves just as well.
    if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    g_registered = true;
    return true;
}

void CShadowUI::OnOwnerMessage(UINT uMsg, WPARAM, LPARAM) {
    switch (uMsg) {
    case WM_WINDOWPOSCHANGED:
    case WM_SIZE:
    case WM_MOVE:
    case WM_SHOWWINDOW:
        Update();
        break;
    case WM_DESTROY:
        if (m_hWnd) ::DestroyWindow(m_hWnd);
        m_hWnd = nullptr;
        break;
    default:
        break;
    }
}

void CShadowUI::OnDpiChanged() {
    // The same window size needs other pixels at another DPI, because the corners scale
    // differently.
    m_szPainted = {};
    Update();
}

void CShadowUI::Update() {
    HWND owner = m_pManager ? m_pManager->GetPaintWindow() : nullptr;
    if (!owner || !m_bEnabled || m_sImage.empty()) return;
    RECT rc;
    ::GetWindowRect(owner, &rc);
    // An 800 by 600 owner at (100, 100) with scaled corners of 20 gets an 840 by 640 shadow at
    // (80, 80).
    const RECT reach = m_pManager->Scale(m_rcCorner);
    rc.left -= reach.left;
    rc.top -= reach.top;
    rc.right += reach.right;
    rc.bottom += reach.bottom;
    SIZE size{rc.right - rc.left, rc.bottom - rc.top};
    POINT dst{rc.left, rc.top};
    bool visible = ::IsWindowVisible(owner) && !::IsIconic(owner) && !::IsZoomed(owner);
    if (!visible) {
        if (m_hWnd) ::ShowWindow(m_hWnd, SW_HIDE);
        // The window and its pixels are made now, while nobody waits: showing the owner then
        // only shows the shadow beside it.
        if (size.cx > 0 && size.cy > 0 && (size.cx != m_szPainted.cx || size.cy != m_szPainted.cy) &&
            CreateWindowFor(owner))
            Paint(dst, size);
        return;
    }
    // Must precede the size test: creating the window resets m_szPainted, which makes the new
    // window get its pixels.
    if (!CreateWindowFor(owner)) return;
    if (size.cx != m_szPainted.cx || size.cy != m_szPainted.cy) Paint(dst, size);
    // Just below the owner in the z-order.
    ::SetWindowPos(m_hWnd, owner, dst.x, dst.y, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

bool CShadowUI::CreateWindowFor(HWND owner) {
    if (m_hWnd) return true;
    HINSTANCE inst = CPaintManagerUI::GetInstance();
    if (!Initialize(inst)) return false;
    // The parent passed is the owner's own owner, because an owned window stays above its owner
    // and the shadow has to lie below.
    m_hWnd = ::CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kShadowClass,
                               L"", WS_POPUP, 0, 0, 0, 0, ::GetWindow(owner, GW_OWNER), nullptr, inst, nullptr);
    m_szPainted = {};
    return m_hWnd != nullptr;
}

void CShadowUI::Paint(POINT dst, SIZE size) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
    bmi.bmiHeader.biWidth = size.cx;
    // A negative height makes the rows top-down, the order DrawInto writes them in.
    bmi.bmiHeader.biHeight = -size.cy;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBITMAP bmp = ::CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dc && bmp && bits) {
        HGDIOBJ old = ::SelectObject(dc, bmp);
        // A section starts all transparent: an image that can't be had leaves no shadow.
        DrawInto(static_cast<uint32_t*>(bits), size);
        ::GdiFlush();
        POINT src{0, 0};
        // Uses each pixel's own alpha unchanged, which requires premultiplied colours.
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        ::UpdateLayeredWindow(m_hWnd, nullptr, &dst, &size, dc, &src, 0, &blend, ULW_ALPHA);
        // Recorded even if DrawInto had no image, so a plain move doesn't retry; if no bitmap
        // could be made, the next Update tries again.
        m_szPainted = size;
        ::SelectObject(dc, old);
    }
    if (bmp) ::DeleteObject(bmp);
    if (dc) ::DeleteDC(dc);
}

}  // namespace WindowKit

namespace WindowKit {

bool CShadowUI::DrawInto(uint32_t* bits, SIZE size) {
    std::wstring desc = m_sImage;
    // A bare name such as shadow.png with corners of 10 becomes file='shadow.png'
    // corner='10,10,10,10'. Text with an equals sign is taken as a full description carrying its
    // own corners.
    if (desc.find(L'=') == std::wstring::npos) {
        desc = L"file='" + desc + L"' corner='" + std::to_wstring(m_rcCorner.left) + L"," +
               std::to_wstring(m_rcCorner.top) + L"," + std::to_wstring(m_rcCorner.right) + L"," +
               std::to_wstring(m_rcCorner.bottom) + L"'";
    }
    const ImageDescription d = ParseImageDescription(desc);
    const CPaintManagerUI::ScaledImage scaled = m_pManager->GetScaledImage(d.file);
    Gdiplus::Bitmap* image = scaled.image;
    if (!image) return false;
    // The corners in design pixels: in the chosen image's pixels, and in the window's.
    const RECT imageCorner = ScaleByPercent(d.corner, scaled.scale);
    // The whole image in nine slices, as a shadow is: its pixels are stretched here directly.
    // GDI+ would take a good part of a second for a window's size under Wine, on the window's
    // thread, as the window is shown.
    std::vector<uint32_t> pixels;
    if (!d.source && !d.dest && d.fade == 255 && ReadPixels(*image, pixels)) {
        const std::vector<uint32_t> drawn = StretchNineSlices(pixels, INT(image->GetWidth()), INT(image->GetHeight()),
                                                              imageCorner, size.cx, size.cy, m_pManager->Scale(d.corner));
        if (!drawn.empty()) {
            // The sizes match exactly: 32-bit rows in the section have no padding.
            std::memcpy(bits, drawn.data(), drawn.size() * sizeof(uint32_t));
            return true;
        }
    }
    // The canvas draws straight into the caller's bits, so nothing needs copying back.
    Gdiplus::Bitmap canvas(size.cx, size.cy, size.cx * 4, PixelFormat32bppPARGB, reinterpret_cast<BYTE*>(bits));
    Gdiplus::Graphics g(&canvas);
    g.Clear(Gdiplus::Color(0, 0, 0, 0));
    return DrawImageDescription(g, m_pManager, RECT{0, 0, size.cx, size.cy}, desc);
}

}  // namespace WindowKit
