#include "LoaderConstants.h"
#include "Win32Base/TextConvert.h"


std::wstring DisplayName()
{
    return win32::FromAnsi(kDisplayNameGbk);
}

std::wstring UninstallEntryKeyPath(const std::wstring& gameId)
{
    return std::wstring(kUninstallKeyPath) + L"\\" + gameId;
}
