/*
 * Turns the shared constants into run-time texts: the display name in UTF-16 and the path of a
 * game's uninstall entry.
 */
#include "LoaderConstants.h"
#include "Win32Base/TextConvert.h"


std::wstring DisplayName()
{
    return win32::FromAnsi(kDisplayNameGbk);
}

std::wstring FindWindowLogText()
{
    constexpr UINT kGbk = 936;
    return L"FindWindow:" + win32::Widen(kGbk, kDisplayNameGbk);
}

std::wstring UninstallEntryKeyPath(const std::wstring& gameId)
{
    return std::wstring(kUninstallKeyPath) + L"\\" + gameId;
}
