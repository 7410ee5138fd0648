// A window told of a new density (WM_DPICHANGED) lays its 96-DPI layout out in its new pixels:
// its size, its controls, its caption and sizing border, its fonts and the image variants it
// draws; and back at 96 DPI it draws exactly what it drew before.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Render.h"
#include "TestSupport.h"

using namespace wktest;

namespace {

#ifndef WM_DPICHANGED
constexpr UINT WM_DPICHANGED = 0x02E0;
#endif

// Tells the window of a new density as the system does: the window's rectangle grown by the
// ratio of the densities, at the same place.
void ChangeDpi(HWND hwnd, int from, int to) {
    RECT rc;
    ::GetWindowRect(hwnd, &rc);
    RECT suggested{rc.left, rc.top, rc.left + ::MulDiv(rc.right - rc.left, to, from),
                   rc.top + ::MulDiv(rc.bottom - rc.top, to, from)};
    ::SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(to, to), reinterpret_cast<LPARAM>(&suggested));
    Pump(100);
}

std::string Show(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// The rectangle around the pixels the test accepts; empty when there are none.
template <class Accept>
RECT BoundsOf(const std::vector<uint32_t>& pixels, int width, int height, Accept accept) {
    RECT bounds{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!accept(pixels[size_t(y) * size_t(width) + size_t(x)])) continue;
            bounds.left = std::min<LONG>(bounds.left, x);
            bounds.top = std::min<LONG>(bounds.top, y);
            bounds.right = std::max<LONG>(bounds.right, x + 1);
            bounds.bottom = std::max<LONG>(bounds.bottom, y + 1);
        }
    }
    return bounds.right > bounds.left ? bounds : RECT{};
}

// The red of the close button's hot face over the page's white; nothing else on the page is.
bool IsCloseRed(uint32_t argb) {
    const uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return r > 180 && g < 110 && b < 110;
}

std::vector<uint32_t> Rendered(CPaintManagerUI& pm, HWND hwnd) {
    RECT rc;
    ::GetClientRect(hwnd, &rc);
    std::vector<uint32_t> pixels(size_t(rc.right) * size_t(rc.bottom));
    pm.Render(pixels.data(), rc.right, rc.bottom);
    return pixels;
}

struct CloseAtEnd {
    SkinWindow& w;
    ~CloseAtEnd() { w.CloseNow(); }
};

}  // namespace

class DpiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::OleInitialize(nullptr);
        CPaintManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    }
    static void TearDownTestSuite() { ::OleUninitialize(); }
};

TEST_F(DpiTest, TheLoaderWindowFollowsItsDensity) {
    // What the loader's window (960 × 620, caption 340 high, sizing border 6, its close button at
    // 928,4,956,34 and its progress bar at 320,320,850,333) comes to at each density, worked
    // out by hand from its layout.
    struct Row {
        int dpi;
        SIZE client;
        RECT close;
        RECT progress;
        LONG captionBottom;
        LONG sizeBox;
        float fontSize;    // font 4: 18 design pixels
        SIZE closeImage;   // the close button's image variant
    };
    const Row rows[] = {
        {96, {960, 620}, {928, 4, 956, 34}, {320, 320, 850, 333}, 340, 6, 18, {28, 30}},
        {120, {1200, 775}, {1160, 5, 1195, 43}, {400, 400, 1063, 416}, 425, 8, 23, {35, 38}},
        {144, {1440, 930}, {1392, 6, 1434, 51}, {480, 480, 1275, 500}, 510, 9, 27, {42, 45}},
        {192, {1920, 1240}, {1856, 8, 1912, 68}, {640, 640, 1700, 666}, 680, 12, 36, {56, 60}},
        // 175%: no image is drawn for it; the 200% one is shrunk the rest of the way.
        {168, {1680, 1085}, {1624, 7, 1673, 60}, {560, 560, 1488, 583}, 595, 11, 32, {56, 60}},
    };

    SkinWindow w(L"GameLoader.xml", kLoaderSkin);
    ASSERT_TRUE(w.Open());
    CloseAtEnd closer{w};
    CPaintManagerUI& pm = w.GetPaintManager();
    ASSERT_EQ(pm.GetDpi(), 96);  // the tests run at the design density
    // The download page, its close button showing its red face all the time.
    w.FindAs<CTabLayoutUI>(L"wizardTab")->SelectItem(1);
    w.FindAs<CButtonUI>(L"btnClose")->SetNormalImage(L"gclose_hover.png");
    Pump(100);
    const std::vector<uint32_t> before = Rendered(pm, w);

    int dpi = 96;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.dpi << " DPI");
        ChangeDpi(w, dpi, row.dpi);
        dpi = row.dpi;
        EXPECT_EQ(pm.GetDpi(), row.dpi);

        RECT client;
        ::GetClientRect(w, &client);
        EXPECT_EQ(client.right, row.client.cx);
        EXPECT_EQ(client.bottom, row.client.cy);
        const RECT close = w.Find(L"btnClose")->GetPos(), progress = w.Find(L"progress")->GetPos();
        EXPECT_TRUE(::EqualRect(&close, &row.close)) << Show(close);
        EXPECT_TRUE(::EqualRect(&progress, &row.progress)) << Show(progress);
        // Read back, the layout's values are still the design pixels written in it.
        EXPECT_EQ(w.Find(L"btnClose")->GetFixedWidth(), 28);
        EXPECT_EQ(pm.GetCaptionRect().bottom, 340);

        // The caption band ends at its scaled height.
        EXPECT_EQ(HitTest(w, 50, row.captionBottom - 1), HTCAPTION);
        EXPECT_EQ(HitTest(w, 50, row.captionBottom), HTCLIENT);
        EXPECT_EQ(HitTest(w, (row.close.left + row.close.right) / 2, row.close.bottom - 1), HTCLIENT);  // the button
        // The sizing border, once the window may change its size: as wide as its scaled width.
        pm.SetMaxInfo(0, 0);
        EXPECT_EQ(HitTest(w, row.sizeBox - 1, 300), HTLEFT);
        EXPECT_EQ(HitTest(w, row.sizeBox, 300), HTCAPTION);
        pm.SetMaxInfo(960, 620);

        // Text is made at its size in the new pixels, not stretched from the old.
        // GDI realises the font in whole pixels of its cell, and Wine's GDI+ takes its size back
        // from there: the size may come out a pixel short.
        Gdiplus::Font* font = pm.GetFont(4);
        ASSERT_NE(font, nullptr);
        EXPECT_NEAR(font->GetSize(), row.fontSize, 1.0f);
        EXPECT_EQ(pm.GetFontInfo(4)->iSize, 18);

        // The image drawn for the scale, and the button's face filling the button's new place.
        Gdiplus::Bitmap* image = pm.GetImage(L"gclose_normal.png");
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(LONG(image->GetWidth()), row.closeImage.cx);
        EXPECT_EQ(LONG(image->GetHeight()), row.closeImage.cy);
        const RECT face = BoundsOf(Rendered(pm, w), client.right, client.bottom, IsCloseRed);
        EXPECT_TRUE(::EqualRect(&face, &row.close)) << Show(face);
    }

    // Back at 96 DPI: the same window, pixel for pixel.
    ChangeDpi(w, dpi, 96);
    RECT client;
    ::GetClientRect(w, &client);
    EXPECT_EQ(client.right, 960);
    EXPECT_EQ(client.bottom, 620);
    const RECT close = w.Find(L"btnClose")->GetPos();
    EXPECT_TRUE(::EqualRect(&close, &rows[0].close)) << Show(close);
    EXPECT_TRUE(Rendered(pm, w) == before);
}

TEST_F(DpiTest, ALayoutsLengthsAreDesignPixels) {
    // Inset, child padding, padding, fixed width and height and a floating position, each scaled
    // where the row is laid out (rounded half away from zero, each edge on its own), the flexible
    // child taking what is left. Worked out by hand for each density.
    const char* xml =
        "<Window size='200,100'>"
        "<HorizontalLayout name='row' inset='4,6,4,6' childpadding='5'>"
        "<Control name='a' width='30' padding='2,1,3,1'/>"
        "<Control name='b'/>"
        "<Control name='c' width='40' height='20'/>"
        "<Control name='f' float='true' pos='10,10,50,30'/>"
        "</HorizontalLayout></Window>";
    struct Row {
        int dpi;
        SIZE window;
        RECT a, b, c, f;
    };
    const Row rows[] = {
        {96, {200, 100}, {6, 7, 36, 93}, {44, 6, 151, 94}, {156, 6, 196, 26}, {10, 10, 50, 30}},
        {120, {250, 125}, {8, 9, 46, 116}, {56, 8, 189, 117}, {195, 8, 245, 33}, {13, 13, 63, 38}},
        {144, {300, 150}, {9, 11, 54, 139}, {67, 9, 226, 141}, {234, 9, 294, 39}, {15, 15, 75, 45}},
        {192, {400, 200}, {12, 14, 72, 186}, {88, 12, 302, 188}, {312, 12, 392, 52}, {20, 20, 100, 60}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.dpi << " DPI");
        CPaintManagerUI pm;
        pm.SetDpi(row.dpi);
        ASSERT_TRUE(pm.AttachDialog(CDialogBuilder::Create(std::string(xml), nullptr, &pm)));
        const SIZE window = pm.Scale(pm.GetInitSize());
        EXPECT_EQ(window.cx, row.window.cx);
        EXPECT_EQ(window.cy, row.window.cy);
        std::vector<uint32_t> pixels(size_t(window.cx) * size_t(window.cy));
        pm.Render(pixels.data(), window.cx, window.cy);  // lays the tree out over the window
        const struct { const wchar_t* name; RECT expected; } placed[] = {
            {L"a", row.a}, {L"b", row.b}, {L"c", row.c}, {L"f", row.f}};
        for (const auto& p : placed) {
            const RECT got = pm.FindControl(p.name)->GetPos();
            EXPECT_TRUE(::EqualRect(&got, &p.expected)) << testing::PrintToString(std::wstring(p.name)) << " at " << Show(got);
        }
        EXPECT_EQ(pm.FindControl(L"a")->GetPadding().right, 3);  // read back as written
        EXPECT_EQ(dynamic_cast<CContainerUI*>(pm.FindControl(L"row"))->GetInset().top, 6);
    }
}

TEST_F(DpiTest, ImageSourcesAndCornersAreDesignPixelsOfTheChosenVariant) {
    // At 120 DPI the 125% image is drawn: the source 100,100,300,200 is 125,125,375,250 in it,
    // and the destination 10,5,210,105 is 13,6,263,131 in the window, the same size: the
    // picture is copied as the variant has it, without filtering.
    CPaintManagerUI pm;
    pm.SetSkin(SkinSource::FromZipResource(::GetModuleHandleW(nullptr), kUninstallerSkin));
    pm.SetDpi(120);
    auto* root = new CControlUI;
    root->SetBkImage(L"file='uninst_bk_1.png' source='100,100,300,200' dest='10,5,210,105'");
    ASSERT_TRUE(pm.AttachDialog(root));
    const int width = 300, height = 150;
    std::vector<uint32_t> drawn(size_t(width) * size_t(height));
    pm.Render(drawn.data(), width, height);

    Gdiplus::Bitmap* variant = pm.GetImage(L"uninst_bk_1.png");
    ASSERT_NE(variant, nullptr);
    ASSERT_EQ(variant->GetWidth(), 1225u);
    const RECT where{13, 6, 263, 131};
    size_t differing = 0;
    for (LONG y = 0; y < height; ++y) {
        for (LONG x = 0; x < width; ++x) {
            const POINT pt{x, y};
            uint32_t expected = 0xFFFFFFFF;  // the window's empty white
            if (::PtInRect(&where, pt)) {
                Gdiplus::Color c;
                variant->GetPixel(INT(125 + x - where.left), INT(125 + y - where.top), &c);
                expected = c.GetValue();  // opaque there: the card's middle
            }
            differing += drawn[size_t(y) * size_t(width) + size_t(x)] != expected ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0u);

    // A nine-slice bar: its 3-pixel rounded corners are 4 pixels in the 125% image and in the
    // window, so the bar's ends show the variant's corners pixel for pixel.
    CPaintManagerUI barWindow;
    barWindow.SetSkin(SkinSource::FromZipResource(::GetModuleHandleW(nullptr), kLoaderSkin));
    barWindow.SetDpi(120);
    auto* bar = new CControlUI;
    bar->SetBkImage(L"file='gprogress_bk.png' corner='3,3,3,3'");
    ASSERT_TRUE(barWindow.AttachDialog(bar));
    const int barWidth = 100, barHeight = 16;
    std::vector<uint32_t> barPixels(size_t(barWidth) * size_t(barHeight));
    barWindow.Render(barPixels.data(), barWidth, barHeight);
    Gdiplus::Bitmap* barImage = barWindow.GetImage(L"gprogress_bk.png");
    ASSERT_NE(barImage, nullptr);
    ASSERT_EQ(barImage->GetWidth(), 25u);
    ASSERT_EQ(barImage->GetHeight(), 16u);
    for (int y : {0, 1, 2, 3, 12, 13, 14, 15}) {
        for (int x : {0, 1, 2, 3}) {
            Gdiplus::Color c;
            barImage->GetPixel(x, y, &c);
            const uint32_t got = barPixels[size_t(y) * size_t(barWidth) + size_t(x)];
            // The corner's pixel over the window's white.
            const int a = c.GetA();
            const int channels[3] = {c.GetR(), c.GetG(), c.GetB()};
            for (int k = 0; k < 3; ++k) {
                const int shown = int((got >> (16 - 8 * k)) & 0xFF);
                EXPECT_NEAR(shown, channels[k] * a / 255 + (255 - a), 2) << x << "," << y;
            }
        }
    }
}
