/*
 * Checks that MaskToken hides token values in option texts, in JSON and in broken JSON while the
 * rest stays readable. A table fixes the exact output for chosen texts. After it OddJson generates
 * 3000 seeded documents, ReadJsonText has to accept each, and those in which CarriesToken finds a
 * token member must come out of MaskToken without the marker word SECRET. Generator and reader
 * have to agree on what valid JSON is, because a refused document ends the test.
 */
#include <gtest/gtest.h>

#include <random>

#include <json/json.h>

#include "JsonText.h"
#include "SecretMask.h"
#include "Win32Base/TextConvert.h"

TEST(SecretMask, HidesEveryTokenValueAndKeepsTheRest)
{
    const struct {
        // An option's value runs to the end of its text, blanks included: "x--token=abc def" keeps
        // nothing after the equals sign. Inside JSON it ends with the string that holds it, so the
        // "winid" member after it survives. Names have to match in full, which leaves
        // "--tokenLogin=1" alone.
        const wchar_t* text;
        // The mask is six asterisks whatever the length or type of the value, so it tells neither.
        // Rewritten JSON has its members sorted by name and loses its final line feed: { "token" :
        // 12345, "a":1} becomes {"a":1,"token":"******"}. Of a repeated name one member is left.
        const wchar_t* masked;
    } cases[] = {
        // Options and texts that are not JSON keep their form.
        {L"--token=abc123", L"--token=******"},
        {L"x--token=abc def", L"x--token=******"},
        {L"--source=LD --token=abc", L"--source=LD --token=******"},
        {L"--tokenLogin=1", L"--tokenLogin=1"},
        {L"--token=", L"--token="},
        {L"C:\\Games\\tolk_main.exe", L"C:\\Games\\tolk_main.exe"},
        {L"{\"token\":\"\"}", L"{\"token\":\"\"}"},
        {L"{\"a\":\"token\",\"b\":\"x\"}", L"{\"a\":\"token\",\"b\":\"x\"}"},
        {L"{\"source\":\"LD --token=abc\",\"winid\":\"1\"}", L"{\"source\":\"LD --token=******\",\"winid\":\"1\"}"},
        {L"{\"funcation_name\":\"open_game\",\"token\":\"abc\"", L"{\"funcation_name\":\"open_game\",\"token\":\"******\""},
        {L"{\"token\":\"abc", L"{\"token\":\"******"},
        {L"{/*\"*/\"token\":\"abc\"", L"{/*\"*/\"token\":\"******\""},
        {L"{\"token\"/**/:\"abc\"", L"{\"token\"/**/:\"******\""},
        {L"{type:1}", L"{type:1}"},
        // A token inside a text inside the text: the client's extension data as JSON.
        {L"{type:1,\"ldext\":\"{\\\"token\\\":\\\"abc\\\"}\"}", L"{type:1,\"ldext\":\"{\\\"token\\\":\\\"******\\\"}\"}"},
        {L"{\"ldext\":\"{\\\"token\\\":\\\"abc\\\"}\",\"source\":\"LD\"}\n",
         L"{\"ldext\":\"{\\\"token\\\":\\\"******\\\"}\",\"source\":\"LD\"}"},
        {L"[\"--token=abc\",\"x\"]", L"[\"--token=******\",\"x\"]"},
        {L"null\n", L"null\n"},
        {L"", L""},
        // JSON that carries a token comes back in the writer's compact form.
        {L"{\"source\":\"LD\",\"token\":\"abc\",\"winid\":\"12\"}\n", L"{\"source\":\"LD\",\"token\":\"******\",\"winid\":\"12\"}"},
        {L"{ \"token\" : 12345, \"a\":1}", L"{\"a\":1,\"token\":\"******\"}"},
        {L"{\"to\\u006ben\":\"s\"}", L"{\"token\":\"******\"}"},
        {L"{\"token\":\"t\\\"q\",\"ldext\":\"e\"}", L"{\"ldext\":\"e\",\"token\":\"******\"}"},
        {L"{\"token\":{\"v\":\"s\"},\"x\":1}", L"{\"token\":\"******\",\"x\":1}"},
        {L"{\"token\":[\"a\",\"b\"]}", L"{\"token\":\"******\"}"},
        // The reader takes no comment between a name and its colon: the scanner masks it.
        {L"{\"token\"/**/:\"S\"}", L"{\"token\"/**/:\"******\"}"},
        {L"{/*\"*/\"token\":\"S\"}", L"{\"token\":\"******\"}"},
        {L"// \"\n{\"token\":\"S\"}", L"{\"token\":\"******\"}"},
        {L"{\"a\":{\"token\":\"S\"},\"b\":[{\"token\":7}]}", L"{\"a\":{\"token\":\"******\"},\"b\":[{\"token\":\"******\"}]}"},
        {L"{\"token\":\"A\",\"token\":\"B\"}", L"{\"token\":\"******\"}"},
        {L"{\"token\":\"S\",\"source\":\"LD --token=X\"}", L"{\"source\":\"LD --token=******\",\"token\":\"******\"}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskToken(c.text), c.masked) << c.text;
}

namespace {

// Writes odd but valid JSON for the library's reader: comments and blanks between the pieces,
// escaped names and values, nesting, repeated members. Every token value holds "SECRET".
class OddJson {
public:
    // Within one build a seed gives the same document each time. Between compilers it may differ,
    // since the order in which the operands of + draw their random numbers is not fixed.
    explicit OddJson(unsigned seed) : m_random(seed) {}

    std::string Text()
    {
        std::string text = Gap() + Object(0) + Gap();
        return text;
    }

private:
    // Gives 0 to n - 1, so n must be at least 1. Callers pass the length of their table as a plain
    // number, which has to change together with the table.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    // Several gaps hold quotes, a brace or a whole token member inside a comment, to mislead a
    // scanner that does not follow comments. The line comment carries its own line feed; without
    // it the next piece of JSON would be swallowed.
    std::string Gap()
    {
        static const char* gaps[] = {"", " ", "\n", "/**/", "/* \"token\":\"x\" */", "// \"}\n", "\t/*\"*/ "};
        return gaps[Pick(7)];
    }

    std::string Name()
    {
        static const char* names[] = {"\"token\"", "\"tok\\u0065n\"", "\"\\u0074oken\"", "\"a\"", "\"to\"", "\"tokens\""};
        return names[Pick(6)];
    }

    std::string Secret()
    {
        static const char* secrets[] = {"\"SECRET\"", "\"SEC\\u0052ET\"", "\"x\\\"SECRET\\\\\"", "\"SECRET/**/\""};
        return secrets[Pick(4)];
    }

    // A token value is a string in two of four draws, else an array or an object around the
    // secret, so masking has to take the whole value and not just a string.
    std::string Value(int depth, bool isToken)
    {
        if (isToken) {
            switch (Pick(4)) {
            case 0: return "[" + Gap() + Secret() + Gap() + "]";
            case 1: return "{" + Gap() + "\"v\":" + Gap() + Secret() + "}";
            default: return Secret();
            }
        }
        // From depth 3 on only the three plain values can be drawn, which ends the recursion:
        // objects nest at most four deep, at depths 0 to 3.
        switch (Pick(depth < 3 ? 5 : 3)) {
        case 0: return "\"plain\"";
        case 1: return "12";
        case 2: return "null";
        case 3: return Object(depth + 1);
        default: return "[" + Gap() + Object(depth + 1) + Gap() + "," + Gap() + "true" + "]";
        }
    }

    std::string Object(int depth)
    {
        std::string text = "{";
        const int members = 1 + Pick(4);
        for (int i = 0; i < members; ++i) {
            if (i > 0)
                text += Gap() + "," + Gap();
            const std::string name = Name();
            // Decided by exclusion: a harmless name added to Name() must be added here too, or it
            // would be given a secret that nothing has to mask.
            const bool isToken = name != "\"a\"" && name != "\"to\"" && name != "\"tokens\"";
            // The reader takes comments anywhere between values and members but between a
            // member's name and its colon.
            text += Gap() + name + ":" + Gap() + Value(depth, isToken);
        }
        return text + Gap() + "}";
    }

    std::mt19937 m_random;
};

// Works on the parsed tree, so a name written with escapes counts as token while one inside a
// comment does not. It looks through objects and arrays at any depth and stops at the first hit.
bool CarriesToken(const Json::Value& value)
{
    if (value.isObject()) {
        for (const std::string& name : value.getMemberNames()) {
            if (name == "token" || CarriesToken(value[name]))
                return true;
        }
    } else if (value.isArray()) {
        for (const Json::Value& element : value) {
            if (CarriesToken(element))
                return true;
        }
    }
    return false;
}

}  // namespace

TEST(SecretMask, NoTextTheReaderAcceptsLogsATokenValue)
{
    int withToken = 0;
    for (unsigned seed = 1; seed <= 3000; ++seed) {
        const std::string text = OddJson(seed).Text();
        bool carries = false;
        // The callback runs on the parsed root and hands the answer out through carries.
        ASSERT_TRUE(ReadJsonText(text, [&carries](const Json::Value& root) { carries = CarriesToken(root); }))
            << "the generator wrote text the reader refuses: " << text;
        if (!carries)
            continue;
        ++withToken;
        // The generated text is pure ASCII, with escapes spelled out, so widening it changes no
        // character.
        const std::wstring masked = MaskToken(win32::FromAnsi(text));
        EXPECT_EQ(masked.find(L"SECRET"), std::wstring::npos) << text;
    }
    // Guards against an empty success: if no document carried a token, the check in the loop would
    // never have run.
    EXPECT_GT(withToken, 0);
}
