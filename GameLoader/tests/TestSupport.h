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

// A top-level window of process `processId` with a class and title (either may be null),
// visible or not as asked, waited for; null after the time.
HWND WaitForProcessWindow(DWORD processId, const wchar_t* className, const wchar_t* title, int timeoutMs,
                          bool visibleOnly = false);

// The platform client's (and game manager's) stand-in fake_client.exe in its own process: it
// records into a file what reaches its window. Closed with the object.
class FakeClient {
public:
    explicit FakeClient(std::wstring dumpPath);
    ~FakeClient();
    FakeClient(const FakeClient&) = delete;
    FakeClient& operator=(const FakeClient&) = delete;
    HWND window() const { return m_window; }
    std::wstring windowText() const;
    // The records so far: data id (4 bytes), byte count (4 bytes), the bytes; the game manager's
    // messages as their number and a count of 0.
    std::string received() const;

private:
    std::wstring m_dumpPath;
    HANDLE m_process = nullptr;
    HWND m_window = nullptr;
};

// One client notice as the client stand-ins record it: data id 1, 528 bytes, the record.
std::string ExpectedNotice();

// The folder that the test program's own log (Logger::instance()) writes to.
std::wstring TestLogFolder();
