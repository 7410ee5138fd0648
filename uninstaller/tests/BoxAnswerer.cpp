#include "BoxAnswerer.h"

#include <algorithm>

namespace testing_support {

namespace {

// The message text of a standard message box.
constexpr int kMessageTextId = 0xFFFF;

BOOL CALLBACK CollectBox(HWND window, LPARAM found) {
  wchar_t className[16] = {};
  GetClassNameW(window, className, 16);
  if (IsWindowVisible(window) && std::wstring(className) == L"#32770") {
    reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
  }
  return TRUE;
}

std::wstring TextOf(HWND window) {
  std::wstring text(size_t(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(size_t(GetWindowTextW(window, &text[0], int(text.size()))));
  return text;
}

}  // namespace

BoxAnswerer::BoxAnswerer(DWORD thread) : thread_(thread), watcher_([this] { Watch(); }) {}

BoxAnswerer::~BoxAnswerer() {
  stop_ = true;
  watcher_.join();
}

std::vector<AnsweredBox> BoxAnswerer::Answered() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return answered_;
}

void BoxAnswerer::Watch() {
  std::vector<HWND> pressed;
  while (!stop_) {
    std::vector<HWND> boxes;
    EnumThreadWindows(thread_, CollectBox, reinterpret_cast<LPARAM>(&boxes));
    // A box goes some time after its button is pressed; its handle may come back for another.
    pressed.erase(std::remove_if(pressed.begin(), pressed.end(),
                                 [&](HWND old) { return std::find(boxes.begin(), boxes.end(), old) == boxes.end(); }),
                  pressed.end());
    for (HWND box : boxes) {
      if (std::find(pressed.begin(), pressed.end(), box) != pressed.end()) continue;
      AnsweredBox seen;
      seen.owner = GetWindow(box, GW_OWNER);
      seen.caption = TextOf(box);
      if (HWND text = GetDlgItem(box, kMessageTextId)) seen.text = TextOf(text);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        answered_.push_back(seen);
      }
      pressed.push_back(box);
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(box, IDOK)));
    }
    Sleep(20);
  }
}

}  // namespace testing_support
