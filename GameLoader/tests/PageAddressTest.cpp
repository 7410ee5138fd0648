/*
 * Checks how the address of the game page is put together from a base address, a file parameter
 * and the launch parameters. ComposePageAddress builds the text, and the tests either compare it
 * whole or take it apart again with QueryOf, which decodes it independently of the encoder. The
 * round trip shows that a value returns unchanged and cannot turn into a further member of the
 * query.
 */
#include <gtest/gtest.h>

#include <map>

#include "PageAddress.h"
#include "Win32Base/TextConvert.h"

namespace {

// Reads a query back the way a web page does: split at "&" and "=", then percent-decode UTF-8.
std::map<std::wstring, std::wstring> QueryOf(const std::wstring& address)
{
    std::map<std::wstring, std::wstring> members;
    const size_t question = address.find(L'?');
    if (question == std::wstring::npos)
        return members;
    std::wstring query = address.substr(question + 1);
    size_t start = 0;
    // The "<=" lets an empty last member be read too. After the last member start becomes size +
    // 1, which ends the loop.
    while (start <= query.size()) {
        size_t end = query.find(L'&', start);
        if (end == std::wstring::npos)
            end = query.size();
        const std::wstring member = query.substr(start, end - start);
        const size_t equals = member.find(L'=');
        std::string bytes;
        // Without "=" equals is npos, and npos + 1 wraps to 0, so the whole member serves as both
        // name and value.
        const std::wstring raw = member.substr(equals + 1);
        for (size_t i = 0; i < raw.size(); ++i) {
            // Two more characters must follow the percent sign: for "%20" at i = 0, 2 < 3 holds. A
            // cut-off escape is taken literally.
            if (raw[i] == L'%' && i + 2 < raw.size()) {
                bytes += static_cast<char>(std::wcstoul(raw.substr(i + 1, 2).c_str(), nullptr, 16));
                i += 2;
            } else {
                bytes += static_cast<char>(raw[i]);
            }
        }
        // The bytes are collected first and decoded together, because one character can span
        // several escapes: "%E9%9B%BE" is a single one. A repeated name overwrites the earlier
        // value.
        members[member.substr(0, equals)] = win32::FromUtf8(bytes);
        start = end + 1;
    }
    return members;
}

LaunchParams Params(const wchar_t* token, const wchar_t* source, const wchar_t* ldExt, const wchar_t* tokenLogin)
{
    LaunchParams params;
    params.token = token;
    params.source = source;
    params.ldExt = ldExt;
    params.tokenLogin = tokenLogin;
    params.winId = L"1234";  // never part of the address
    return params;
}

}  // namespace

TEST(PageAddress, BaseAddressIsTheGamePageOverHttps)
{
    const std::wstring base = PageBaseAddress();
    EXPECT_EQ(base.rfind(L"https://", 0), 0u) << base;
    ASSERT_GT(base.size(), 26u);
    EXPECT_EQ(base.substr(base.size() - 18), L"/client/index/tolk") << base;
    EXPECT_EQ(base.find(L'?'), std::wstring::npos);
}

// fileparam is written even when empty, while the other members are left out when they have no
// value.
TEST(PageAddress, MembersComeInTheirFixedOrder)
{
    const std::wstring base = L"https://h/client/index/tolk";
    const struct {
        const wchar_t* fileParam;
        LaunchParams params;
        const wchar_t* address;
    } cases[] = {
        {L"", Params(L"", L"", L"", L""), L"https://h/client/index/tolk?fileparam="},
        {L"fp", Params(L"T", L"LD", L"", L""), L"https://h/client/index/tolk?fileparam=fp&token=T&source=LD"},
        {L"fp", Params(L"T", L"LD", L"E", L"1"),
         L"https://h/client/index/tolk?fileparam=fp&token=T&source=LD&ldext=E&tokenLogin=1"},
        {L"", Params(L"", L"", L"E", L"1"), L"https://h/client/index/tolk?fileparam=&ldext=E&tokenLogin=1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComposePageAddress(base, c.fileParam, c.params), c.address);
    // A base that already has a query is continued with "&" instead of a second "?".
    EXPECT_EQ(ComposePageAddress(L"https://h/p?x=1", L"fp", Params(L"", L"LD", L"", L"")),
              L"https://h/p?x=1&fileparam=fp&source=LD");
}

TEST(PageAddress, ValuesCannotAddMembersOrChangeTheAddress)
{
    const std::wstring hostile[] = {
        L"a&source=evil", L"x#frag", L"100%", L"a+b", L"two words", L"\u96fe\u5cad\u884c\u52a8",
        L"k=v", L"/..\\?", L"tab\there", L"-._~AZaz09",
    };
    for (const std::wstring& value : hostile) {
        LaunchParams params = Params(value.c_str(), L"LD", value.c_str(), L"");
        const std::wstring address = ComposePageAddress(L"https://h/client/index/tolk", value, params);
        // None of these characters may appear raw: "#" would cut the query off, and "+" is read as
        // a blank by many form decoders.
        EXPECT_EQ(address.find_first_of(L"# +\t\\"), std::wstring::npos) << address;
        const auto query = QueryOf(address);
        // fileparam, token, source and ldext make four; the empty tokenLogin adds none. An
        // unescaped "&" would cut the value short and change the members.
        ASSERT_EQ(query.size(), 4u) << address;
        EXPECT_EQ(query.at(L"fileparam"), value);
        EXPECT_EQ(query.at(L"token"), value);
        EXPECT_EQ(query.at(L"source"), L"LD");
        EXPECT_EQ(query.at(L"ldext"), value);
    }
}

// Escapes are made from the UTF-8 bytes with capital hex digits, so U+96FE becomes three of them.
TEST(PageAddress, PercentEncodesAllButUnreservedCharacters)
{
    const struct {
        const wchar_t* value;
        const wchar_t* encoded;
    } cases[] = {
        {L"abcXYZ019-._~", L"abcXYZ019-._~"},
        {L"a b&c#d%e+f=g", L"a%20b%26c%23d%25e%2Bf%3Dg"},
        {L"\u96fe", L"%E9%9B%BE"},
        {L"/?:@", L"%2F%3F%3A%40"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PercentEncode(c.value), c.encoded) << c.value;
}
