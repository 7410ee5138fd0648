// The window-less side of the page bridge: commands, the pending open-game requests, the pop-up
// addresses that may reach the shell, and the one way JSON texts are read.
#include <gtest/gtest.h>

#include "JsonText.h"
#include "OpenGameRequests.h"
#include "PageCommand.h"
#include "PageOrigin.h"
#include "PopupAddress.h"
#include "Win32Base/TextConvert.h"

// The member name has to be spelled exactly as "funcation_name"; "function_name" gives None.
// Command names are compared with case, and a leading comment in the JSON is accepted. A number as
// value, an array, a bare scalar, broken text and empty text all end in None, so a caller needs no
// separate error path.
TEST(PageCommand, IsNamedByTheStringMemberFuncationName)
{
    const struct {
        const char* text;
        PageCommand command;
    } cases[] = {
        {R"({"funcation_name":"min_wnd"})", PageCommand::Minimize},
        {R"({"funcation_name":"close_wnd"})", PageCommand::Close},
        {R"({"funcation_name":"open_game","token":"T"})", PageCommand::OpenGame},
        {R"({"funcation_name":"wnd_mousemove"})", PageCommand::Drag},
        {R"(/* page */ {"funcation_name" : "min_wnd"})", PageCommand::Minimize},
        {R"({"function_name":"min_wnd"})", PageCommand::None},
        {R"({"funcation_name":"Min_Wnd"})", PageCommand::None},
        {R"({"funcation_name":1})", PageCommand::None},
        {R"(["min_wnd"])", PageCommand::None},
        {"42", PageCommand::None},
        {R"("min_wnd")", PageCommand::None},
        {"not json", PageCommand::None},
        {"", PageCommand::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadPageCommand(c.text), c.command) << c.text;
}

// Keys are never 0 here and differ from each other, and Take removes what it returns. A key that
// is 0, unknown or already used gives an empty optional, so a repeated message cannot open the
// same request twice.
TEST(OpenGameRequests, AreTakenOnceByTheirKey)
{
    OpenGameRequests requests;
    const WPARAM first = requests.Add("one");
    const WPARAM second = requests.Add("two");
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);
    EXPECT_FALSE(requests.Take(0).has_value());
    EXPECT_FALSE(requests.Take(second + 100).has_value());
    // Taken out of order on purpose, to show that the key decides and not the age. The "-" stands
    // for a missing entry and makes the comparison fail without an exception.
    EXPECT_EQ(requests.Take(second).value_or("-"), "two");
    EXPECT_FALSE(requests.Take(second).has_value());
    EXPECT_EQ(requests.Take(first).value_or("-"), "one");
    EXPECT_EQ(requests.size(), 0u);
}

// The scheme is matched without regard to case and must be http or https, followed by "//" and a
// host. Local paths, network shares, other schemes and bare program names are refused, as are
// addresses with a blank or a line feed.
TEST(PopupAddress, OnlyWebAddressesReachTheShell)
{
    const struct {
        const wchar_t* address;
        bool web;
    } cases[] = {
        {L"http://games.example.com/news", true},
        {L"https://games.example.com/a?b=c#d", true},
        {L"HTTPS://Games.Example.com/", true},
        {L"file:///C:/Windows/System32/calc.exe", false},
        {L"javascript:alert(1)", false},
        {L"C:\\Windows\\System32\\cmd.exe", false},
        {L"\\\\server\\share\\run.exe", false},
        {L"calc.exe", false},
        {L"mailto:someone@example.com", false},
        {L"http:/\\evil", false},
        {L"https://", false},
        {L"http://host/a b", false},
        {L"http://host/\n", false},
        {L"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWebAddress(c.address), c.web) << c.address;
}

TEST(JsonText, ReadsWhatParsesAndStopsAtTheLibrarysErrors)
{
    // Collects what the reader got to see, so a reading that stopped early can be told from one
    // that ran through. It has to be cleared between the calls.
    std::vector<std::string> seen;
    auto read = [&seen](const Json::Value& root) {
        if (auto a = StringMember(root, "a"))
            seen.push_back(*a);
        if (auto b = StringMember(root, "b"))
            seen.push_back(*b);
    };
    // The member "b" is a number, so StringMember returns nothing for it and just "1" is
    // collected.
    EXPECT_TRUE(ReadJsonText(R"({"a":"1","b":2} // trailing comment)", read));
    EXPECT_EQ(seen, std::vector<std::string>{"1"});
    seen.clear();
    EXPECT_TRUE(ReadJsonText(R"(["a"])", read));  // no object: the first lookup stops the reading
    EXPECT_TRUE(seen.empty());
    // On null the lookups find nothing, and the result is still true: it tells whether the text
    // parsed, not whether members were found.
    EXPECT_TRUE(ReadJsonText("null", read));
    EXPECT_TRUE(seen.empty());
    // An unquoted member name and an empty text both fail in parsing, so the reader has nothing to
    // work on.
    EXPECT_FALSE(ReadJsonText("{type:1}", read));
    EXPECT_FALSE(ReadJsonText("", read));
}

// Each row checks two functions: AddressOrigin reduces a document address to scheme, host and
// port, and IsGamePageDocument compares that with the page. Origins come out in lower case and
// without the default port 443. A host that merely begins with the page's host, or names it in the
// query, is another origin. An address with "@" after the host text yields no origin, and a
// backslash ends the host as a slash does.
TEST(PageOrigin, OnlyHttpsDocumentsOfThePagesHostMayCall)
{
    const std::wstring page = L"https://games.example.com/client/index/tolk";
    const struct {
        const wchar_t* document;
        const wchar_t* origin;
        bool allowed;
    } cases[] = {
        {L"https://games.example.com/client/index/tolk?fileparam=&token=T", L"https://games.example.com", true},
        {L"HTTPS://Games.Example.COM/other#x", L"https://games.example.com", true},
        {L"https://games.example.com:443/", L"https://games.example.com", true},
        {L"http://games.example.com/client/index/tolk", L"http://games.example.com", false},
        {L"https://games.example.com:8443/", L"https://games.example.com:8443", false},
        {L"https://games.example.com.evil.example/", L"https://games.example.com.evil.example", false},
        {L"https://evil.example/?https://games.example.com/", L"https://evil.example", false},
        {L"https://games.example.com@evil.example/", L"", false},
        {L"https://evil.example\\@games.example.com/", L"https://evil.example", false},
        {L"about:blank", L"", false},
        {L"javascript:alert(1)", L"", false},
        {L"file:///C:/page.html", L"", false},
        {L"", L"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AddressOrigin(c.document), c.origin) << win32::ToUtf8(c.document);
        EXPECT_EQ(IsGamePageDocument(c.document, page), c.allowed) << win32::ToUtf8(c.document);
    }
    // The page's own host may carry a port.
    EXPECT_TRUE(IsGamePageDocument(L"https://127.0.0.1:9/client/index/tolk", L"https://127.0.0.1:9/client/index/tolk"));
    // A missing port means 443, which differs from 9, so the same host is refused.
    EXPECT_FALSE(IsGamePageDocument(L"https://127.0.0.1/client/index/tolk", L"https://127.0.0.1:9/client/index/tolk"));
}

