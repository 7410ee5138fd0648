#pragma once
// This test as the installer script host: a string stack of items allocated as a host allocates
// them, and the host arguments that point at it.
#include <windows.h>

#include <string>
#include <vector>

#include "ScriptStack.h"

namespace script_test {

// A host's stack of items allocated as the host allocates them.
class Host {
 public:
  explicit Host(int stringSize = 1024) {
    args.stringSize = stringSize;
    args.stackTop = &top_;
  }
  ~Host() {
    while (top_) {
      nsis::StackItem* next = top_->next;
      GlobalFree(top_);
      top_ = next;
    }
  }
  void Push(const std::wstring& text) {
    auto* item = static_cast<nsis::StackItem*>(
        GlobalAlloc(GPTR, sizeof(nsis::StackItem) + (text.size() + 1) * sizeof(wchar_t)));
    wmemcpy(item->text, text.c_str(), text.size() + 1);
    item->next = top_;
    top_ = item;
  }
  // An item filled to the host's string size with no terminator, as a host may leave one; the
  // units past its end are not zero, as the neighbouring memory of a real host needn't be.
  void PushUnterminated(const std::wstring& text) {
    const size_t beyond = 64;
    auto* item = static_cast<nsis::StackItem*>(GlobalAlloc(
        GPTR, sizeof(nsis::StackItem) + (text.size() + beyond) * sizeof(wchar_t)));
    wmemcpy(item->text, text.data(), text.size());
    wmemset(item->text + text.size(), L'?', beyond - 1);
    item->next = top_;
    top_ = item;
  }
  // Everything on the stack, top first, taken off.
  std::vector<std::wstring> Drain() {
    std::vector<std::wstring> texts;
    while (top_) {
      nsis::StackItem* item = top_;
      texts.push_back(item->text);
      top_ = item->next;
      GlobalFree(item);
    }
    return texts;
  }
  nsis::HostArguments args;

 private:
  nsis::StackItem* top_ = nullptr;
};

}  // namespace script_test
