// Building control trees from layout text, without a window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WindowKit/LayoutValues.h"
#include "WindowKit/WindowKit.h"

using namespace WindowKit;

namespace {

class Callback : public IDialogBuilderCallback {
public:
    // The class names the builder asked about, in order, each followed by a semicolon.
    std::wstring asked;
    // The builder turns here only for classes it does not build itself. A null answer makes it
    // skip the element together with its children.
    CControlUI* CreateControl(LPCTSTR pstrClass) override {
        asked += std::wstring(pstrClass) + L";";
        return _wcsicmp(pstrClass, L"Mine") == 0 ? new CLabelUI : nullptr;
    }
};

}  // namespace

TEST(DialogBuilder, WindowAttributesFontsAndControls) {
    CPaintManagerUI pm;
    Callback cb;
    // The u8 prefix keeps the Chinese names in UTF-8 whatever the source's code page, matching the
    // XML declaration. The first font has no id and is found under 0; the second has id 5 and is
    // also the default.
    const char* xml = u8R"(<?xml version="1.0" encoding="UTF-8"?>
        <Window size="300,200" caption="0,0,0,30" mininfo="100,80" bktrans="false">
          <Font name="宋体" size="20" bold="true" />
          <Font id="5" name="微软雅黑" size="13" underline="true" default="true" />
          <VerticalLayout name="root" inset="1,2,3,4">
            <Mine name="custom" text="自定义" />
            <Unknown name="skipped"><Label name="inside" /></Unknown>
            <TabLayout name="tabs" selectedid="1">
              <Control name="a" />
              <Control name="b" />
            </TabLayout>
          </VerticalLayout>
        </Window>)";
    // This tree is never attached to the manager, so the test owns it and frees it.
    std::unique_ptr<CControlUI> root(CDialogBuilder::Create(std::string(xml), &cb, &pm));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(pm.GetInitSize().cx, 300);
    // Rectangles are written left, top, right, bottom, so "0,0,0,30" is a caption 30 high.
    EXPECT_EQ(pm.GetCaptionRect().bottom, 30);
    EXPECT_EQ(pm.GetMinInfo().cy, 80);
    ASSERT_NE(pm.GetFontInfo(0), nullptr);
    EXPECT_EQ(pm.GetFontInfo(0)->sFontName, L"宋体");
    EXPECT_TRUE(pm.GetFontInfo(0)->bBold);
    // The id -1 asks for the default font.
    EXPECT_EQ(pm.GetFontInfo(-1)->iSize, 13);  // the font marked default
    EXPECT_TRUE(pm.GetFontInfo(-1)->bUnderline);

    auto* layout = dynamic_cast<CVerticalLayoutUI*>(root.get());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->GetInset().bottom, 4);
    EXPECT_EQ(layout->GetCount(), 2);  // the unknown element and its children are left out
    // Built-in classes such as TabLayout are not asked about, and neither is anything inside the
    // unknown element.
    EXPECT_EQ(cb.asked, L"Mine;Unknown;");
    EXPECT_EQ(layout->GetItemAt(0)->GetText(), L"自定义");
    // The skipped element takes no place, so the tab layout is item 1, right after the custom
    // label.
    auto* tabs = dynamic_cast<CTabLayoutUI*>(layout->GetItemAt(1));
    ASSERT_NE(tabs, nullptr);
    // The selection is written on the tag ahead of its pages, yet it has to hold once they are
    // added: a is hidden and b is shown.
    EXPECT_EQ(tabs->GetCurSel(), 1);
    EXPECT_FALSE(tabs->GetItemAt(0)->IsVisible());
    EXPECT_TRUE(tabs->GetItemAt(1)->IsVisible());
}

TEST(DialogBuilder, MalformedOrEmptyLayouts) {
    CPaintManagerUI pm;
    // Empty text, an element left open, a window with a font but no control, and plain text. Each
    // gives a null result, also without a callback.
    const char* bad[] = {"", "<Window size=\"1,1\">", "<Window size=\"1,1\"><Font name=\"x\" /></Window>", "not xml at all"};
    for (const char* xml : bad) EXPECT_EQ(CDialogBuilder::Create(std::string(xml), nullptr, &pm), nullptr) << xml;
}

TEST(DialogBuilder, NumbersAtTheEndsOfTheirRangeStillLayOut) {
    // Each layout's first control; its fixed size, then its place once the window is 300 by 200.
    const struct {
        const char* xml;
        // Numbers are held to plus or minus kMaxLayoutNumber as they are read. The floating
        // control's edges become -kMax and +kMax, so its width is 2 * kMax, while a negative
        // height comes out as 0.
        SIZE fixed;
        // In the row, the left padding of -kMax moves the first control to -kMax, and its width of
        // kMax brings its right edge back to 0. In the column, the huge child padding uses up the
        // 200 pixels, so the flexible control gets no height.
        RECT placed;
    } cases[] = {
        {"<Window><Container><Control float=\"true\" pos=\"-2147483648,0,2147483647,0\"/></Container></Window>",
         {2 * kMaxLayoutNumber, 0}, {-kMaxLayoutNumber, 0, kMaxLayoutNumber, 0}},
        {"<Window><HorizontalLayout><Control width=\"2147483647\" padding=\"-2147483648,0,2147483647,0\"/>"
         "<Control width=\"2147483647\"/></HorizontalLayout></Window>",
         {kMaxLayoutNumber, 0}, {-kMaxLayoutNumber, 0, 0, 200}},
        {"<Window><VerticalLayout childpadding=\"2147483647\"><Control height=\"-2147483648\"/><Control/>"
         "</VerticalLayout></Window>",
         {0, 0}, {0, 0, 300, 0}},
        {"<Window><Font name=\"x\" size=\"-2147483648\" default=\"true\"/><Label text=\"a\"/></Window>",
         {0, 0}, {0, 0, 300, 200}},
    };
    for (const auto& c : cases) {
        CPaintManagerUI pm;
        std::unique_ptr<CControlUI> root(CDialogBuilder::Create(std::string(c.xml), nullptr, &pm));
        ASSERT_NE(root, nullptr) << c.xml;
        CControlUI* first = root.get();
        // The last layout has a label directly under the window, so there the root itself is the
        // control to check.
        if (auto* container = dynamic_cast<CContainerUI*>(root.get())) first = container->GetItemAt(0);
        ASSERT_NE(first, nullptr) << c.xml;
        EXPECT_EQ(first->GetFixedWidth(), c.fixed.cx) << c.xml;
        EXPECT_EQ(first->GetFixedHeight(), c.fixed.cy) << c.xml;
        root->SetPos({0, 0, 300, 200}, false);
        const RECT rc = first->GetPos();
        EXPECT_TRUE(rc.left == c.placed.left && rc.top == c.placed.top && rc.right == c.placed.right &&
                    rc.bottom == c.placed.bottom)
            << c.xml << ": " << rc.left << "," << rc.top << "," << rc.right << "," << rc.bottom;
        // The default font and the one numbered 0; layouts without a font are passed over.
        for (int id : {-1, 0}) {
            if (const TFontInfo* font = pm.GetFontInfo(id)) {
                EXPECT_GE(font->iSize, -kMaxLayoutNumber) << c.xml;
                EXPECT_LE(font->iSize, kMaxLayoutNumber) << c.xml;
            }
        }
    }
}

TEST(DialogBuilder, FontSizesAreHeldBetweenOneAndTwoHundredPixels) {
    // The layout that made GDI+ crash while the label's font was made, with other sizes.
    const struct {
        const char* size;
        // The size after holding it to 1 to 200: 200 stays, 201 becomes 200, and both 0 and -12
        // become 1.
        int held;
    } cases[] = {
        {"13", 13}, {"1", 1}, {"200", 200}, {"201", 200}, {"643", 200}, {"2147483647", 200},
        {"0", 1},   {"-12", 1}, {"-2147483648", 1},
    };
    for (const auto& c : cases) {
        // The font id is the largest int, so the id cannot be used as an index into a table.
        const std::string xml = std::string("<Window><Font id=\"2147483647\" name=\"x\" size=\"") + c.size +
                                "\" bold=\"true\" default=\"true\"/><Label text=\"true\" /></Window>";
        CPaintManagerUI pm;
        // A raw pointer here, unlike in the tests above, because the tree is handed to
        // AttachDialog and the test does not delete it.
        CControlUI* root = CDialogBuilder::Create(xml, nullptr, &pm);
        ASSERT_NE(root, nullptr) << c.size;
        ASSERT_TRUE(pm.AttachDialog(root)) << c.size;
        ASSERT_NE(pm.GetFontInfo(-1), nullptr) << c.size;
        // The font's description already carries the held size, before any font has been made from
        // it.
        EXPECT_EQ(pm.GetFontInfo(-1)->iSize, c.held) << c.size;
        // One 32-bit pixel for each point of the 64 by 48 area given to Render.
        std::vector<uint32_t> pixels(64 * 48);
        pm.Render(pixels.data(), 64, 48);  // makes the font and draws the text with it
        EXPECT_NE(pm.GetFont(-1), nullptr) << c.size;
    }
}

TEST(DialogBuilder, NestingIsCappedBeforeTheXmlIsRead) {
    // The window element and `levels` - 1 layouts inside each other, closed or left open.
    auto nested = [](size_t levels, bool closed) {
        std::string xml = "<Window size=\"10,10\">";
        // Starts at 1 because the window element is the first level: nested(3, true) has the
        // window and two layouts. The ">" inside the quoted text must not be taken for the end of
        // a tag.
        for (size_t i = 1; i < levels; ++i) xml += "<VerticalLayout name=\"v\" text=\"a > b\">";
        if (closed) {
            for (size_t i = 1; i < levels; ++i) xml += "</VerticalLayout>";
            xml += "</Window>";
        }
        return xml;
    };
    // The tests on both sides of the cap follow this constant, so changing it needs no change
    // here.
    const size_t limit = CDialogBuilder::kMaxLayoutDepth;
    const struct {
        const char* what;
        // The tags inside the comment and the CDATA section must not count: at the very limit,
        // even one of them counted as a level would refuse the layout.
        std::string xml;
        bool built;
    } cases[] = {
        {"the deepest allowed", nested(limit, true), true},
        {"the deepest allowed with comments and quoted brackets",
         "<!-- <a><b><c> -->" + nested(limit, true) + "<![CDATA[<x><y>]]>", true},
        {"one level more", nested(limit + 1, true), false},
        {"2 MB left open", nested(50000, false), false},
    };
    for (const auto& c : cases) {
        CPaintManagerUI pm;
        Callback cb;
        std::unique_ptr<CControlUI> root(CDialogBuilder::Create(c.xml, &cb, &pm));
        EXPECT_EQ(root != nullptr, c.built) << c.what;
        // LastError belongs to the class, not to one build, so it is read right after Create. The
        // layout left open must give the depth message too, which shows that the cap acts before
        // the parser could complain about missing end tags.
        if (!c.built)
            EXPECT_EQ(CDialogBuilder::LastError(), L"layout nested deeper than " + std::to_wstring(limit) + L" levels")
                << c.what;
        else
            EXPECT_TRUE(CDialogBuilder::LastError().empty()) << c.what;
    }
}
