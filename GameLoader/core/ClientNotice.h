#pragma once
// The notice that the loader sends to the platform client's window (WM_COPYDATA, data id 1).
#include <cstdint>

#include <windows.h>

#pragma pack(push, 1)
struct ClientNoticeRecord {
    std::int32_t kind;      // 1
    wchar_t text[260];      // "1", the rest zero
    std::int32_t trailer;   // 1
};
#pragma pack(pop)
static_assert(sizeof(ClientNoticeRecord) == 528, "the platform client expects 528 bytes");

constexpr ULONG_PTR kClientNoticeDataId = 1;

ClientNoticeRecord MakeClientNotice();

// How long the notice waits for the client to handle it.
constexpr UINT kClientNoticeTimeoutMs = 5000;

// Sends the notice synchronously (wParam 0); returns once the client has handled it, at once when
// the client is hung, and after kClientNoticeTimeoutMs at most.
// The handle comes from the command line or the settings file, so it is used only when it names
// a window: never as a broadcast to every window.
void SendClientNotice(HWND clientWindow);
