/*
 * Builds a fixed notice record and hands it to another window through WM_COPYDATA; the send
 * returns only after that window has handled it, so the record can live on the stack.
 */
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
    SendMessageW(clientWindow, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
}
