#include "RemovalMailbox.h"

#include <windows.h>

namespace uninst {

namespace {
bool Coalesces(WizardUpdate::Kind kind) {
  return kind == WizardUpdate::Kind::ProgressValue || kind == WizardUpdate::Kind::CurrentFile;
}
}  // namespace

void QueueUpdate(std::vector<WizardUpdate>& queue, WizardUpdate update) {
  if (Coalesces(update.kind)) {
    for (auto it = queue.rbegin(); it != queue.rend() && Coalesces(it->kind); ++it) {
      if (it->kind == update.kind) {
        *it = std::move(update);
        return;
      }
    }
  }
  queue.push_back(std::move(update));
}

void RemovalMailbox::Push(WizardUpdate update) {
  std::lock_guard<std::mutex> lock(mutex_);
  QueueUpdate(queue_, std::move(update));
}

void RemovalMailbox::ShowProgressPage() { Push(WizardUpdate(WizardUpdate::Kind::ProgressPage)); }

void RemovalMailbox::SetProgressRange(int minimum, int maximum) {
  Push(WizardUpdate(WizardUpdate::Kind::ProgressRange, minimum, maximum));
}

void RemovalMailbox::SetProgressValue(int value) {
  Push(WizardUpdate(WizardUpdate::Kind::ProgressValue, value));
}

void RemovalMailbox::ShowCurrentFile(const std::wstring& path) {
  Push(WizardUpdate(WizardUpdate::Kind::CurrentFile, 0, 0, path));
}

bool RemovalMailbox::KeepLocalResources() {
  return MessageBoxW(nullptr, kKeepResourcesQuestion, kRemovalCaption, MB_YESNO) == IDYES;
}

void RemovalMailbox::ShowFinishPage(bool removeInstallDir, const std::wstring& leftovers) {
  std::lock_guard<std::mutex> lock(mutex_);
  QueueUpdate(queue_, WizardUpdate(WizardUpdate::Kind::FinishPage, removeInstallDir ? 1 : 0, 0, leftovers));
  done_ = true;
  removeInstallDir_ = removeInstallDir;
  finished_.notify_all();
}

void RemovalMailbox::ShowErrorPage(const std::wstring& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  QueueUpdate(queue_, WizardUpdate(WizardUpdate::Kind::ErrorPage, 0, 0, text));
  done_ = true;
  removeInstallDir_ = false;
  finished_.notify_all();
}

void RemovalMailbox::ShowNotice(const std::wstring& text, const std::wstring& caption) {
  MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK);
}

std::vector<WizardUpdate> RemovalMailbox::TakeUpdates() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<WizardUpdate> taken;
  taken.swap(queue_);
  return taken;
}

bool RemovalMailbox::WaitForFinish(std::chrono::milliseconds limit, bool& removeInstallDir) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!finished_.wait_for(lock, limit, [this] { return done_; })) return false;
  removeInstallDir = removeInstallDir_;
  return true;
}

}  // namespace uninst
