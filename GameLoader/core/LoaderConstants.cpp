#include "LoaderConstants.h"

#include "TextConvert.h"

std::wstring DisplayName()
{
    return AnsiToWide(kDisplayNameGbk);
}

std::wstring UninstallEntryKeyPath(const std::wstring& gameId)
{
    return std::wstring(kUninstallKeyPath) + L"\\" + gameId;
}
