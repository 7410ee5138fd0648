#pragma once
// The desktop's own shell (Explorer) as a starter of programs. The install window runs elevated,
// inside an installer: what it starts itself runs as administrator, with the program that the
// user's own, writable part of the registry names. The desktop's shell runs as the signed-in user
// without elevation, so a page it opens opens in that user's browser with that user's rights.
#include <windows.h>

#include <string>

namespace uninst {

// The steps of a request to the desktop's shell, in order: the one a request stopped at, or
// kStarted.
enum class DesktopShellStep {
  kApartment,        // COM can't be used on this thread
  kShellWindows,     // the shell's window list, in the desktop's process (none: no shell runs)
  kDesktopWindow,    // the desktop in that list, with its automation object
  kTopLevelBrowser,  // the desktop's browser, asked through its services
  kActiveView,       // the view the desktop shows
  kViewAutomation,   // the automation object of that view's background
  kFolderView,       // the view's folder automation interface
  kApplication,      // the shell's automation object, from the view
  kShellDispatch,    // its interface that starts programs
  kShellExecute,     // the start itself
  kStarted,
};

// The step's name for logs and test output.
const char* StepName(DesktopShellStep step);

struct DesktopShellResult {
  DesktopShellStep step = DesktopShellStep::kStarted;
  HRESULT result = S_OK;  // what the step's call returned
  bool started() const { return step == DesktopShellStep::kStarted; }
};

// Whatever opens an address through the desktop's shell. Tests give their own.
class DesktopShell {
 public:
  virtual ~DesktopShell() = default;
  // Asks the desktop's shell to open address with the "open" verb, as if the user had started
  // it. The shell starts it on its own: a started result says the shell took the request.
  virtual DesktopShellResult Open(const std::wstring& address) = 0;
};

// The desktop's shell of this session, reached through its list of shell windows: the desktop's
// view, that view's folder automation object, and the shell object that this gives, which starts
// programs in the desktop's process. Usable from a thread without COM and from either kind of
// apartment; the thread's apartment is as it was when Open returns.
class SessionDesktopShell : public DesktopShell {
 public:
  DesktopShellResult Open(const std::wstring& address) override;
};

// The one the programs use.
DesktopShell& TheDesktopShell();

}  // namespace uninst
