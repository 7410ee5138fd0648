// The installer script host's string stack as the exports see it, with this test as the host.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ScriptHost.h"
#include "ScriptStack.h"

using nsis::ScriptStack;
using script_test::Host;

namespace {

// An item holds at most the host's string size: one filled to it without a terminator ends
// there, even when the pop's buffer is larger.
TEST(ScriptStack, PopsCutTextsToTheirBufferAndTheItemAndGiveEmptyPastTheEnd) {
  // A pop keeps at most one unit less than its buffer, the last being the terminator's: 400 units
  // popped as a control name leave 259. Without a terminator the host's string size is a second
  // limit, and the smaller one wins: 16 units in a 16-unit host come off whole though the buffer
  // would take 511, while 1024 units still stop at 259.
  const struct {
    size_t units;
    int stringSize;
    size_t length;
    bool terminated;
    size_t kept;
  } cases[] = {{nsis::kControlNameUnits, 1024, 259, true, 259}, {nsis::kControlNameUnits, 1024, 400, true, 259},
               {nsis::kTextUnits, 1024, 511, true, 511},        {nsis::kTextUnits, 1024, 2000, true, 511},
               {nsis::kTraceUnits, 1024, 1500, true, 1023},     {nsis::kTraceUnits, 1024, 0, true, 0},
               {nsis::kTextUnits, 16, 16, false, 16},           {nsis::kTraceUnits, 5, 5, false, 5},
               {nsis::kControlNameUnits, 1024, 1024, false, 259}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.units << " " << c.stringSize << " " << c.length << " "
                                    << c.terminated);
    Host host(c.stringSize);
    // Lies under the long text, so that the second pop shows a cut text's item is taken off whole,
    // with no remainder left for the next pop.
    host.Push(L"below");
    if (c.terminated) {
      host.Push(std::wstring(c.length, L'x'));
    } else {
      // The host fills the units past the end with question marks, so a pop that read beyond the
      // string size would fail the comparison.
      host.PushUnterminated(std::wstring(c.length, L'x'));
    }
    ScriptStack stack(host.args);
    EXPECT_EQ(stack.PopText(c.units), std::wstring(c.kept, L'x'));
    EXPECT_EQ(stack.PopText(c.units), L"below");
    EXPECT_EQ(stack.PopText(c.units), L"");
    EXPECT_EQ(stack.PopNumber(), 0);
  }
}

TEST(ScriptStack, NumbersReadTheLeadingDigits) {
  // An optional sign and then digits count, up to the first other character; a leading space
  // already ends the number, giving 0. Values past 32 bits wrap: 4294967297 is 2^32 + 1 and reads
  // as 1.
  const struct {
    const wchar_t* text;
    int32_t value;
  } cases[] = {{L"12abc", 12},         {L"", 0},      {L"-7", -7},       {L"+5", 5},
               {L"abc", 0},            {L"-", 0},     {L" 3", 0},        {L"0042", 42},
               {L"2147483647", INT32_MAX}, {L"-2147483648", INT32_MIN}, {L"4294967297", 1}};
  for (const auto& c : cases) {
    Host host;
    host.Push(c.text);
    EXPECT_EQ(ScriptStack(host.args).PopNumber(), c.value) << testing::PrintToString(std::wstring(c.text));
  }
}

// A text longer than the host's strings is pushed as the empty text, never cut: a cut path
// names another folder. One that just fits goes whole.
TEST(ScriptStack, PushesFitTheHostsStringSizeAndComeOffInReverse) {
  // The size counts the terminator, so 15 characters are the longest text that fits; the path
  // pushed second has 18.
  Host host(16);
  ScriptStack stack(host.args);
  stack.PushText(L"first");
  stack.PushText(L"C:\\Games\\Tolk2 Old");
  stack.PushText(L"fifteen chars!!");
  stack.PushNumber(-42);
  stack.PushNumber(INT32_MIN);
  // The path that didn't fit still takes its place as an empty item, so the number of pops a
  // script makes stays right.
  EXPECT_EQ(host.Drain(), (std::vector<std::wstring>{L"-2147483648", L"-42", L"fifteen chars!!", L"",
                                                     L"first"}));
}

TEST(ScriptStack, WithoutTheHostsStackPushesAreDroppedAndPopsEmpty) {
  nsis::HostArguments none;
  ScriptStack stack(none);
  stack.PushText(L"lost");
  stack.PushNumber(7);
  EXPECT_EQ(stack.PopText(), L"");
  EXPECT_EQ(stack.PopNumber(), 0);
}

TEST(WrappingSum, AddsLikeASigned32BitSum) {
  // The sums are written out because overflow in a plain signed addition is undefined in C++.
  // INT32_MIN twice is -2^32, which wraps to 0.
  const struct {
    int32_t a, b, sum;
  } cases[] = {{2, 40, 42}, {-7, 7, 0}, {INT32_MAX, 1, INT32_MIN}, {INT32_MIN, -1, INT32_MAX},
               {INT32_MIN, INT32_MIN, 0}};
  for (const auto& c : cases) EXPECT_EQ(nsis::WrappingSum(c.a, c.b), c.sum) << c.a << "+" << c.b;
}

TEST(SpaceText, MegabytesUpTo1023ThenGigabytesWithOneDecimal) {
  // The decimal is rounded, not cut: 5000 / 1024 is 4.88 and shows as 4.9. A negative size stays
  // in megabytes.
  const struct {
    int32_t mib;
    const wchar_t* text;
  } cases[] = {{0, L"0 MB"},        {1023, L"1023 MB"}, {1024, L"1.0 GB"},
               {5000, L"4.9 GB"},   {1536, L"1.5 GB"},  {-1, L"-1 MB"}};
  for (const auto& c : cases) EXPECT_EQ(nsis::SpaceText(c.mib), c.text) << c.mib;
}

TEST(WithSubdirectory, AddsTheNameUnlessThePathHasIt) {
  // The name counts as present even when it isn't the last folder, and its case matters:
  // "D:\\game" still gets "Game". A drive root's own backslash isn't doubled, and an empty name
  // leaves the path as it was.
  const struct {
    const wchar_t* chosen;
    const wchar_t* name;
    const wchar_t* result;
  } cases[] = {{L"D:\\", L"Game", L"D:\\Game"},
               {L"D:\\Apps", L"Game", L"D:\\Apps\\Game"},
               {L"D:\\Game\\old", L"Game", L"D:\\Game\\old"},
               {L"D:\\game", L"Game", L"D:\\game\\Game"},
               {L"D:\\Apps", L"", L"D:\\Apps"},
               {L"\\\\server\\share", L"Game", L"\\\\server\\share\\Game"}};
  for (const auto& c : cases) {
    EXPECT_EQ(nsis::WithSubdirectory(c.chosen, c.name), c.result)
        << testing::PrintToString(std::wstring(c.chosen));
  }
}

}  // namespace
