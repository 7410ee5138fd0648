#include "WindowKit/DialogBuilder.h"

#include <tinyxml.h>

#include "WindowKit/LayoutValues.h"
#include "WindowKit/UIActiveX.h"
#include "WindowKit/UIContainer.h"
#include "WindowKit/UIControls.h"
#include "WindowKit/UIWebBrowser.h"

namespace WindowKit {
namespace {

std::wstring Attr(const TiXmlElement* e, const char* name) {
    const char* v = e->Attribute(name);
    return v ? Utf8ToWide(v) : std::wstring();
}

CControlUI* Build(const TiXmlElement* e, IDialogBuilderCallback* pCallback) {
    std::wstring cls = Utf8ToWide(e->Value());
    CControlUI* control = CDialogBuilder::CreateBuiltin(cls);
    if (!control && pCallback) control = pCallback->CreateControl(cls.c_str());
    if (!control) return nullptr;
    for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
        control->SetAttribute(Utf8ToWide(a->Name()).c_str(), Utf8ToWide(a->Value()).c_str());
    }
    if (auto* container = dynamic_cast<CContainerUI*>(control)) {
        for (const TiXmlElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
            if (CControlUI* child = Build(c, pCallback)) container->Add(child);
        }
    }
    return control;
}

void AddFont(const TiXmlElement* e, CPaintManagerUI* pManager, int sequence) {
    TFontInfo font;
    font.sFontName = Attr(e, "name");
    std::wstring size = Attr(e, "size");
    if (!size.empty()) font.iSize = int(std::wcstol(size.c_str(), nullptr, 10));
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

CControlUI* CDialogBuilder::Create(const std::string& xml, IDialogBuilderCallback* pCallback, CPaintManagerUI* pManager) {
    TiXmlDocument doc;
    doc.Parse(xml.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (doc.Error()) return nullptr;
    const TiXmlElement* root = doc.RootElement();
    if (!root) return nullptr;
    if (std::string(root->Value()) != "Window") return Build(root, pCallback);

    if (pManager) {
        for (const TiXmlAttribute* a = root->FirstAttribute(); a; a = a->Next()) {
            pManager->SetWindowAttribute(Utf8ToWide(a->Name()).c_str(), Utf8ToWide(a->Value()).c_str());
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
    return nullptr;
}

CControlUI* CDialogBuilder::Create(const CDuiString& skinFile, IDialogBuilderCallback* pCallback, CPaintManagerUI* pManager) {
    if (!pManager || !pManager->GetSkin()) return nullptr;
    auto bytes = pManager->GetSkin()->Read(skinFile);
    if (!bytes) return nullptr;
    return Create(std::string(bytes->begin(), bytes->end()), pCallback, pManager);
}

}  // namespace WindowKit
