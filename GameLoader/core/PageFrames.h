#pragma once
// What the browser has shown since its last top-level navigation, as its events tell it: the top
// document's address and whether a frame of another origin has been navigated inside it. A page
// script whose calling document its script host cannot name (Wine's JScript, VBScript) is judged
// by this: an advertisement frame of another site must not drive the loader through the bridge.
#include <string>

class PageFrames {
public:
    // The top-level browser begins to leave its document: until the next one has arrived no
    // caller without a name is trusted.
    void TopLevelNavigationStarted();
    // The top-level browser now shows the document at `address`; the frames of the last one are
    // gone with it.
    void TopLevelDocumentArrived(const std::wstring& address);
    // A frame inside the top document is being navigated to `address` (or has arrived there).
    void FrameNavigated(const std::wstring& address);

    // True while the top document is an https document of the page's host (`pageAddress`) and no
    // frame of another origin has been navigated in it.
    bool TrustsUnnamedCaller(const std::wstring& pageAddress) const;

    const std::wstring& topDocument() const { return m_topDocument; }
    bool foreignFrameSeen() const { return m_foreignFrame; }

private:
    std::wstring m_topDocument;
    bool m_foreignFrame = false;
};
