#include "ScreenScale.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "Win32Base/UniqueHandle.h"

namespace tolk_test {
namespace {

constexpr wchar_t kScaleVariable[] = L"TOLK_SCREEN_SCALE";

// The system's scale for programs started from now on; the old setting comes back at the end.
class SystemScaleSetting {
 public:
  explicit SystemScaleSetting(UINT dpi) {
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                        nullptr, key_.out(), nullptr) != ERROR_SUCCESS)
      return;
    DWORD type = 0, size = sizeof(old_);
    hadValue_ = RegQueryValueExW(key_.get(), L"LogPixels", nullptr, &type, reinterpret_cast<BYTE*>(&old_), &size) ==
                    ERROR_SUCCESS &&
                type == REG_DWORD;
    set_ = Write(dpi);
  }
  ~SystemScaleSetting() {
    if (!set_) return;
    if (hadValue_) Write(old_);
    else RegDeleteValueW(key_.get(), L"LogPixels");
  }
  SystemScaleSetting(const SystemScaleSetting&) = delete;
  SystemScaleSetting& operator=(const SystemScaleSetting&) = delete;
  bool set() const { return set_; }

 private:
  bool Write(DWORD dpi) {
    return RegSetValueExW(key_.get(), L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi),
                          sizeof(dpi)) == ERROR_SUCCESS;
  }
  win32::RegistryKey key_;
  DWORD old_ = 0;
  bool hadValue_ = false;
  bool set_ = false;
};

// The scale this process runs the test at, or 0 when it is the test that starts the runs.
UINT ScaleOfThisRun() {
  wchar_t value[16] = {};
  if (GetEnvironmentVariableW(kScaleVariable, value, 16) == 0) return 0;
  return UINT(std::wcstoul(value, nullptr, 10));
}

// Runs this test program on the one test, at the scale; its exit code, or a note why it didn't run.
bool RunOneScale(UINT dpi, const std::string& test, DWORD& exitCode) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=" + std::wstring(test.begin(), test.end());
  SetEnvironmentVariableW(kScaleVariable, std::to_wstring(dpi).c_str());
  // The run writes where this test writes, so its failures are read with this test's.
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  const BOOL started =
      CreateProcessW(self, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  SetEnvironmentVariableW(kScaleVariable, nullptr);
  if (!started) return false;
  win32::UniqueHandle process(pi.hProcess), thread(pi.hThread);
  if (WaitForSingleObject(process.get(), 5 * 60 * 1000) != WAIT_OBJECT_0) {
    TerminateProcess(process.get(), 1);
    exitCode = WAIT_TIMEOUT;
    return true;
  }
  GetExitCodeProcess(process.get(), &exitCode);
  return true;
}

}  // namespace

int AtDpi(int length, UINT dpi) { return MulDiv(length, int(dpi), 96); }

std::wstring ScaleSuffix(UINT dpi) { return L"_dpi" + std::to_wstring(dpi); }

bool RunAtEveryScreenScale() {
  if (const UINT dpi = ScaleOfThisRun()) {
    EXPECT_EQ(SystemDpi(), dpi) << "the system did not take the scale set for this run";
    return false;
  }
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  const std::string test = std::string(info->test_suite_name()) + "." + info->name();
  for (UINT dpi : kScreenScales) {
    SystemScaleSetting setting(dpi);
    if (!setting.set()) {
      ADD_FAILURE() << "the system's scale could not be set to " << dpi;
      continue;
    }
    DWORD exitCode = 0;
    if (!RunOneScale(dpi, test, exitCode)) {
      ADD_FAILURE() << "the run at " << dpi << " DPI did not start: " << GetLastError();
      continue;
    }
    EXPECT_EQ(exitCode, 0u) << "the run at " << dpi << " DPI failed (its output is above)";
  }
  return true;
}

}  // namespace tolk_test
