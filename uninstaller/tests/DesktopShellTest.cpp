// The session's real desktop shell (Wine's explorer here, Explorer on Windows): a page opened
// through it is started by the desktop's process, not by this one, whatever COM this thread had,
// and the thread's COM is as it was afterwards.
#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

#include <string>
#include <thread>

#include "BrowserStandIn.h"
#include "DesktopShell.h"
#include "Win32Base/TextConvert.h"

using namespace testing_support;

namespace {

constexpr DWORD kStartCap = 60000;

// The thread's COM as CoGetApartmentType tells it: its result and, if any, the apartment's kind.
struct ThreadCom {
  HRESULT result = E_FAIL;
  APTTYPE type = APTTYPE_CURRENT;
  bool operator==(const ThreadCom& other) const {
    return result == other.result && (FAILED(result) || type == other.type);
  }
};

ThreadCom ComOfThisThread() {
  ThreadCom com;
  APTTYPEQUALIFIER qualifier{};
  com.result = CoGetApartmentType(&com.type, &qualifier);
  return com;
}

TEST(SessionDesktopShell, StartsThePageFromTheDesktopsProcessWhateverCOMTheThreadHad) {
  struct Case {
    const char* what;
    bool initialise;
    DWORD model;
  } cases[] = {
      {"a thread without COM", false, 0},
      {"a single-threaded apartment", true, COINIT_APARTMENTTHREADED},
      {"the multi-threaded apartment", true, COINIT_MULTITHREADED},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BrowserStandIn browser(StartRecorderProgram());
    ASSERT_TRUE(browser.ready());
    const std::wstring address =
        L"https://games.example.com/protocal/licence.html?case=" + std::to_wstring(++index);
    uninst::DesktopShellResult result;
    ThreadCom before, after;
    // A thread of its own, so that each case starts from the COM it names.
    std::thread([&] {
      const bool entered = c.initialise && SUCCEEDED(CoInitializeEx(nullptr, c.model));
      before = ComOfThisThread();
      result = uninst::TheDesktopShell().Open(address);
      after = ComOfThisThread();
      if (entered) CoUninitialize();
    }).join();
    EXPECT_TRUE(before == after) << "COM of the thread was 0x" << std::hex << before.result
                                 << " and became 0x" << after.result;
    EXPECT_EQ(before.result, c.initialise ? S_OK : CO_E_NOTINITIALIZED);
    ASSERT_TRUE(result.started()) << "the desktop shell stopped at " << uninst::StepName(result.step)
                                  << ": 0x" << std::hex << result.result;
    const std::optional<RecordedStart> start = browser.WaitForStart(kStartCap);
    ASSERT_TRUE(start) << "the page never started";
    EXPECT_EQ(start->parentImage, "explorer.exe");
    EXPECT_NE(start->parent, GetCurrentProcessId());
    EXPECT_NE(start->command.find(win32::ToUtf8(address)), std::string::npos) << start->command;
  }
}

}  // namespace
