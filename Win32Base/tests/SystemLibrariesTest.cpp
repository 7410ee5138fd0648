// System libraries come from the system folder alone, also where the system rejects the flag
// that says so (Windows 7 without KB2533623): a loader of the test's plays that system.
#include <windows.h>
#include <winver.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Win32Base/SystemLibraries.h"

namespace {

struct LoadCall {
    std::wstring file;
    DWORD flags;
};
std::vector<LoadCall> g_calls;
bool g_rejectFlag = false;

HMODULE WINAPI RecordingLoader(LPCWSTR file, HANDLE reserved, DWORD flags)
{
    g_calls.push_back({file, flags});
    if (g_rejectFlag && (flags & LOAD_LIBRARY_SEARCH_SYSTEM32) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return LoadLibraryExW(file, reserved, flags);
}

std::wstring SystemFolder()
{
    wchar_t path[MAX_PATH];
    return std::wstring(path, GetSystemDirectoryW(path, MAX_PATH));
}

// Records each load for the test's length; the system's own loader comes back at its end.
class SystemLibraries : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_calls.clear();
        g_rejectFlag = false;
        win32::SetLibraryLoaderForTesting(RecordingLoader);
    }
    void TearDown() override { win32::SetLibraryLoaderForTesting(nullptr); }
};

TEST_F(SystemLibraries, TheFlagOrWhereItIsRejectedTheFullPathInTheSystemFolder)
{
    const std::wstring fullPath = SystemFolder() + L"\\version.dll";
    const std::wstring missingPath = SystemFolder() + L"\\tolk_no_such_library.dll";
    const struct {
        const char* what;
        bool rejectFlag;
        const wchar_t* file;
        std::vector<LoadCall> calls;
        DWORD error;  // 0: loaded
    } cases[] = {
        {"flag known", false, L"version.dll", {{L"version.dll", LOAD_LIBRARY_SEARCH_SYSTEM32}}, 0},
        {"flag rejected", true, L"version.dll",
         {{L"version.dll", LOAD_LIBRARY_SEARCH_SYSTEM32}, {fullPath, LOAD_WITH_ALTERED_SEARCH_PATH}}, 0},
        // Only the rejected flag leads to the full path: a missing library is missing.
        {"flag known, no library", false, L"tolk_no_such_library.dll",
         {{L"tolk_no_such_library.dll", LOAD_LIBRARY_SEARCH_SYSTEM32}}, ERROR_MOD_NOT_FOUND},
        {"flag rejected, no library", true, L"tolk_no_such_library.dll",
         {{L"tolk_no_such_library.dll", LOAD_LIBRARY_SEARCH_SYSTEM32}, {missingPath, LOAD_WITH_ALTERED_SEARCH_PATH}},
         ERROR_MOD_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_calls.clear();
        g_rejectFlag = c.rejectFlag;
        const HMODULE module = win32::LoadSystemLibrary(c.file);
        const DWORD error = GetLastError();
        ASSERT_EQ(g_calls.size(), c.calls.size());
        for (size_t i = 0; i < c.calls.size(); ++i) {
            EXPECT_EQ(g_calls[i].file, c.calls[i].file) << "call " << i;
            EXPECT_EQ(g_calls[i].flags, c.calls[i].flags) << "call " << i;
        }
        if (c.error == 0) {
            ASSERT_NE(module, nullptr);
            EXPECT_EQ(module, GetModuleHandleW(fullPath.c_str()));
            FreeLibrary(module);
        } else {
            EXPECT_EQ(module, nullptr);
            EXPECT_EQ(error, c.error);
        }
    }
}

TEST_F(SystemLibraries, TheBinderTakesTheFullPathWhereTheFlagIsRejected)
{
    g_rejectFlag = true;
    const std::wstring kernel32 = SystemFolder() + L"\\kernel32.dll";
    DWORD handle = 0;
    // version.dll is bound in this test alone (a library of one function, made for it): this first
    // call goes through the binding stub, which loads the library through the seam.
    EXPECT_GT(GetFileVersionInfoSizeW(kernel32.c_str(), &handle), 0u);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].file, L"version.dll");
    EXPECT_EQ(g_calls[0].flags, DWORD(LOAD_LIBRARY_SEARCH_SYSTEM32));
    EXPECT_EQ(g_calls[1].file, SystemFolder() + L"\\version.dll");
    EXPECT_EQ(g_calls[1].flags, DWORD(LOAD_WITH_ALTERED_SEARCH_PATH));
}

}  // namespace
