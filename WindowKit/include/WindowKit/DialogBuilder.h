#pragma once
// Builds a control tree from a layout document.

#include <string>

#include "WindowKit/UIManager.h"

namespace WindowKit {

class CDialogBuilder {
public:
    // Parses the layout (UTF-8 XML): the window attributes and fonts go to the manager, the
    // controls are built (unknown element classes through the callback) and the root returned,
    // owned by the caller. nullptr when the document is malformed or holds no control.
    static CControlUI* Create(const std::string& xml, IDialogBuilderCallback* pCallback, CPaintManagerUI* pManager);
    // The same for a layout file of the manager's skin.
    static CControlUI* Create(const CDuiString& skinFile, IDialogBuilderCallback* pCallback, CPaintManagerUI* pManager);
    // A control of a toolkit class by its layout element name, or nullptr.
    static CControlUI* CreateBuiltin(const CDuiString& className);
};

}  // namespace WindowKit
