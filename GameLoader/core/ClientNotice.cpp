/*
 * Sends a fixed record to another program's window and puts the outcome into words for the log.
 * NotifyClient runs the whole path: the decimal text becomes a handle, SendClientNotice fills a
 * ClientNoticeResult, and ClientNoticeLogText picks its sentence by the outcome. That outcome says
 * which other field counts: the answer after Answered, the error after NotAnswered.
 */
#include "ClientNotice.h"

#include <sstream>

#include "LoaderText.h"
#include "Logger.h"

ClientNoticeRecord MakeClientNotice()
{
    // Zeroing the whole record ends the one-character text and keeps stray stack bytes from
    // reaching the other process.
    ClientNoticeRecord record = {};
    record.kind = 1;
    record.text[0] = L'1';
    record.trailer = 1;
    return record;
}

ClientNoticeResult SendClientNotice(HWND clientWindow)
{
    ClientNoticeResult result;
    if (!IsWindow(clientWindow))
        return result;
    ClientNoticeRecord record = MakeClientNotice();
    COPYDATASTRUCT data = {};
    data.dwData = kClientNoticeDataId;
    data.cbData = sizeof record;
    data.lpData = &record;
    // A hung client must not hold the loader: the send gives up after a few seconds.
    DWORD_PTR answer = 0;
    // Cleared so that an error left by an earlier call is not logged as this send's.
    SetLastError(0);
    if (SendMessageTimeoutW(clientWindow, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                            SMTO_ABORTIFHUNG | SMTO_NORMAL, kClientNoticeTimeoutMs, &answer) != 0) {
        result.outcome = ClientNoticeResult::Outcome::Answered;
        // Success is judged by the call's return value, so an answer of 0 still counts as
        // Answered.
        result.answer = static_cast<LRESULT>(answer);
    } else {
        result.outcome = ClientNoticeResult::Outcome::NotAnswered;
        result.error = GetLastError();
    }
    return result;
}

std::wstring ClientNoticeLogText(const std::wstring& windowText, const ClientNoticeResult& result)
{
    std::wostringstream text;
    switch (result.outcome) {
    case ClientNoticeResult::Outcome::NoWindow:
        text << L"Lumen Dock wnd " << windowText << L" is no window: notice not sent";
        break;
    case ClientNoticeResult::Outcome::Answered:
        text << L"Lumen Dock wnd " << windowText << L" notified: answered " << result.answer;
        break;
    case ClientNoticeResult::Outcome::NotAnswered:
        text << L"Lumen Dock wnd " << windowText << L" not notified: no answer within "
             << kClientNoticeTimeoutMs << L" ms or hung, code:" << result.error;
        break;
    }
    return text.str();
}

void NotifyClient(const std::wstring& windowText, const char* function)
{
    const ClientNoticeResult result = SendClientNotice(WindowFromDecimalText(windowText));
    LOADER_LOG(2, function, ClientNoticeLogText(windowText, result));
}
