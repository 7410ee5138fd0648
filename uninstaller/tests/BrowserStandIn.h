#pragma once
// A stand-in for the user's browser: for its life, the https handler of the test prefix names
// start_recorder.exe, which writes down who started it and with what command line. A page that
// opens anywhere, from whichever process, starts the stand-in and nothing else.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "Win32Base/UniqueHandle.h"

namespace testing_support {

// What the stand-in wrote when it started.
struct RecordedStart {
  DWORD parent = 0;
  std::string parentImage;  // UTF-8
  std::string command;      // UTF-8
};

class BrowserStandIn {
 public:
  // recorder: the stand-in program (TOLK_START_RECORDER).
  explicit BrowserStandIn(const std::wstring& recorder);
  ~BrowserStandIn();  // lets the stand-in go and gives the handler back
  BrowserStandIn(const BrowserStandIn&) = delete;
  BrowserStandIn& operator=(const BrowserStandIn&) = delete;

  bool ready() const { return ready_; }
  // The stand-in's record once it has written it, served by this thread's messages meanwhile;
  // nothing if no start came within capMs.
  std::optional<RecordedStart> WaitForStart(DWORD capMs) const;

 private:
  TempDir dir_{"standin"};
  std::wstring record_;
  win32::UniqueHandle release_;
  std::optional<std::wstring> previousCommand_;
  DWORD previousType_ = REG_SZ;
  bool ready_ = false;
};

// The stand-in program, from the test's environment.
std::wstring StartRecorderProgram();

// A process that this process started.
struct ChildProcess {
  DWORD id = 0;
  std::wstring image;
};
// The running processes whose parent is this process.
std::vector<ChildProcess> ChildrenOfThisProcess();
// Those of after that before doesn't hold, as "image (id)" lines for a failure message.
std::string NewChildren(const std::vector<ChildProcess>& before,
                        const std::vector<ChildProcess>& after);

}  // namespace testing_support
