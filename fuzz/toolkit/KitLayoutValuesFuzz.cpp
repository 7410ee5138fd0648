// The value syntax of layout attributes: number lists, rectangles, sizes, colours, image
// descriptions, alignment words. Values written in the syntax must read back as written, numbers
// of any length too (held at the ends of the long range, as the C library holds them).
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "WindowKit/LayoutValues.h"
#include "FuzzHarness.h"
#include "Win32Base/TextConvert.h"

namespace {

// A decimal number as a layout may write it: small, at and beyond the ends of the long range,
// long runs of digits, leading zeros.
std::wstring RandomNumber(fuzz::Rng& rng) {
  switch (rng.Below(7)) {
    case 0: return std::to_wstring(rng.Below(1000));
    case 1: return L"-" + std::to_wstring(rng.Below(1000));
    case 2: return std::to_wstring(rng.Chance(50) ? LONG_MAX : LONG_MIN);
    case 3: return rng.Chance(50) ? L"2147483648" : L"-2147483649";
    case 4: {
      std::wstring digits = rng.Chance(30) ? std::wstring(1 + rng.Below(12), L'0') : std::wstring();
      for (size_t n = 1 + rng.Below(25); n > 0; --n) digits += static_cast<wchar_t>(L'0' + rng.Below(10));
      return (rng.Chance(30) ? L"-" : L"") + digits;
    }
    default: return std::to_wstring(static_cast<int32_t>(rng.Next()));
  }
}

// The input: a kind byte, then the value text in UTF-16LE.
fuzz::Bytes Generate(fuzz::Rng& rng) {
  std::wstring text;
  const uint8_t kind = static_cast<uint8_t>(rng.Below(5));
  wchar_t piece[64];
  switch (kind) {
    case 0: {
      const size_t n = rng.Below(6);
      for (size_t i = 0; i < n; ++i) {
        text += (i ? (rng.Chance(80) ? L"," : L" , ") : L"") + RandomNumber(rng);
      }
      break;
    }
    case 1:
      std::swprintf(piece, 64, rng.Chance(50) ? L"#%08lX" : L"0x%08lx", static_cast<unsigned long>(rng.Next() & 0xFFFFFFFF));
      text = piece;
      break;
    case 2:
      std::swprintf(piece, 64, L"#%06lX", static_cast<unsigned long>(rng.Next() & 0xFFFFFF));
      text = piece;
      break;
    case 3:
      text = L"file='a.png' source='1,2,3,4' dest='0,0,10,10' corner='3,3,3,3' fade='" +
             std::to_wstring(rng.Below(400)) + L"'";
      break;
    default:
      text = rng.Chance(50) ? L"left vcenter" : L"center bottom right top";
      break;
  }
  fuzz::Bytes bytes = {kind};
  const fuzz::Bytes wide = fuzz::BytesFromWide(text);
  bytes.push_back(0);
  bytes.insert(bytes.end(), wide.begin(), wide.end());
  return bytes;
}

// The number a run of decimal digits names, held at LONG_MIN or LONG_MAX beyond them, as the C
// library's conversion holds it; worked out digit by digit, whatever their count.
long Saturated(bool negative, const std::wstring& digits) {
  const long long beyond = static_cast<long long>(LONG_MAX) + 1;
  long long value = 0;
  for (const wchar_t d : digits) value = std::min(value * 10 + (d - L'0'), beyond);
  if (negative) return value >= beyond ? LONG_MIN : static_cast<long>(-value);
  return value >= beyond ? LONG_MAX : static_cast<long>(value);
}

// The numbers of a well-formed list: decimal numbers of any length, separated by commas (blanks
// allowed around them). Nothing for anything else.
bool WellFormedList(const std::wstring& text, std::vector<long>& numbers) {
  size_t i = 0;
  while (true) {
    while (i < text.size() && text[i] == L' ') ++i;
    const bool negative = i < text.size() && text[i] == L'-';
    if (negative) ++i;
    const size_t digits = i;
    while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') ++i;
    if (i == digits) return false;
    numbers.push_back(Saturated(negative, text.substr(digits, i - digits)));
    while (i < text.size() && text[i] == L' ') ++i;
    if (i == text.size()) return true;
    if (text[i] != L',') return false;
    ++i;
  }
}

void Run(const fuzz::Bytes& input) {
  if (input.size() < 2) return;
  const std::wstring text = fuzz::WideFromBytes(fuzz::Bytes(input.begin() + 2, input.end()));
  const std::vector<long> list = WindowKit::ParseNumberList(text);
  const RECT rect = WindowKit::ParseRect(text);
  const SIZE size = WindowKit::ParseSize(text);
  WindowKit::ParseBool(text);
  const auto colour = WindowKit::ParseColor(text);
  const auto image = WindowKit::ParseImageDescription(text);
  WindowKit::ApplyAlign(0, text);
  const std::string utf8 = win32::ToUtf8(text);
  win32::FromUtf8(utf8);
  win32::FromUtf8(fuzz::TextFromBytes(input));

  std::vector<long> want;
  if (WellFormedList(text, want)) {
    FUZZ_EXPECT(list == want, "number list: " + fuzz::Shown(text) + " read as " +
                                  std::to_string(list.size()) + " numbers");
    // Rectangles and sizes hold their numbers within the layout's range.
    want.resize(4, 0);
    for (long& v : want) v = std::max(-WindowKit::kMaxLayoutNumber, std::min(v, WindowKit::kMaxLayoutNumber));
    FUZZ_EXPECT(rect.left == want[0] && rect.top == want[1] && rect.right == want[2] && rect.bottom == want[3],
                "rectangle: " + fuzz::Shown(text));
    FUZZ_EXPECT(size.cx == want[0] && size.cy == want[1], "size: " + fuzz::Shown(text));
  }
  unsigned long hex = 0;
  wchar_t rest = 0;
  if (text.size() == 9 && std::swscanf(text.c_str(), L"#%8lx%lc", &hex, &rest) == 1 &&
      text.find_first_not_of(L"0123456789abcdefABCDEF", 1) == std::wstring::npos) {
    FUZZ_EXPECT(colour && *colour == hex, "colour: " + fuzz::Shown(text));
  }
  if (text.size() == 7 && text[0] == L'#' &&
      text.find_first_not_of(L"0123456789abcdefABCDEF", 1) == std::wstring::npos) {
    FUZZ_EXPECT(colour && *colour == (std::wcstoul(text.c_str() + 1, nullptr, 16) | 0xFF000000ul),
                "colour: " + fuzz::Shown(text) + " is not opaque");
  }
  auto once = [&text](const wchar_t* key) {
    const size_t at = text.find(key);
    return at != std::wstring::npos && text.find(key, at + 1) == std::wstring::npos;
  };
  // Later keys override earlier ones: only a description that names each once is compared.
  if (text.find(L"file='a.png' source='1,2,3,4'") == 0 && once(L"file=") && once(L"source=")) {
    FUZZ_EXPECT(image.file == L"a.png" && image.source && image.source->right == 3,
                "image description: " + fuzz::Shown(text));
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  fuzz::Target target;
  target.name = "kit_layout_values";
  target.generate = Generate;
  target.run = Run;
  target.maxSize = 1024;
  target.unit = 2;
  return fuzz::Main(argc, argv, target);
}
