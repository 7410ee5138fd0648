#pragma once
// The window messages of the loader's main window and of the game manager window.

#include <windows.h>

constexpr UINT TIMER_DOWNLOAD_TIP = WM_USER + 100;        // 1124, timer id
constexpr UINT WM_LOADER_MENU = WM_USER + 102;            // 1126, lParam: a mouse message
constexpr UINT WM_LOADER_PAGE_LOADED = WM_USER + 104;     // 1128
constexpr UINT WM_LOADER_MINIMIZE = WM_USER + 105;        // 1129
constexpr UINT WM_LOADER_CLOSE = WM_USER + 106;           // 1130
constexpr UINT WM_LOADER_OPEN_GAME = WM_USER + 107;       // 1131, wParam: key of a pending request
constexpr UINT WM_LOADER_DRAG = WM_USER + 108;            // 1132
constexpr UINT WM_LOADER_ACTIVATE = WM_USER + 109;        // 1133, from a second loader
constexpr UINT WM_LOADER_RELEASE_DONE = WM_USER + 110;    // 1134, wParam 0: success
constexpr UINT WM_LOADER_DOWNLOAD_DONE = WM_USER + 111;   // 1135, wParam 0: success
constexpr UINT WM_LOADER_PROGRESS = WM_USER + 112;        // 1136, wParam: percent
constexpr UINT WM_LOADER_NET_ERROR = WM_USER + 113;       // 1137
constexpr UINT WM_GAMEMGR_START_FAILED = WM_USER + 323;   // 1347, to the game manager window
constexpr UINT WM_GAMEMGR_TYPE_MODE = WM_USER + 324;      // 1348, to the game manager window

static_assert(WM_LOADER_NET_ERROR == 1137 && WM_GAMEMGR_TYPE_MODE == 1348, "numbers the peers know");

// Only the loader built for the tests answers this: a WM_COPYDATA whose dwData is this number
// carries a page command's UTF-16 text, handled as the page's script bridge hands it on. The
// shipped loader has no such door; its tests run the program as the client starts it and still
// need the page, which no HTML engine under Wine can show.
constexpr ULONG_PTR kTestPageCommandData = 0x50434D44;  // "PCMD"
