#include "WindowKit/DialogBuilder.h"

#include <algorithm>

#include <tinyxml.h>

#include "WindowKit/LayoutValues.h"
#include "WindowKit/UIActiveX.h"
#include "WindowKit/UIContainer.h"
#include "WindowKit/UIControls.h"
#include "WindowKit/UIWebBrowser.h"
#include "Win32Base/TextConvert.h"
#include "Win32Base/XmlNesting.h"

namespace WindowKit {
namespace {

// Why the last layout of this thread could not be built.
thread_local std::wstring t_lastError;

std::wstring Attr(const TiXmlElement* e, const char* name) {
    const char* v = e->Attribute(name);
    return v ? win32::FromUtf8(v) : std::wstring();
}

CControlUI* Build(const TiXmlElement* e, IDialogBuilderCallback* pCallback) {
    std::wstring cls = win32::FromUtf8(e->Value());
    CControlUI* control = CDialogBuilder::CreateBuiltin(cls);
    if (!control && pCallback) control = pCallback->CreateControl(cls.c_str());
    if (!control) return nullptr;
    for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
        control->SetAttribute(win32::FromUtf8(a->Name()).c_str(), win32::FromUtf8(a->Value()).c_str());
    }
    if (auto* container = dynamic_cast<CContainerUI*>(control)) {
        for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
            if (CControlUI* child = Build(c, pCallback)) container->Add(child);
        }
    }
    return control;
}

// Text is drawn between one pixel and this many pixels tall. No skin comes near it (headings are
// a few dozen), while GDI+ refuses sizes below one, Wine's crashes on sizes far above it, and
// every line drawn in a font of a few hundred pixels keeps the window from painting for a second.
constexpr long kMaxFontSize = 200;

void AddFont(const TiXmlElement* e, CPaintManagerUI* pManager, int sequence) {
    TFontInfo font;
    font.sFontName = Attr(e, "name");
    std::wstring size = Attr(e, "size");
    if (!size.empty()) font.iSize = int(std::clamp(ParseLength(size), 1L, kMaxFontSize));
    font.bBold = ParseBool(Attr(e, "bold"));
    font.bUnderline = ParseBool(Attr(e, "underline"));
    font.bItalic = ParseBool(Attr(e, "italic"));
    std::wstring id = Attr(e, "id");
    pManager->AddFont(id.empty() ? sequence : int(std::wcstol(id.c_str(), nullptr, 10)), font,
                      ParseBool(Attr(e, "default")));
}

}  // namespace

CControlUI* CDialogBuilder::CreateBuiltin(const CDuiString& cls) {
    auto is = [&](const wchar_t* n) { return _wcsicmp(cls.c_str(), n) == 0; };
    if (is(L"Control")) return new CControlUI;
    if (is(L"Label") || is(L"Text")) return new CLabelUI;
    if (is(L"Button")) return new CButtonUI;
    if (is(L"Option")) return new COptionUI;
    if (is(L"CheckBox")) return new CCheckBoxUI;
    if (is(L"Progress")) return new CProgressUI;
    if (is(L"Container")) return new CContainerUI;
    if (is(L"VerticalLayout")) return new CVerticalLayoutUI;
    if (is(L"HorizontalLayout")) return new CHorizontalLayoutUI;
    if (is(L"TabLayout")) return new CTabLayoutUI;
    if (is(L"ActiveX")) return new CActiveXUI;
    if (is(L"WebBrowser")) return new CWebBrowserUI;
    return nullptr;
}

size_t CDialogBuilder::NestingDepth(const std::string& xml, size_t limit) {
    return win32::XmlNestingDepth(xml, limit);
}

const std::wstring& CDialogBuilder::LastError() { return t_lastError; }

CControlUI* CDialogBuilder::Create(const std::string& xml, IDialogBuilderCallback* pCallback, CPaintManagerUI* pManager) {
    t_lastError.clear();
    // The XML library and the builder below recurse once per level: a layout nested deeply
    // enough would exhaust the stack, so it is refused before either sees it.
    if (NestingDepth(xml, kMaxLayoutDepth) > kMaxLayoutDepth) {
        t_lastError = L"layout nested deeper than " + std::to_wstring(kMaxLayoutDepth) + L" levels";
        return nullptr;
    }
    TiXmlDocument doc;
    doc.Parse(xml.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (doc.Error()) {
        t_lastError = L"layout is not well-formed XML: " + win32::FromUtf8(doc.ErrorDesc() ? doc.ErrorDesc() : "");
        return nullptr;
    }
    const TiXmlElement* root = doc.RootElement();
    if (!root) {
        t_lastError = L"layout has no element";
        return nullptr;
    }
    if (std::string(root->Value()) != "Window") return Build(root, pCallback);

    if (pManager) {
        for (const TiXmlAttribute* a = root->FirstAttribute(); a; a = a->Next()) {
            pManager->SetWindowAttribute(win32::FromUtf8(a->Name()).c_str(), win32::FromUtf8(a->Value()).c_str());
        }
    }
    int fonts = 0;
    for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
        std::string name = e->Value();
        if (name == "Font") {
            if (pManager) AddFont(e, pManager, fonts);
            ++fonts;
        } else if (name != "Default" && name != "Image") {
            if (CControlUI* control = Build(e, pCallback)) return control;
        }
    }
    t_lastError = L"layout holds no control";
    return nullptr;
}

CControlUI* CDialogBuilder::Create(const CDuiString& skinFile, IDialogBuilderCallback* pCallback, CPaintManagerUI* pManager) {
    if (!pManager || !pManager->GetSkin()) return nullptr;
    auto bytes = pManager->GetSkin()->Read(skinFile);
    if (!bytes) {
        t_lastError = L"layout file cannot be read: " + skinFile;
        return nullptr;
    }
    return Create(std::string(bytes->begin(), bytes->end()), pCallback, pManager);
}

}  // namespace WindowKit
