#pragma once
// The notice that the loader sends to the platform client's window (WM_COPYDATA, data id 1).
#include <cstdint>
#include <string>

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

// What became of one notice.
struct ClientNoticeResult {
    enum class Outcome {
        NoWindow,     // the handle names no window (a client that has gone): nothing sent
        Answered,     // the client's window handled it; answer is what it returned
        NotAnswered,  // hung, or not handled within the time-out; error says which
    };
    Outcome outcome = Outcome::NoWindow;
    LRESULT answer = 0;
    DWORD error = 0;
};

// Sends the notice synchronously (wParam 0); returns once the client has handled it, at once when
// the client is hung, and after kClientNoticeTimeoutMs at most.
// The handle comes from the command line or the settings file, so it is used only when it names
// a window: never as a broadcast to every window.
ClientNoticeResult SendClientNotice(HWND clientWindow);

// The log's words for a notice to the window whose handle was read as `windowText`.
std::wstring ClientNoticeLogText(const std::wstring& windowText, const ClientNoticeResult& result);

// Sends the notice to the window whose decimal handle is `windowText` and logs, for `function`,
// what became of it.
void NotifyClient(const std::wstring& windowText, const char* function);
