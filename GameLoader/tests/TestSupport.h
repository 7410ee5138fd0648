#pragma once
// Small helpers shared by the loader core's tests.
#include <string>

#include <windows.h>

// A fresh folder under the user's temporary folder, removed with its content at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::wstring& path() const { return m_path; }
    std::wstring file(const std::wstring& name) const { return m_path + L"\\" + name; }

private:
    std::wstring m_path;
};

std::string ReadFileBytes(const std::wstring& path);
void WriteFileBytes(const std::wstring& path, const std::string& bytes);
bool FileExists(const std::wstring& path);

// A helper program built next to the test program.
std::wstring HelperProgram(const std::wstring& fileName);

// Starts `commandLine` and returns its process handle (null on failure); the caller closes it.
HANDLE StartProcess(const std::wstring& commandLine, DWORD* processId = nullptr);

// A unique name for registry keys and files of one test run.
std::wstring UniqueName(const std::wstring& prefix);

// The folder that the test program's own log (Logger::instance()) writes to.
std::wstring TestLogFolder();
