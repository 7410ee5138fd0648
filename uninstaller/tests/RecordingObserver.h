#pragma once
// An observer that records what a removal shows and asks, for the tests to compare.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "RemovalEngine.h"
#include "TextUtil.h"
#include "Win32Base/TextConvert.h"

class RecordingObserver : public uninst::RemovalObserver {
 public:
  explicit RecordingObserver(bool keepResources = false) : keep_(keepResources) {}

  void ShowProgressPage() override { Add("progress-page"); }
  void SetProgressRange(int minimum, int maximum) override {
    Add("range " + std::to_string(minimum) + "-" + std::to_string(maximum));
  }
  void SetProgressValue(int value) override { Add("value " + std::to_string(value)); }
  void ShowCurrentFile(const std::wstring& path) override { Add("show " + win32::ToUtf8(path)); }
  bool KeepLocalResources() override {
    Add("ask");
    return keep_;
  }
  void ShowFinishPage(bool removeInstallDir, const std::wstring& leftovers) override {
    Add(std::string("finish ") + (removeInstallDir ? "remove-dir" : "keep-dir"));
    std::lock_guard<std::mutex> lock(mutex_);
    leftovers_ = leftovers;
    finished_ = true;
    changed_.notify_all();
  }
  void ShowErrorPage(const std::wstring& text) override {
    Add("error " + win32::ToUtf8(text));
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    changed_.notify_all();
  }
  void ShowNotice(const std::wstring& text, const std::wstring& caption) override {
    Add("notice " + win32::ToUtf8(caption) + ": " + win32::ToUtf8(text));
  }

  std::vector<std::string> events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  bool Asked() const { return Count("ask") > 0; }
  // What the finish page said stayed.
  std::wstring leftovers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return leftovers_;
  }
  size_t Count(const std::string& prefix) const {
    size_t n = 0;
    for (const auto& e : events()) n += e.compare(0, prefix.size(), prefix) == 0;
    return n;
  }
  // Waits for the finish page (or the error page); false when it doesn't come.
  bool WaitForFinish(std::chrono::seconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return finished_; });
  }

 private:
  void Add(const std::string& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(event);
  }
  bool keep_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool finished_ = false;
  std::wstring leftovers_;
  std::vector<std::string> events_;
};
