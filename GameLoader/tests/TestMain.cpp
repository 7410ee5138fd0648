// Test entry: the process's own log goes to a fresh folder in the test's working directory, so
// that tests can read what the loader core logged.
#include <gtest/gtest.h>

#include <windows.h>

#include "Logger.h"
#include "TestSupport.h"
#include "Win32Base/TextConvert.h"

namespace {
std::wstring g_logFolder;

void EmptyFolder(const std::wstring& folder)
{
    WIN32_FIND_DATAW found = {};
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            DeleteFileW((folder + found.cFileName).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}
}  // namespace

std::wstring TestLogFolder()
{
    return g_logFolder;
}

int main(int argc, char** argv)
{
    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    wchar_t module[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring name = module;
    name = name.substr(name.rfind(L'\\') + 1);
    g_logFolder = std::wstring(current) + L"\\" + name + L"_log\\";
    CreateDirectoryW(g_logFolder.c_str(), nullptr);
    EmptyFolder(g_logFolder);
    Logger::initializePathDir(win32::ToUtf8(g_logFolder));

    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
