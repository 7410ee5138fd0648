#pragma once
// Answers the message boxes that one thread of this process shows, from a thread of its own: it
// notes what each box said and presses its OK button, so that a test's thread can go through code
// that shows a modal box.
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

struct AnsweredBox {
  HWND owner = nullptr;
  std::wstring caption;
  std::wstring text;
};

class BoxAnswerer {
 public:
  explicit BoxAnswerer(DWORD thread = GetCurrentThreadId());
  ~BoxAnswerer();
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;

  // The boxes answered so far. A box is modal: once the code that showed it has returned, it is
  // among them.
  std::vector<AnsweredBox> Answered() const;

 private:
  void Watch();

  const DWORD thread_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<AnsweredBox> answered_;
  std::thread watcher_;
};

}  // namespace testing_support
