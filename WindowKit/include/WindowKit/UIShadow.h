#pragma once
// A drop shadow drawn from an image in a layered window that follows its owner and stays just
// below it.

#include <cstdint>
#include <vector>

#include "WindowKit/UIBase.h"

namespace WindowKit {

class CPaintManagerUI;

// Nine slices of premultiplied 32-bit pixels (top-down rows, width × height) stretched to
// outWidth × outHeight: the corners keep their size, the edges stretch one way and the middle
// both ways, each pixel taken from its nearest source pixel. Empty when a size is not positive or
// the pixels are fewer than the size says.
std::vector<uint32_t> StretchNineSlices(const std::vector<uint32_t>& pixels, int width, int height,
                                        const RECT& corner, int outWidth, int outHeight);
// The same with corners of another size in the output (an image drawn for another scale than the
// window's): corner is in the image's pixels, outCorner in the output's.
std::vector<uint32_t> StretchNineSlices(const std::vector<uint32_t>& pixels, int width, int height,
                                        const RECT& corner, int outWidth, int outHeight, const RECT& outCorner);

class CShadowUI {
public:
    explicit CShadowUI(CPaintManagerUI* pManager);
    ~CShadowUI();
    CShadowUI(const CShadowUI&) = delete;
    CShadowUI& operator=(const CShadowUI&) = delete;

    // Registers the shadow window class; once per process, later calls do nothing.
    static bool Initialize(HINSTANCE hInstance);

    void SetImage(LPCTSTR pstrImage) { m_sImage = pstrImage ? pstrImage : L""; }
    CDuiString GetImage() const { return m_sImage; }
    // The shadow's reach beyond the window on each side, in design pixels.
    void SetShadowCorner(const RECT& rc) { m_rcCorner = rc; }
    RECT GetShadowCorner() const { return m_rcCorner; }
    void ShowShadow(bool bShow) { m_bEnabled = bShow; }
    bool IsShowShadow() const { return m_bEnabled; }
    HWND GetHWND() const { return m_hWnd; }

    // Follows the owner window's moves, sizes, visibility and end.
    void OnOwnerMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
    void Update();
    // The owner's density changed: the shadow is drawn again at it.
    void OnDpiChanged();

private:
    // Draws the image around a window of the given size into premultiplied pixels; false when the
    // image can't be had.
    bool DrawInto(uint32_t* bits, SIZE size);
    // The shadow's own window, made once (hidden); false when it can't be made.
    bool CreateWindowFor(HWND owner);
    // Puts the pixels for a size into the window, at the given place on the screen.
    void Paint(POINT dst, SIZE size);

    CPaintManagerUI* m_pManager;
    HWND m_hWnd = nullptr;
    CDuiString m_sImage;
    RECT m_rcCorner{};
    bool m_bEnabled = false;
    SIZE m_szPainted{};
};

}  // namespace WindowKit
