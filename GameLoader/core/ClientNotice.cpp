#include "ClientNotice.h"

ClientNoticeRecord MakeClientNotice()
{
    ClientNoticeRecord record = {};
    record.kind = 1;
    record.text[0] = L'1';
    record.trailer = 1;
    return record;
}

void SendClientNotice(HWND clientWindow)
{
    if (!IsWindow(clientWindow))
        return;
    ClientNoticeRecord record = MakeClientNotice();
    COPYDATASTRUCT data = {};
    data.dwData = kClientNoticeDataId;
    data.cbData = sizeof record;
    data.lpData = &record;
    // A hung client must not hold the loader: the send gives up after a few seconds.
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(clientWindow, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                        SMTO_ABORTIFHUNG | SMTO_NORMAL, kClientNoticeTimeoutMs, &answer);
}
