#include "PopupAddress.h"

#include <cwctype>

namespace {

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix)
{
    size_t i = 0;
    for (; prefix[i] != L'\0'; ++i) {
        if (i >= text.size() || std::towlower(text[i]) != prefix[i])
            return false;
    }
    return true;
}

}  // namespace

bool IsWebAddress(const std::wstring& address)
{
    size_t hostStart = 0;
    if (StartsWithNoCase(address, L"http://"))
        hostStart = 7;
    else if (StartsWithNoCase(address, L"https://"))
        hostStart = 8;
    else
        return false;
    if (hostStart >= address.size() || address[hostStart] == L'/' || address[hostStart] == L'\\')
        return false;
    // Control characters and blanks have no place in an address the shell is to open.
    for (wchar_t c : address) {
        if (c <= L' ' || c == 0x7F)
            return false;
    }
    return true;
}
