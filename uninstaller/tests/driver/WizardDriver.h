#pragma once
// Drives a running uninstaller from another process, as a user would: real mouse input at the
// layout's positions, the message boxes answered by clicking their buttons, and what the window
// shows read from the screen.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

namespace drive {

// A path that the test's registration hands over in the environment; empty when it is unset.
std::wstring EnvironmentPath(const wchar_t* name);

// Waits for a condition that a program brings about on its own; false when the limit passed first.
template <typename Condition>
bool Eventually(Condition condition, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Positions of the layout "uninstall.xml" (client coordinates, centres of the hot areas).
POINT CheckBoxCentre(int reason);  // 1 to 8
extern const POINT kUninstallButton;
extern const POINT kCancelButton;
extern const POINT kFinishButton;
extern const POINT kErrorCloseButton;

// Error: the removal couldn't be done, nothing was removed.
enum class Page { Unknown, Reasons, Progress, Finish, Error };
const char* PageName(Page page);

class WizardProcess {
 public:
  WizardProcess() = default;
  ~WizardProcess();
  WizardProcess(const WizardProcess&) = delete;
  WizardProcess& operator=(const WizardProcess&) = delete;

  // Starts the program from another working directory, as the list of installed programs does.
  // With a diagnostics file, the program's error stream (the reports' transfer log) goes there.
  // The uninstaller hands over to a copy of itself that it starts: from then on, the copy (a
  // child of the same name) is the process driven and waited for.
  bool Start(const std::wstring& program, const std::wstring& workingDir,
             const std::wstring& diagnostics = std::wstring());
  DWORD id() const { return id_; }
  HANDLE handle() const { return process_; }
  // The wizard's window (or another of the process's window classes) once it is visible; nullptr
  // when it doesn't come in time.
  HWND WaitForWindow(DWORD milliseconds, const wchar_t* className = L"CDlgUninstPage");
  HWND window() const { return window_; }
  // A message box or dialog of this process with this caption (any caption when it is empty);
  // nullptr when none comes in time.
  HWND WaitForBox(const std::wstring& caption, DWORD milliseconds);
  // Ends with the exit code (the copy's, when the program handed over), or false when the process
  // still runs after the limit.
  bool WaitForExit(DWORD milliseconds, DWORD& exitCode);
  void Kill();

  // Points and areas are the wizard's 96-DPI layout's: the driver finds them at the window's scale.
  void Click(POINT client);
  Page CurrentPage();
  bool WaitForPage(Page page, DWORD milliseconds);
  // How far the bar is drawn, 0 to 100; -1 when the progress page isn't showing.
  int ProgressShown();
  // A fingerprint of what the label under the bar shows: it changes with the file name.
  unsigned LabelSignature();

 private:
  // Whether the process driven has ended within the time and handed over to no copy.
  bool Ended(DWORD milliseconds);
  // Takes the started program's copy (its child of the same name) as the process from now on,
  // once; false when there is none.
  bool Follow();
  POINT AtScale(POINT layout) const;
  RECT AtScale(RECT layout) const;
  COLORREF PixelAt(int x, int y) const;

  HANDLE process_ = nullptr;
  DWORD id_ = 0;
  HWND window_ = nullptr;
  std::wstring programName_;
  bool followed_ = false;
};

// Text of a message box, and a click on one of its buttons (IDOK, IDYES, IDNO).
std::wstring BoxText(HWND box);
bool AnswerBox(HWND box, int button);

// A real click at a screen point.
void ClickAtScreen(POINT screen);
// Alt+F4 from the keyboard, to the window brought to the front first.
void PressAltF4(HWND window);

// Sends the window WM_NULL every 50 ms with a time-out of a second and keeps the longest wait.
class ResponsivenessProbe {
 public:
  explicit ResponsivenessProbe(HWND window);
  ~ResponsivenessProbe();
  void Stop();
  double LongestMs() const { return longestMs_.load(); }
  // When the longest wait began, in ms after the probe started.
  double LongestAtMs() const { return longestAtMs_.load(); }
  int Unanswered() const { return unanswered_.load(); }
  // Probes whose answer took longer than the limit.
  int SlowerThan(double ms) const;
  int Probes() const { return probes_.load(); }

 private:
  HWND window_;
  std::atomic<bool> stop_{false};
  std::atomic<double> longestMs_{0};
  std::atomic<double> longestAtMs_{0};
  std::atomic<int> unanswered_{0};
  std::atomic<int> probes_{0};
  mutable std::mutex mutex_;
  std::vector<double> waits_;
  std::thread thread_;
};

}  // namespace drive
