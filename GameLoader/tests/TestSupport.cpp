#include "TestSupport.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <vector>

#include <shellapi.h>

#include "ClientNotice.h"
#include "ShellFolders.h"
#include "Win32Base/ModulePath.h"

namespace {

void RemoveTree(const std::wstring& path)
{
    // SHFileOperation wants a list ending in two zeros.
    std::vector<wchar_t> from(path.begin(), path.end());
    from.push_back(L'\0');
    from.push_back(L'\0');
    SHFILEOPSTRUCTW op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = from.data();
    op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    SHFileOperationW(&op);
}

}  // namespace

TempDir::TempDir()
{
    wchar_t base[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, base);
    m_path = std::wstring(base) + UniqueName(L"gl");
    CreateDirectoryW(m_path.c_str(), nullptr);
}

TempDir::~TempDir()
{
    RemoveTree(m_path);
}

std::string ReadFileBytes(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes)
{
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool FileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring HelperProgram(const std::wstring& fileName)
{
    return win32::ModuleDirectory() + L"\\" + fileName;
}

HANDLE StartProcess(const std::wstring& commandLine, DWORD* processId)
{
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info))
        return nullptr;
    CloseHandle(info.hThread);
    if (processId != nullptr)
        *processId = info.dwProcessId;
    return info.hProcess;
}

std::wstring UniqueName(const std::wstring& prefix)
{
    static std::atomic<int> counter{0};
    return prefix + L"_" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++counter);
}

HWND WaitForProcessWindow(DWORD processId, const wchar_t* className, const wchar_t* title, int timeoutMs,
                          bool visibleOnly)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        HWND found = nullptr;
        while ((found = FindWindowExW(nullptr, found, className, title)) != nullptr) {
            DWORD owner = 0;
            GetWindowThreadProcessId(found, &owner);
            if (owner == processId && (!visibleOnly || IsWindowVisible(found)))
                return found;
        }
        Sleep(20);
    }
    return nullptr;
}

FakeClient::FakeClient(std::wstring dumpPath) : m_dumpPath(std::move(dumpPath))
{
    m_process = StartProcess(L"\"" + HelperProgram(L"fake_client.exe") + L"\" \"" + m_dumpPath + L"\"");
    if (m_process != nullptr)
        m_window = WaitForProcessWindow(GetProcessId(m_process), L"TolkTestFakeClient", nullptr, 10000);
}

FakeClient::~FakeClient()
{
    if (m_window != nullptr)
        PostMessageW(m_window, WM_CLOSE, 0, 0);
    if (m_process != nullptr) {
        if (WaitForSingleObject(m_process, 5000) != WAIT_OBJECT_0)
            TerminateProcess(m_process, 1);
        CloseHandle(m_process);
    }
}

std::wstring FakeClient::windowText() const
{
    return std::to_wstring(reinterpret_cast<UINT_PTR>(m_window));
}

std::string FakeClient::received() const
{
    return ReadFileBytes(m_dumpPath);
}

std::string ExpectedNotice()
{
    const ClientNoticeRecord record = MakeClientNotice();
    std::string bytes("\x01\0\0\0\x10\x02\0\0", 8);
    bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
    return bytes;
}
