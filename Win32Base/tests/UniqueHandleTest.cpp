#include "Win32Base/UniqueHandle.h"

#include <gtest/gtest.h>

#include <unknwn.h>

#include <utility>

namespace {

bool IsOpen(HANDLE handle) {
  DWORD flags = 0;
  return GetHandleInformation(handle, &flags) != FALSE;
}

TEST(UniqueHandleTest, ClosesWhatItOwnsOnceAndNeverAnEmptyValue) {
  HANDLE raw = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(raw, nullptr);
  {
    win32::UniqueHandle first(raw);
    EXPECT_TRUE(first);
    win32::UniqueHandle second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), raw);
    EXPECT_TRUE(IsOpen(raw));
  }
  EXPECT_FALSE(IsOpen(raw));

  // Calls that fail give null or INVALID_HANDLE_VALUE; neither owns anything.
  win32::UniqueHandle invalid(CreateFileW(L"Z:\\no\\such\\folder\\file", GENERIC_READ, 0, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
  EXPECT_FALSE(invalid);
  win32::UniqueHandle null(OpenEventW(EVENT_ALL_ACCESS, FALSE, L"no such event here"));
  EXPECT_FALSE(null);

  // out() closes what was held before a call hands out a new value.
  HANDLE before = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  win32::UniqueHandle held(before);
  HANDLE* slot = held.out();
  EXPECT_FALSE(IsOpen(before));
  EXPECT_FALSE(held);
  EXPECT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), slot,
                              0, FALSE, DUPLICATE_SAME_ACCESS));
  EXPECT_TRUE(held);
  HANDLE kept = held.release();
  EXPECT_FALSE(held);
  EXPECT_TRUE(IsOpen(kept));
  CloseHandle(kept);
}

TEST(UniqueHandleTest, RegistryKeysAndSearchesAreClosed) {
  win32::RegistryKey key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, key.out()), ERROR_SUCCESS);
  EXPECT_TRUE(key);
  key.reset();
  EXPECT_FALSE(key);

  WIN32_FIND_DATAW data{};
  win32::FindHandle none(FindFirstFileW(L"Z:\\no\\such\\folder\\*", &data));
  EXPECT_FALSE(none);
  wchar_t windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  win32::FindHandle search(FindFirstFileW((std::wstring(windows) + L"\\*").c_str(), &data));
  EXPECT_TRUE(search);
}

// Counts its references, to see that the owner gives back exactly the one it holds.
class CountedObject : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid != IID_IUnknown) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  ULONG references = 1;
};

TEST(UniqueHandleTest, ComPointersGiveBackTheirReference) {
  CountedObject object;
  {
    win32::ComPtr<IUnknown> pointer;
    ASSERT_EQ(object.QueryInterface(IID_IUnknown, win32::OutVoid(pointer)), S_OK);
    EXPECT_EQ(object.references, 2u);
    win32::ComPtr<IUnknown> moved(std::move(pointer));
    EXPECT_EQ(object.references, 2u);
  }
  EXPECT_EQ(object.references, 1u);
}

}  // namespace
