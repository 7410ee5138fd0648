#pragma once
// Builds a control tree from a layout document.

#include <string>

#include "WindowKit/UIManager.h"

namespace WindowKit {

class CDialogBuilder {
public:
    // Deepest nesting of elements that a layout may have; real layouts stay below ten.
    static constexpr size_t kMaxLayoutDepth = 64;

    // Parses the layout (UTF-8 XML): the window attributes and fonts go to the manager, the
    // controls are built (unknown element classes through the callback) and the root returned,
    // owned by the caller. nullptr when the document is nested deeper than kMaxLayoutDepth, is
    // malformed or holds no control; LastError() then says which.
    static CControlUI* Create(const std::string& xml, IDialogBuilderCallback* pCallback, CPaintManagerUI* pManager);
    // The same for a layout file of the manager's skin.
    static CControlUI* Create(const CDuiString& skinFile, IDialogBuilderCallback* pCallback, CPaintManagerUI* pManager);
    // A control of a toolkit class by its layout element name, or nullptr.
    static CControlUI* CreateBuiltin(const CDuiString& className);
    // Why the last Create on this thread returned nullptr (empty after a success).
    static const std::wstring& LastError();
    // The deepest nesting of start tags in `xml` as the XML library reads them (comments, CDATA,
    // declarations and quoted attribute values hold no tags); the scan stops once past `limit`.
    static size_t NestingDepth(const std::string& xml, size_t limit);
};

}  // namespace WindowKit
