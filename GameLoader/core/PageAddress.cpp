/*
 * Reads the game's file parameter from the registry and composes the page address.
 * ComposePageAddress passes every value through PercentEncode, so a "&" or "=" inside a value
 * cannot be taken for a separator.
 */
#include "PageAddress.h"

#include <windows.h>

#include "LoaderConstants.h"
#include "RegistryText.h"
#include "Win32Base/TextConvert.h"

std::wstring GetBagFileParam(const std::wstring& gameId)
{
    std::wstring value;
    if (!ReadRegistryText(HKEY_CURRENT_USER, UninstallEntryKeyPath(gameId), L"FileParam", value))
        return std::wstring();
    return value;
}

std::wstring PercentEncode(const std::wstring& value)
{
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    const std::string bytes = win32::ToUtf8(value);
    std::wstring out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        // Where char is signed, bytes from 0x80 up would be negative, and the shift below would
        // index before the table.
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
            b == '.' || b == '_' || b == '~') {
            out += static_cast<wchar_t>(b);
        } else {
            out += L'%';
            // High half first: "é" is the bytes C3 A9 in UTF-8 and becomes "%C3%A9".
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        }
    }
    return out;
}

std::wstring ComposePageAddress(const std::wstring& baseAddress, const std::wstring& fileParam,
                                const LaunchParams& params)
{
    std::wstring address = baseAddress;
    // Written even when the file parameter is empty, so the members that follow can begin with
    // "&".
    address += address.find(L'?') == std::wstring::npos ? L"?fileparam=" : L"&fileparam=";
    address += PercentEncode(fileParam);
    auto member = [&address](const wchar_t* name, const std::wstring& value) {
        if (value.empty())
            return;
        address += L'&';
        address += name;
        address += L'=';
        address += PercentEncode(value);
    };
    member(L"token", params.token);
    member(L"source", params.source);
    member(L"ldext", params.ldExt);
    member(L"tokenLogin", params.tokenLogin);
    return address;
}
