#include "OtherProfile.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "FileUtil.h"

namespace testing_support {

namespace {

const wchar_t kProfileList[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

const wchar_t* const kFolders[] = {
    L"Desktop", L"Documents", L"Downloads", L"Saved Games", L"Favorites", L"AppData",
    L"AppData\\Local", L"AppData\\Roaming", L"AppData\\Local\\Programs", L"AppData\\Local\\Temp",
    L"AppData\\Roaming\\Microsoft\\Windows\\Start Menu"};

std::wstring Sid() { return L"S-1-5-21-7-7-7-" + std::to_wstring(GetCurrentProcessId()); }

class OtherProfileEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    uninst::file_util files;
    for (const wchar_t* folder : kFolders) files.CreateDirectories(OtherProfile() + L"\\" + folder);
    HKEY key = nullptr;
    const std::wstring sub = std::wstring(kProfileList) + L"\\" + Sid();
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                        nullptr, &key, nullptr) == ERROR_SUCCESS) {
      const std::wstring path = OtherProfile();
      RegSetValueExW(key, L"ProfileImagePath", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                     static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
      RegCloseKey(key);
    }
  }
  void TearDown() override {
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, (std::wstring(kProfileList) + L"\\" + Sid()).c_str(), KEY_WOW64_64KEY, 0);
    uninst::file_util().RemoveAll(OtherProfile());
  }
};

[[maybe_unused]] ::testing::Environment* const kRegistered = ::testing::AddGlobalTestEnvironment(new OtherProfileEnvironment);

}  // namespace

std::wstring OtherProfile() {
  wchar_t windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  return std::wstring(windows, 2) + L"\\users\\tolk-other-" + std::to_wstring(GetCurrentProcessId());
}

}  // namespace testing_support
