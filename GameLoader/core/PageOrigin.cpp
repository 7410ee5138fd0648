/*
 * Reduces an address to scheme and authority in one normal form, so that IsGamePageDocument can
 * compare two documents as plain strings, whatever their letter case, path or query.
 */
#include "PageOrigin.h"

#include <cwctype>

namespace {

bool IsSchemeCharacter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'+' ||
           c == L'-' || c == L'.';
}

std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

}  // namespace

std::wstring AddressOrigin(const std::wstring& address)
{
    const size_t separator = address.find(L"://");
    if (separator == std::wstring::npos || separator == 0)
        return std::wstring();
    for (size_t i = 0; i < separator; ++i) {
        if (!IsSchemeCharacter(address[i]))
            return std::wstring();
    }
    const size_t start = separator + 3;
    // Browsers end the authority at a backslash too.
    const size_t end = address.find_first_of(L"/?#\\", start);
    std::wstring authority = Lower(address.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
    if (authority.empty() || authority.find(L'@') != std::wstring::npos)
        return std::wstring();
    const std::wstring scheme = Lower(address.substr(0, separator));
    // With https, "Games.example.com:443" ends as "games.example.com"; an http address keeps its
    // ":80". The length test keeps a bare ":443" from shrinking to an empty authority.
    if (scheme == L"https" && authority.size() > 4 && authority.compare(authority.size() - 4, 4, L":443") == 0)
        authority.resize(authority.size() - 4);
    return scheme + L"://" + authority;
}

bool IsGamePageDocument(const std::wstring& documentAddress, const std::wstring& pageAddress)
{
    const std::wstring origin = AddressOrigin(documentAddress);
    // The prefix test also turns away an empty origin, so two addresses that both fail to parse do
    // not count as equal.
    return origin.compare(0, 8, L"https://") == 0 && origin == AddressOrigin(pageAddress);
}
