// The installer script host's string stack: items of the host's string size, texts longer than a
// pop's buffer, items without a terminator inside the string size, numbers with signs and beyond
// 32 bits. A pop must give the item's text cut to what fits (never more than the item holds), a
// push must give back its text whole or, when it doesn't fit, the empty text, and numbers must
// read as the host's own arithmetic reads them.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "ScriptStack.h"
#include "FuzzHarness.h"

namespace {

// The input: bytes 0-1 the host's string size (UTF-16 units, little-endian), byte 2 which pop,
// then the item texts in UTF-16LE separated by U+0000; an item whose text reaches the string
// size has no terminator.
fuzz::Bytes Generate(fuzz::Rng& rng) {
  static const uint16_t kSizes[] = {1, 2, 16, 260, 511, 512, 513, 1024, 8192};
  const uint16_t size = kSizes[rng.Below(9)];
  fuzz::Bytes bytes = {uint8_t(size), uint8_t(size >> 8), uint8_t(rng.Below(4))};
  std::wstring items;
  for (size_t n = 1 + rng.Below(3); n > 0; --n) {
    static const wchar_t* const kNumbers[] = {L"42", L"-42", L"+7", L"2147483647", L"2147483648", L"-2147483649",
                                              L"99999999999", L"  5", L"-", L"", L"12abc"};
    std::wstring text = rng.Chance(50) ? kNumbers[rng.Below(11)] : std::wstring(rng.Below(1200), L'x');
    items += text;
    items += L'\0';
  }
  const fuzz::Bytes wide = fuzz::BytesFromWide(items);
  bytes.insert(bytes.end(), wide.begin(), wide.end());
  return bytes;
}

int32_t HostNumber(const std::wstring& text) {
  uint32_t value = 0;
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == L'-';
  if (!text.empty() && (text[0] == L'-' || text[0] == L'+')) ++i;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) value = value * 10u + uint32_t(text[i] - L'0');
  return int32_t(negative ? 0u - value : value);
}

void Run(const fuzz::Bytes& input) {
  if (input.size() < 3) return;
  const int stringSize = std::max(1, input[0] | input[1] << 8);
  const std::wstring all = fuzz::WideFromBytes(fuzz::Bytes(input.begin() + 3, input.end()));
  static const size_t kBuffers[] = {nsis::kControlNameUnits, nsis::kTraceUnits, nsis::kTextUnits, nsis::kTextUnits};
  const size_t buffer = kBuffers[input[2] % 4];
  // Items as the host allocates them: string size units each, zero-filled.
  std::vector<std::wstring> texts;
  for (size_t start = 0; start < all.size();) {
    const size_t end = std::min(all.find(L'\0', start), all.size());
    texts.push_back(all.substr(start, std::min(end - start, size_t(stringSize))));
    start = end + 1;
  }
  nsis::StackItem* top = nullptr;
  for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
    auto* item = static_cast<nsis::StackItem*>(
        GlobalAlloc(GPTR, offsetof(nsis::StackItem, text) + size_t(stringSize) * sizeof(wchar_t)));
    std::memcpy(item->text, it->data(), it->size() * sizeof(wchar_t));
    item->next = top;
    top = item;
  }
  nsis::HostArguments host;
  host.stringSize = stringSize;
  host.stackTop = &top;
  nsis::ScriptStack stack(host);
  for (const std::wstring& text : texts) {
    // What the item holds: its text up to a terminator within the string size.
    const std::wstring held = text.substr(0, std::min(text.size(), size_t(stringSize)));
    const std::wstring want = held.substr(0, std::min(held.size(), buffer - 1));
    if (input[2] % 4 == 3) {
      const int32_t got = stack.PopNumber();
      FUZZ_EXPECT(got == HostNumber(held.substr(0, std::min(held.size(), nsis::kTextUnits - 1))),
                  "number: " + fuzz::Shown(held) + " read as " + std::to_string(got));
    } else {
      const std::wstring got = stack.PopText(buffer);
      FUZZ_EXPECT(got == want, "pop: " + std::to_string(got.size()) + " units from an item of " +
                                   std::to_string(stringSize) + " holding " + std::to_string(held.size()));
    }
  }
  FUZZ_EXPECT(top == nullptr, "pop: items left on the stack");
  FUZZ_EXPECT(stack.PopText().empty(), "pop: text from an empty stack");
  // What is pushed comes back whole; a text that doesn't fit the host's string size comes back
  // as the empty text (a cut text would be another text).
  const std::wstring pushed = texts.empty() ? L"" : texts.front();
  stack.PushText(pushed);
  const std::wstring back = stack.PopText(nsis::kTraceUnits);
  const std::wstring whole = pushed.size() <= size_t(stringSize) - 1 ? pushed : L"";
  FUZZ_EXPECT(back == whole.substr(0, std::min(whole.size(), nsis::kTraceUnits - 1)),
              "push: " + std::to_string(back.size()) + " units back from " + std::to_string(pushed.size()));
  const int32_t number = HostNumber(pushed);
  stack.PushNumber(number);
  const int32_t read = stack.PopNumber();
  if (stringSize > 12) FUZZ_EXPECT(read == number, "number round trip: " + std::to_string(number) + " read as " + std::to_string(read));
  nsis::WrappingSum(number, read);
  nsis::SpaceText(number);
  nsis::WithSubdirectory(pushed, L"Game");
  while (top) stack.PopText();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  fuzz::Target target;
  target.name = "uninst_script_stack";
  target.generate = Generate;
  target.run = Run;
  target.maxSize = 8192;
  return fuzz::Main(argc, argv, target);
}
