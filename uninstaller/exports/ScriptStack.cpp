#include "ScriptStack.h"

#include <cstdio>
#include <cwchar>

namespace nsis {

std::wstring ScriptStack::PopText(size_t bufferUnits) const {
  if (!host_.stackTop || !*host_.stackTop) return std::wstring();
  StackItem* top = *host_.stackTop;
  const size_t room = bufferUnits > 0 ? bufferUnits - 1 : 0;
  // The item has room for the host's string size and no more; a host may fill it to the end
  // without a terminator, so the read stops there too.
  const size_t held = host_.stringSize > 0 ? static_cast<size_t>(host_.stringSize) : 1;
  std::wstring text(top->text, wcsnlen(top->text, room < held ? room : held));
  *host_.stackTop = top->next;
  GlobalFree(top);
  return text;
}

int32_t ScriptStack::PopNumber() const { return ParseNumber(PopText(kTextUnits)); }

void ScriptStack::PushText(const std::wstring& text) const {
  if (!host_.stackTop) return;
  const size_t units = host_.stringSize > 0 ? static_cast<size_t>(host_.stringSize) : 1;
  auto* item = static_cast<StackItem*>(
      GlobalAlloc(GPTR, offsetof(StackItem, text) + units * sizeof(wchar_t)));
  if (!item) return;
  // A cut text would be another text: a cut path names another folder. The script gets the
  // empty text, and the debugger hears why.
  if (text.size() > units - 1) {
    const std::wstring note = L"uninstaller: a result of " + std::to_wstring(text.size()) +
                              L" characters doesn't fit the host's strings of " +
                              std::to_wstring(units) + L"; the empty text was pushed instead\n";
    OutputDebugStringW(note.c_str());
  } else {
    wmemcpy(item->text, text.data(), text.size());
  }
  item->next = *host_.stackTop;
  *host_.stackTop = item;
}

void ScriptStack::PushNumber(int32_t value) const {
  wchar_t buffer[kTextUnits];
  swprintf(buffer, kTextUnits, L"%ld", static_cast<long>(value));
  PushText(buffer);
}

int32_t ParseNumber(const std::wstring& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
  uint32_t value = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    value = value * 10u + static_cast<uint32_t>(text[i] - L'0');
  }
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

int32_t WrappingSum(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

std::wstring SpaceText(int32_t mebibytes) {
  wchar_t buffer[64];
  if (mebibytes <= 1023) {
    swprintf(buffer, 64, L"%d MB", static_cast<int>(mebibytes));
  } else {
    swprintf(buffer, 64, L"%.1f GB", mebibytes / 1024.0);
  }
  return buffer;
}

std::wstring WithSubdirectory(const std::wstring& chosen, const std::wstring& name) {
  if (name.empty() || chosen.find(name) != std::wstring::npos) return chosen;
  if (chosen.size() == 3) return chosen + name;
  return chosen + L"\\" + name;
}

}  // namespace nsis
