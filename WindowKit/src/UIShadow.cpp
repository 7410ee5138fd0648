#include "WindowKit/UIShadow.h"

#include <atomic>
#include <string>

#include "Render.h"
#include "WindowKit/LayoutValues.h"
#include "WindowKit/UIManager.h"

namespace WindowKit {
namespace {

constexpr wchar_t kShadowClass[] = L"WindowKitShadow";
std::atomic<bool> g_registered{false};

}  // namespace

CShadowUI::CShadowUI(CPaintManagerUI* pManager) : m_pManager(pManager) {}

CShadowUI::~CShadowUI() {
    if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

bool CShadowUI::Initialize(HINSTANCE hInstance) {
    if (g_registered) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = hInstance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kShadowClass;
    if (!::RegisterClassExW(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    g_registered = true;
    return true;
}

void CShadowUI::OnOwnerMessage(UINT uMsg, WPARAM, LPARAM) {
    switch (uMsg) {
    case WM_WINDOWPOSCHANGED:
    case WM_SIZE:
    case WM_MOVE:
    case WM_SHOWWINDOW:
        Update();
        break;
    case WM_DESTROY:
        if (m_hWnd) ::DestroyWindow(m_hWnd);
        m_hWnd = nullptr;
        break;
    default:
        break;
    }
}

void CShadowUI::Update() {
    HWND owner = m_pManager ? m_pManager->GetPaintWindow() : nullptr;
    if (!owner || !m_bEnabled || m_sImage.empty()) return;
    bool visible = ::IsWindowVisible(owner) && !::IsIconic(owner) && !::IsZoomed(owner);
    if (!visible) {
        if (m_hWnd) ::ShowWindow(m_hWnd, SW_HIDE);
        return;
    }
    if (!m_hWnd) {
        HINSTANCE inst = CPaintManagerUI::GetInstance();
        if (!Initialize(inst)) return;
        m_hWnd = ::CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kShadowClass,
                                   L"", WS_POPUP, 0, 0, 0, 0, ::GetWindow(owner, GW_OWNER), nullptr, inst, nullptr);
        if (!m_hWnd) return;
        m_szPainted = {};
    }
    RECT rc;
    ::GetWindowRect(owner, &rc);
    rc.left -= m_rcCorner.left;
    rc.top -= m_rcCorner.top;
    rc.right += m_rcCorner.right;
    rc.bottom += m_rcCorner.bottom;
    SIZE size{rc.right - rc.left, rc.bottom - rc.top};
    POINT dst{rc.left, rc.top};
    if (size.cx != m_szPainted.cx || size.cy != m_szPainted.cy) {
        BITMAPINFO bmi{};
        bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
        bmi.bmiHeader.biWidth = size.cx;
        bmi.bmiHeader.biHeight = -size.cy;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HDC dc = ::CreateCompatibleDC(nullptr);
        HBITMAP bmp = ::CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (dc && bmp && bits) {
            HGDIOBJ old = ::SelectObject(dc, bmp);
            {
                EnsureGdiplus();
                Gdiplus::Bitmap canvas(size.cx, size.cy, size.cx * 4, PixelFormat32bppPARGB, static_cast<BYTE*>(bits));
                Gdiplus::Graphics g(&canvas);
                g.Clear(Gdiplus::Color(0, 0, 0, 0));
                std::wstring desc = m_sImage;
                if (desc.find(L'=') == std::wstring::npos) {
                    desc = L"file='" + desc + L"' corner='" + std::to_wstring(m_rcCorner.left) + L"," +
                           std::to_wstring(m_rcCorner.top) + L"," + std::to_wstring(m_rcCorner.right) + L"," +
                           std::to_wstring(m_rcCorner.bottom) + L"'";
                }
                DrawImageDescription(g, m_pManager, RECT{0, 0, size.cx, size.cy}, desc);
            }
            ::GdiFlush();
            POINT src{0, 0};
            BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
            ::UpdateLayeredWindow(m_hWnd, nullptr, &dst, &size, dc, &src, 0, &blend, ULW_ALPHA);
            m_szPainted = size;
            ::SelectObject(dc, old);
        }
        if (bmp) ::DeleteObject(bmp);
        if (dc) ::DeleteDC(dc);
    }
    // Just below the owner in the z-order.
    ::SetWindowPos(m_hWnd, owner, dst.x, dst.y, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

}  // namespace WindowKit
