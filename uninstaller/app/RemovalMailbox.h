#pragma once
// How the removal worker's page switches, progress and file names reach the wizard. The worker
// never touches the window, its controls or its handle: it leaves updates here, and the window's
// thread collects them on a timer while the window exists. Worker and wizard share the mailbox,
// so it lives as long as either of them, and a window closed in the middle of a removal leaves
// the worker writing to a mailbox that nobody reads any more.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "RemovalEngine.h"

namespace uninst {

struct WizardUpdate {
  enum class Kind { ProgressPage, ProgressRange, ProgressValue, CurrentFile, FinishPage, ErrorPage };
  explicit WizardUpdate(Kind kind, int first = 0, int second = 0, std::wstring text = {})
      : kind(kind), first(first), second(second), text(std::move(text)) {}
  Kind kind;
  int first;          // range minimum, progress value, or 1 when the install directory may go
  int second;         // range maximum
  std::wstring text;  // the file, what stayed, or why nothing was removed
};

// Appends an update. Between page switches only the latest progress value and the latest file
// name matter: an older one of the same kind is replaced, so a fast removal can't flood the queue.
void QueueUpdate(std::vector<WizardUpdate>& queue, WizardUpdate update);

class RemovalMailbox : public RemovalObserver {
 public:
  // Worker side.
  void ShowProgressPage() override;
  void SetProgressRange(int minimum, int maximum) override;
  void SetProgressValue(int value) override;
  void ShowCurrentFile(const std::wstring& path) override;
  // Asked with a message box of the worker's own, without owner, while the window goes on.
  bool KeepLocalResources() override;
  void ShowFinishPage(bool removeInstallDir, const std::wstring& leftovers) override;
  void ShowErrorPage(const std::wstring& text) override;
  void ShowNotice(const std::wstring& text, const std::wstring& caption) override;

  // Window side: what arrived since the last call, in order.
  std::vector<WizardUpdate> TakeUpdates();
  // Waits until the worker has shown the finish page (or the error page); its removeInstallDir,
  // or false when the limit passed first.
  bool WaitForFinish(std::chrono::milliseconds limit, bool& removeInstallDir);

 private:
  void Push(WizardUpdate update);

  std::mutex mutex_;
  std::condition_variable finished_;
  std::vector<WizardUpdate> queue_;
  bool done_ = false;
  bool removeInstallDir_ = false;
};

}  // namespace uninst
