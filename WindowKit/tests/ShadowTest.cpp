// The drop shadow: its image stretched in nine slices by plain pixel work, the corners as they
// are and the edges along the window; its window, made ahead while the owner is hidden.
#include <gtest/gtest.h>

#include <vector>

#include "Render.h"
#include "TestSupport.h"
#include "WindowKit/UIShadow.h"

using namespace wktest;

TEST(ShadowSlices, CornersKeepTheirPixelsEdgesAndMiddleStretch) {
    // 4 × 3 pixels a..l, every one different.
    const uint32_t a = 0xFF000001, b = 0xFF000002, c = 0xFF000003, d = 0xFF000004, e = 0x80000005, f = 0x80000006,
                   g = 0x80000007, h = 0x80000008, i = 0x40000009, j = 0x4000000A, k = 0x4000000B, l = 0x4000000C;
    const std::vector<uint32_t> image = {a, b, c, d, e, f, g, h, i, j, k, l};
    struct Case {
        const char* name;
        int width, height;
        RECT corner;
        int outWidth, outHeight;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {"stretched both ways", 4, 3, {1, 1, 1, 1}, 6, 4,
         {a, b, b, c, c, d,
          e, f, f, g, g, h,
          e, f, f, g, g, h,
          i, j, j, k, k, l}},
        {"its own size", 4, 3, {1, 1, 1, 1}, 4, 3, image},
        {"no corners", 4, 3, {0, 0, 0, 0}, 2, 1, {f, h}},
        {"no size", 4, 3, {1, 1, 1, 1}, 0, 4, {}},
        {"fewer pixels than the size says", 4, 4, {1, 1, 1, 1}, 6, 4, {}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(StretchNineSlices(image, t.width, t.height, t.corner, t.outWidth, t.outHeight), t.expected);
    }
}

TEST(ShadowSlices, TheLoaderShadowKeepsItsCornersAndStretchesItsEdges) {
    CPaintManagerUI pm;
    pm.SetSkin(SkinSource::FromZipResource(::GetModuleHandleW(nullptr), kLoaderSkin));
    Gdiplus::Bitmap* image = pm.GetImage(L"shadow.png");
    ASSERT_NE(image, nullptr);
    const int iw = int(image->GetWidth()), ih = int(image->GetHeight());
    std::vector<uint32_t> pixels(size_t(iw) * size_t(ih));
    Gdiplus::Rect whole(0, 0, iw, ih);
    Gdiplus::BitmapData data{};
    data.Width = UINT(iw);
    data.Height = UINT(ih);
    data.Stride = iw * 4;
    data.PixelFormat = PixelFormat32bppPARGB;
    data.Scan0 = pixels.data();
    ASSERT_EQ(image->LockBits(&whole, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                              PixelFormat32bppPARGB, &data),
              Gdiplus::Ok);
    image->UnlockBits(&data);
    auto source = [&](int x, int y) { return pixels[size_t(y) * size_t(iw) + size_t(x)]; };

    // The loader's window with the shadow's corners around it. (Wine's GDI+ is no reference
    // here: its stretched edges stop short of their end.)
    const int k = 9, width = 960 + 2 * k, height = 620 + 2 * k;
    const std::vector<uint32_t> drawn = StretchNineSlices(pixels, iw, ih, RECT{k, k, k, k}, width, height);
    ASSERT_EQ(drawn.size(), size_t(width) * size_t(height));
    auto at = [&](int x, int y) { return drawn[size_t(y) * size_t(width) + size_t(x)]; };
    // Where each drawn column and row comes from: the corners' own, the stretch's middle.
    auto fromX = [&](int x) { return x < k ? x : x >= width - k ? iw - (width - x) : iw / 2; };
    auto fromY = [&](int y) { return y < k ? y : y >= height - k ? ih - (height - y) : ih / 2; };
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (at(x, y) != source(fromX(x), fromY(y)) && ++wrong < 5)
                ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << at(x, y);
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(ShadowWindow, IsMadeAheadWhileItsWindowIsHiddenAndOnlyShownWithIt) {
    // Showing the window must not wait for the shadow's window to be made and filled: that is
    // done while the window is still hidden, and the same shadow window is then shown beside it.
    CPaintManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    SkinWindow w(L"CustomMsgBox.xml", kLoaderSkin);
    ASSERT_TRUE(w.Open(nullptr, WS_OVERLAPPEDWINDOW));
    ASSERT_FALSE(::IsWindowVisible(w));
    HWND shadow = w.GetPaintManager().GetShadow()->GetHWND();
    ASSERT_TRUE(::IsWindow(shadow));
    EXPECT_FALSE(::IsWindowVisible(shadow));
    EXPECT_TRUE(::GetWindowLongPtrW(shadow, GWL_EXSTYLE) & WS_EX_LAYERED);

    ::ShowWindow(w, SW_SHOWNORMAL);
    Pump(30);
    EXPECT_EQ(w.GetPaintManager().GetShadow()->GetHWND(), shadow);
    EXPECT_TRUE(::IsWindowVisible(shadow));
    ExpectShadowAround(w, shadow);
    w.CloseNow();
    EXPECT_FALSE(::IsWindow(shadow));
}
