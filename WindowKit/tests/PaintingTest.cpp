// Painting: a change repaints the part of the window it changed, a layered window is painted at
// most once a frame, a partial paint leaves on the screen what a whole paint draws, and images
// drawn from the window's cache look as GDI+ draws them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "Render.h"
#include "TestSupport.h"
#include "WindowKit/LayoutValues.h"
#include "Win32Base/TextConvert.h"

using namespace wktest;

namespace {

// Counts the paints that reach its place, and notes the value of a counter of changes at the
// last of them.
class PaintProbeUI : public CControlUI {
public:
    int paints = 0;
    int lastChangeSeen = -1;
    const int* changes = nullptr;
    std::vector<std::chrono::steady_clock::time_point> times;
    void DoPaint(Gdiplus::Graphics& g, const RECT& rcPaint) override {
        RECT reached;
        if (::IntersectRect(&reached, &rcPaint, &m_rcItem)) {
            ++paints;
            times.push_back(std::chrono::steady_clock::now());
            if (changes) lastChangeSeen = *changes;
        }
        CControlUI::DoPaint(g, rcPaint);
    }
};

// Closes the window however the test ends: a window outliving its object would crash the next test.
struct CloseAtEnd {
    SkinWindow& w;
    ~CloseAtEnd() { w.CloseNow(); }
};

PaintProbeUI* AddProbe(SkinWindow& w, const wchar_t* container, RECT pos) {
    auto* probe = new PaintProbeUI;
    probe->SetFloat(true);
    probe->SetFixedPos(pos);
    w.FindAs<CContainerUI>(container)->Add(probe);
    return probe;
}

// What the screen shows of the window's client area, one COLORREF-like value a pixel.
std::vector<DWORD> ScreenOf(HWND hwnd) {
    RECT rc;
    ::GetClientRect(hwnd, &rc);
    POINT origin{0, 0};
    ::ClientToScreen(hwnd, &origin);
    const int width = rc.right, height = rc.bottom;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
    ::SelectObject(memory, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> bits(size_t(width) * size_t(height));
    ::GetDIBits(memory, bitmap, 0, UINT(height), bits.data(), &info, DIB_RGB_COLORS);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    for (DWORD& b : bits) b &= 0xFFFFFF;
    return bits;
}

size_t Differences(const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i] ? 1 : 0;
    return n;
}

int ChannelDistance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8)
        most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return most;
}

// A window with one of its pages showing, and the controls on it that change while it shows.
struct PageCase {
    const wchar_t* name;
    const wchar_t* skinFile;
    UINT skin;
    const wchar_t* page;   // container shown
    const wchar_t* label;  // its changing text
    const wchar_t* bar;    // its changing progress bar
    RECT nearProbe;        // inside the label, relative to the page
    RECT farProbe;         // away from both
};

const PageCase kPages[] = {
    {L"the uninstaller's layered wizard, progress page", L"uninstall.xml", kUninstallerSkin, L"background_two",
     L"file_lab", L"prgUninst", {100, 262, 120, 278}, {10, 10, 40, 40}},
    {L"the loader's download page", L"GameLoader.xml", kLoaderSkin, L"vLayoutDownload", L"progTip", L"progress",
     {400, 336, 420, 348}, {10, 500, 40, 530}},
};

void ShowPage(SkinWindow& w, const PageCase& c) {
    if (auto* tab = w.FindAs<CTabLayoutUI>(L"wizardTab")) tab->SelectItem(1);
    if (c.page == std::wstring(L"background_two")) {
        w.Find(L"background_one")->SetVisible(false);
        w.Find(L"background_two")->SetVisible(true);
    }
}

}  // namespace

class PaintTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::OleInitialize(nullptr);
        CPaintManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    }
    static void TearDownTestSuite() { ::OleUninitialize(); }
};

TEST_F(PaintTest, AChangeRepaintsOnlyThePartItChanged) {
    for (const PageCase& c : kPages) {
        SCOPED_TRACE(testing::Message() << win32::ToUtf8(c.name));
        SkinWindow w(c.skinFile, c.skin);
        ASSERT_TRUE(w.Open());
        CloseAtEnd closer{w};
        ShowPage(w, c);
        PaintProbeUI* nearby = AddProbe(w, c.page, c.nearProbe);
        PaintProbeUI* away = AddProbe(w, c.page, c.farProbe);
        Pump(300);
        ASSERT_GT(away->paints, 0);  // a new page is painted whole
        nearby->paints = away->paints = 0;

        w.Find(c.label)->SetText(L"D:\\Games\\tolk\\res\\maps\\harbor_fog.pak");
        w.FindAs<CProgressUI>(c.bar)->SetValue(40);
        Pump(200);
        EXPECT_GT(nearby->paints, 0);
        EXPECT_EQ(away->paints, 0);
    }
}

TEST_F(PaintTest, ALayeredWindowIsPaintedAtMostOnceAFrame) {
    const PageCase& c = kPages[0];
    SkinWindow w(c.skinFile, c.skin);
    ASSERT_TRUE(w.Open());
    CloseAtEnd closer{w};
    ShowPage(w, c);
    // Without its picture the page paints fast, faster than a frame: only the pacing holds back.
    w.Find(c.page)->SetBkImage(L"");
    int changes = 0;
    PaintProbeUI* nearby = AddProbe(w, c.page, c.nearProbe);
    nearby->changes = &changes;
    Pump(300);
    nearby->times.clear();

    // A change every few milliseconds, the window's messages handled in between, as a fast
    // removal reports its files.
    for (int i = 0; i < 60; ++i) {
        ++changes;
        w.Find(c.label)->SetText((L"file " + std::to_wstring(changes)).c_str());
        Pump(1);
    }
    Pump(100);
    ASSERT_GT(nearby->times.size(), 1u);
    double closest = 1e9;
    for (size_t i = 1; i < nearby->times.size(); ++i)
        closest = std::min(closest, std::chrono::duration<double, std::milli>(nearby->times[i] - nearby->times[i - 1]).count());
    // A frame is 16 ms; the timer that ends one may come a millisecond or two early.
    EXPECT_GE(closest, 13.0) << nearby->times.size() << " paints for " << changes << " changes";
    // The last change is on the screen, not lost between frames.
    EXPECT_EQ(nearby->lastChangeSeen, changes);
}

TEST_F(PaintTest, APartialPaintLeavesWhatAWholePaintDraws) {
    // A long line reaches past the label's right end; the short one after it must not leave
    // the long one's end behind.
    const std::wstring longText = L"D:\\Games\\雾岭行动2\\res\\maps\\" + std::wstring(120, L'w') + L".pak";
    for (const PageCase& c : kPages) {
        SCOPED_TRACE(testing::Message() << win32::ToUtf8(c.name));
        SkinWindow w(c.skinFile, c.skin);
        ASSERT_TRUE(w.Open());
        CloseAtEnd closer{w};
        ShowPage(w, c);
        Pump(300);
        w.Find(c.label)->SetText(longText.c_str());
        w.FindAs<CProgressUI>(c.bar)->SetValue(90);
        Pump(200);
        const std::vector<DWORD> withLong = ScreenOf(w);
        w.Find(c.label)->SetText(L"x.pak");
        w.FindAs<CProgressUI>(c.bar)->SetValue(20);
        Pump(200);
        const std::vector<DWORD> partial = ScreenOf(w);
        w.GetPaintManager().Invalidate();
        Pump(200);
        const std::vector<DWORD> whole = ScreenOf(w);
        EXPECT_GT(Differences(withLong, partial), 100u);  // the screen shows the changes
        EXPECT_EQ(Differences(partial, whole), 0u);
    }
}

TEST_F(PaintTest, CachedImagesLookAsGdiplusDrawsThem) {
    struct ImageCase {
        UINT skin;
        const wchar_t* description;
        int width, height;
    };
    const ImageCase cases[] = {
        {kUninstallerSkin, L"uninst_bk_2.png", 980, 420},                          // whole, its own size
        {kLoaderSkin, L"file='gprogress_bk.png' corner='3,3,3,3'", 530, 13},      // nine slices
        {kUninstallerSkin, L"file='bar.png'", 400, 13},                           // stretched
        {kUninstallerSkin, L"file='uninst_bk_1.png' source='100,100,300,200' dest='10,5,210,105'", 240, 120},
        {kUninstallerSkin, L"file='check.png' fade='128'", 15, 15},               // translucent
        {kLoaderSkin, L"file='shadow.png' corner='9,9,9,9'", 300, 200},           // translucent, nine slices
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(testing::Message() << win32::ToUtf8(c.description));
        CPaintManagerUI pm;
        pm.SetSkin(SkinSource::FromZipResource(::GetModuleHandleW(nullptr), c.skin));
        auto* root = new CControlUI;
        root->SetBkImage(c.description);
        ASSERT_TRUE(pm.AttachDialog(root));
        // Twice through the window's paint: drawn into the cache, then taken from it.
        std::vector<uint32_t> first(size_t(c.width) * size_t(c.height)), second(first.size());
        pm.Render(first.data(), c.width, c.height);
        pm.Render(second.data(), c.width, c.height);
        EXPECT_EQ(first, second);

        // GDI+ drawing the same on the same white.
        std::vector<uint32_t> reference(first.size(), 0xFFFFFFFFu);
        {
            Gdiplus::Bitmap canvas(c.width, c.height, c.width * 4, PixelFormat32bppPARGB,
                                   reinterpret_cast<BYTE*>(reference.data()));
            Gdiplus::Graphics g(&canvas);
            g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBilinear);
            ASSERT_TRUE(DrawImageDescription(g, &pm, RECT{0, 0, c.width, c.height}, c.description));
        }
        int most = 0;
        for (size_t i = 0; i < first.size(); ++i) most = std::max(most, ChannelDistance(first[i], reference[i]));
        EXPECT_LE(most, 2);
    }
}

TEST(PixelWork, FillsAndBlendsInsideTheClipOnly) {
    struct Case {
        const char* name;
        uint32_t under;       // premultiplied pixel already there
        DWORD fill;           // straight ARGB filled over it
        uint32_t expected;    // premultiplied result
    };
    const Case cases[] = {
        {"opaque over anything", 0xFF102030, 0xFFC08040, 0xFFC08040},
        {"transparent does nothing", 0xFF102030, 0x00C08040, 0xFF102030},
        {"half over opaque white", 0xFFFFFFFF, 0x80000000, 0xFF7F7F7F},
        {"half over nothing", 0x00000000, 0x80FF0000, 0x80800000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> bits(4 * 3, c.under);
        const PaintTarget target{bits.data(), 4, 3};
        FillPixels(target, RECT{1, 1, 3, 9}, c.fill);  // reaches past the bottom
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x) {
                const bool inside = x >= 1 && x < 3 && y >= 1;
                EXPECT_EQ(bits[size_t(y * 4 + x)], inside ? c.expected : c.under) << x << "," << y;
            }
        }
    }

    // Drawn pixels placed partly outside the target and the clip.
    DrawnPixels drawn;
    drawn.width = 3;
    drawn.height = 2;
    drawn.pixels = {0xFF0000FF, 0x80000080, 0x00000000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000};
    std::vector<uint32_t> bits(4 * 3, 0xFFFFFFFF);
    BlendPixels(PaintTarget{bits.data(), 4, 3}, RECT{0, 0, 3, 3}, drawn, 1, 2);
    const std::vector<uint32_t> expected = {
        0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,  //
        0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,  //
        0xFFFFFFFF, 0xFF0000FF, 0xFF7F7FFF, 0xFFFFFFFF,  // the third column lies outside the clip
    };
    EXPECT_EQ(bits, expected);
}
