#include <gtest/gtest.h>

#include "SecretMask.h"

TEST(SecretMask, HidesEveryTokenValueAndKeepsTheRest)
{
    const struct {
        const wchar_t* text;
        const wchar_t* masked;
    } cases[] = {
        {L"--token=abc123", L"--token=******"},
        {L"x--token=abc def", L"x--token=******"},
        {L"--source=LD --token=abc", L"--source=LD --token=******"},
        {L"--tokenLogin=1", L"--tokenLogin=1"},
        {L"--token=", L"--token="},
        {L"C:\\Games\\tolk_main.exe", L"C:\\Games\\tolk_main.exe"},
        {L"{\"source\":\"LD\",\"token\":\"abc\",\"winid\":\"12\"}\n",
         L"{\"source\":\"LD\",\"token\":\"******\",\"winid\":\"12\"}\n"},
        {L"{ \"token\" : 12345, \"a\":1}", L"{ \"token\" : ******, \"a\":1}"},
        {L"{\"token\":\"\"}", L"{\"token\":\"\"}"},
        {L"{\"to\\u006ben\":\"s\"}", L"{\"to\\u006ben\":\"******\"}"},
        {L"{\"token\":\"t\\\"q\",\"ldext\":\"e\"}", L"{\"token\":\"******\",\"ldext\":\"e\"}"},
        {L"{\"token\":{\"v\":\"s\"},\"x\":1}", L"{\"token\":******,\"x\":1}"},
        {L"{\"token\":[\"a\",\"b\"]}", L"{\"token\":******}"},
        {L"{\"a\":\"token\",\"b\":\"x\"}", L"{\"a\":\"token\",\"b\":\"x\"}"},
        {L"{\"source\":\"LD --token=abc\",\"winid\":\"1\"}",
         L"{\"source\":\"LD --token=******\",\"winid\":\"1\"}"},
        {L"{\"funcation_name\":\"open_game\",\"token\":\"abc\"", L"{\"funcation_name\":\"open_game\",\"token\":\"******\""},
        {L"{\"token\":\"abc", L"{\"token\":\"******"},
        {L"{type:1}", L"{type:1}"},
        {L"null\n", L"null\n"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskToken(c.text), c.masked) << c.text;
}
