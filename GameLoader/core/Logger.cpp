/*
 * Picks the sinks when a Logger is created and then writes each admitted line to them. The folder
 * given to initializePathDir reaches the constructor through instance(), so it must be set before
 * the first instance() call: at that moment the target is chosen, the file's dated name is fixed
 * and the file is opened. After that, log() converts the message, and write() composes the line
 * and passes it to the file, standard error and the debugger. A mutex keeps the threads of one
 * process apart, a byte lock in the file keeps processes apart. Failures to open or write the file
 * are not reported to the caller.
 */
#include "Logger.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include <psapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <wtsapi32.h>

#include "ShellFolders.h"
#include "Win32Base/TextConvert.h"
#include "Win32Base/UniqueHandle.h"

namespace {

constexpr unsigned kDefaultThreshold = 2;

std::string& LogFolderSetting()
{
    // Local to the function, so the string is constructed on first use, even if that happens while
    // other static objects are still being initialised.
    static std::string folder;
    return folder;
}

std::string ModuleBaseName()
{
    wchar_t name[MAX_PATH] = {};
    if (K32GetModuleBaseNameW(GetCurrentProcess(), nullptr, name, MAX_PATH) == 0)
        return std::string();
    return win32::ToUtf8(name);
}

bool DriveDExists()
{
    const DWORD attributes = GetFileAttributesW(L"D:");
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The part of a source path after its last backslash; the whole path when there is none or
// only one at the very start.
const char* FilePart(const char* sourceFile)
{
    if (sourceFile == nullptr)
        return "";
    const char* last = std::strrchr(sourceFile, '\\');
    if (last != nullptr && last > sourceFile)
        return last + 1;
    return sourceFile;
}

// Appends one line (ended by a carriage return and a line feed, as a text-mode stream writes it).
// Another process may be appending to the same file: a lock on one byte far beyond the end makes
// the seek to the end and the write one step for every writer that does the same, while readers
// and other openers are never kept out.
void AppendLine(HANDLE file, const std::string& text)
{
    const std::string record = WithFileLineEnds(text + "\n");
    OVERLAPPED lockPlace = {};
    // The high half alone puts the locked byte at offset 0x7FFFFFFF00000000. Windows file locks
    // block reads and writes of the locked range, so locking real log bytes would disturb readers;
    // a range past the end of the file may be locked too.
    lockPlace.OffsetHigh = 0x7FFFFFFF;
    // Waits until the current holder lets go, as immediate failure is not requested. If locking
    // fails, the line is still written, only without protection from other processes.
    const bool locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &lockPlace) != FALSE;
    LARGE_INTEGER start = {};
    // Must come after the lock: another process may have lengthened the file since this handle's
    // last write, and the old position would then overwrite its lines.
    SetFilePointerEx(file, start, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    if (locked)
        UnlockFileEx(file, 0, 1, 0, &lockPlace);
}

}  // namespace

LogTarget ChooseLogTarget(const std::string& folder,
                          const std::function<bool(const std::string&)>& probeFolder,
                          const std::function<std::string()>& consoleUserDocumentsFolder,
                          const std::function<bool()>& driveDExists)
{
    LogTarget target;
    target.folder = folder;
    bool probed = probeFolder(folder);
    // The fallback folder is looked up only after the given one failed, and must pass the same
    // probe. If it fails too, target.folder still names it, but the file sink stays off.
    if (!probed) {
        const std::string documents = consoleUserDocumentsFolder();
        if (!documents.empty()) {
            target.folder = documents;
            probed = probeFolder(documents);
        }
    }
    if (probed) {
        target.enabled = true;
        target.sinks = LogSinkFile | LogSinkStdErr | LogSinkDebugger;
    } else if (driveDExists()) {
        target.enabled = true;
        target.sinks = LogSinkStdErr | LogSinkDebugger;
    }
    return target;
}

bool ProbeLogFolder(const std::string& folder)
{
    // A name of this process's own, made new and gone with its handle: two loaders that start
    // together never meet in one probe file, and no file already there is truncated or deleted.
    const std::string probe = folder + "debug_" + std::to_string(GetCurrentProcessId()) + "_" +
                              std::to_string(GetTickCount64()) + ".txt";
    const std::wstring path = win32::FromUtf8(probe);
    win32::UniqueHandle file(
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr));
    if (!file)
        return false;
    // The handle was opened without sharing, so the file must be closed before it can be deleted
    // by name.
    file.reset();
    DeleteFileW(path.c_str());
    return true;
}

std::string ConsoleUserDocumentsFolder()
{
    const DWORD session = WTSGetActiveConsoleSessionId();
    // This value means that no session is attached to the console at the moment.
    if (session == 0xFFFFFFFF)
        return std::string();
    HANDLE rawToken = nullptr;
    // Windows grants this token only to highly privileged callers such as services under the local
    // system account; in an ordinary user's process the call fails and the result is empty.
    if (!WTSQueryUserToken(session, &rawToken))
        return std::string();
    win32::UniqueHandle token(rawToken);
    PIDLIST_ABSOLUTE rawList = nullptr;
    if (FAILED(SHGetFolderLocation(nullptr, CSIDL_PERSONAL, token.get(), 0, &rawList)))
        return std::string();
    win32::ItemIdList list(rawList);
    wchar_t path[MAX_PATH] = {};
    if (!SHGetPathFromIDListW(list.get(), path))
        return std::string();
    const std::string narrow = win32::ToUtf8(path);
    if (narrow.empty())
        return std::string();
    return narrow + "\\";
}

std::string DailyLogFileName(const std::string& baseName, int year, int month, int day)
{
    return baseName + "_" + std::to_string(year) + "_" + std::to_string(month) + "_" +
           std::to_string(day) + ".log";
}

std::string FormatLogLine(const SYSTEMTIME& time, const char* sourceFile, int line,
                          const char* function, const std::string& message)
{
    // Seven fields of at most five digits each and six separators make 41 characters, so the stamp
    // always fits.
    char stamp[64] = {};
    std::snprintf(stamp, sizeof stamp, "%d-%02d-%02d %02d:%02d:%02d.%3d", time.wYear, time.wMonth,
                  time.wDay, time.wHour, time.wMinute, time.wSecond, time.wMilliseconds);
    std::string text = stamp;
    text += " [";
    text += FilePart(sourceFile);
    text += "<";
    text += std::to_string(line);
    text += ">";
    text += function != nullptr ? function : "";
    text += "] : ";
    text += message;
    return text;
}

std::string WithFileLineEnds(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 2);
    for (size_t i = 0; i < text.size(); ++i) {
        // Existing pairs are kept, so "a\nb\r\n" becomes "a\r\nb\r\n".
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

std::wstring PrepareLogFolder()
{
    std::wstring path = GetLocalAppDataDirectory() + L"\\Lumen_Dock";
    // CreateDirectoryW makes only the last folder of a path, so the parent has to be created
    // before "Log".
    if (!PathFileExistsW(path.c_str()))
        CreateDirectoryW(path.c_str(), nullptr);
    path += L"\\Log";
    if (!PathFileExistsW(path.c_str()))
        CreateDirectoryW(path.c_str(), nullptr);
    // The constructor joins folder and file name without a separator, so the path has to end with
    // one.
    if (path.back() != L'\\' && path.back() != L'/')
        path += L'\\';
    return path;
}

void Logger::initializePathDir(const std::string& folder)
{
    LogFolderSetting() = folder;
}

std::string Logger::pathDir()
{
    return LogFolderSetting();
}

Logger& Logger::instance()
{
    // Built once, even when several threads arrive together; a later initializePathDir no longer
    // moves the log.
    static Logger logger(pathDir());
    return logger;
}

Logger::Logger(const std::string& folder)
    : Logger(ChooseLogTarget(folder, ProbeLogFolder, ConsoleUserDocumentsFolder, DriveDExists))
{
}

Logger::Logger(const LogTarget& target)
{
    const std::string baseName = target.folder + ModuleBaseName();
    // With a disabled target nothing is opened, and log() and write() return at once.
    if (target.enabled)
        open(baseName, target.sinks);
}

void Logger::open(const std::string& baseName, unsigned sinks)
{
    m_fileThreshold = kDefaultThreshold;
    m_stdErrThreshold = kDefaultThreshold;
    m_debuggerThreshold = kDefaultThreshold;
    if (m_sinks & LogSinkFile)
        m_file.reset();
    if (baseName != m_fileName) {
        const std::time_t now = std::time(nullptr);
        std::tm local = {};
        if (const std::tm* converted = std::localtime(&now))
            local = *converted;
        // The date is taken only here, so a process that runs past midnight goes on writing to the
        // file of the day it started.
        m_fileName = DailyLogFileName(baseName, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    }
    // Shared for reading and writing: several loader processes of one day append to this file.
    if ((sinks & LogSinkFile) && !m_file) {
        // OPEN_ALWAYS keeps the lines already in the day's file. If opening fails, m_file stays
        // empty and write() skips the file while the other sinks go on working.
        HANDLE file = CreateFileW(win32::FromUtf8(m_fileName).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            m_file.reset(file);
    }
    m_sinks = sinks;
    m_enabled = true;
}

void Logger::log(unsigned level, const char* sourceFile, int line, const char* function,
                 const std::wstring& message)
{
    if (!m_enabled)
        return;
    write(level, sourceFile, line, function, win32::Narrow(CP_THREAD_ACP, message));
}

void Logger::write(unsigned level, const char* sourceFile, int line, const char* function,
                   const std::string& message)
{
    if (!m_enabled)
        return;
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    const std::string text = FormatLogLine(now, sourceFile, line, function, message);

    // The line is composed before the lock is taken, so threads wait for each other only during
    // output.
    std::lock_guard<std::mutex> lock(m_writeLock);
    // Lower levels matter more: with the threshold of 2 set in open(), levels 0 to 2 pass and 3 is
    // dropped.
    if ((m_sinks & LogSinkFile) && level <= m_fileThreshold && m_file)
        AppendLine(m_file.get(), text);
    if ((m_sinks & LogSinkStdErr) && level <= m_stdErrThreshold) {
        std::fputs(text.c_str(), stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
    if ((m_sinks & LogSinkDebugger) && level <= m_debuggerThreshold)
        OutputDebugStringA((text + "\r\n").c_str());
}
