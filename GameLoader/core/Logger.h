#pragma once
// The loader's process-wide diagnostic log: one text file per day in the log folder, plus the
// standard error stream and the debugger output.
#include <functional>
#include <mutex>
#include <sstream>
#include <string>

#include <windows.h>

#include "Win32Base/UniqueHandle.h"


enum LogSink : unsigned {
    LogSinkFile = 1,
    LogSinkStdErr = 4,
    LogSinkDebugger = 16,
};

// Where a Logger writes, decided once when it is created.
struct LogTarget {
    bool enabled = false;
    std::string folder;  // ends with a backslash (or is empty)
    unsigned sinks = 0;
};

// Picks the log's target: the given folder when a probe file can be made there, else the console
// user's documents folder when that can be had and probed, else no file but standard error and
// debugger output when a drive "D:\" exists, else nothing at all.
LogTarget ChooseLogTarget(const std::string& folder,
                          const std::function<bool(const std::string& folder)>& probeFolder,
                          const std::function<std::string()>& consoleUserDocumentsFolder,
                          const std::function<bool()>& driveDExists);

// Log folders and file names are UTF-8 (a user's folder may lie outside the ANSI code page).
//
// Creates a probe file of this process's own in the folder, new, and deletes it again; true when
// the file could be created. A file already there is never touched.
bool ProbeLogFolder(const std::string& folder);

// The documents folder of the user of the active console session, in UTF-8 and with a trailing
// backslash; empty when it cannot be had.
std::string ConsoleUserDocumentsFolder();

// "<baseName>_<year>_<month>_<day>.log", month and day without leading zeros.
std::string DailyLogFileName(const std::string& baseName, int year, int month, int day);

// One log line without its line end: "2024-05-03 14:07:09.  5 [File.cpp<12>Function] : message".
std::string FormatLogLine(const SYSTEMTIME& time, const char* sourceFile, int line,
                          const char* function, const std::string& message);

// The text as the log file stores it: every line feed that has no carriage return before it
// gets one, as in a text-mode file.
std::string WithFileLineEnds(const std::string& text);

// Builds the loader's log folder "<local app data>\Lumen_Dock\Log\", creating the two folders
// when they are missing.
std::wstring PrepareLogFolder();

class Logger {
public:
    // The folder (UTF-8, with a trailing backslash) that instance() will log to; set before the
    // first log call.
    static void initializePathDir(const std::string& folder);
    static std::string pathDir();

    // The process's Logger, created on first use in the folder given to initializePathDir.
    static Logger& instance();

    // Probes `folder` and opens the log there (or falls back, see ChooseLogTarget).
    explicit Logger(const std::string& folder);
    // Opens the log for a target that is already decided.
    explicit Logger(const LogTarget& target);
    ~Logger() = default;
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // The message is converted to the thread's ANSI code page, then written as by write().
    void log(unsigned level, const char* sourceFile, int line, const char* function,
             const std::wstring& message);
    // Composes one line and writes it to every sink whose threshold admits the level. Lines from
    // several threads never mix.
    void write(unsigned level, const char* sourceFile, int line, const char* function,
               const std::string& message);

    bool enabled() const { return m_enabled; }
    unsigned sinks() const { return m_sinks; }
    const std::string& fileName() const { return m_fileName; }

private:
    void open(const std::string& baseName, unsigned sinks);

    std::mutex m_writeLock;
    bool m_enabled = false;
    std::string m_fileName;
    unsigned m_sinks = 0;
    win32::UniqueHandle m_file;  // the day's file, shared with other loader processes
    unsigned m_fileThreshold = 0;
    unsigned m_stdErrThreshold = 0;
    unsigned m_debuggerThreshold = 0;
};

// Logs one line from the calling place; `pieces` is streamed into a wide string stream, e.g.
//   LOADER_LOG(2, "KillProcess", L"OpenProcess1 " << pid << L" falsed code:" << GetLastError());
#define LOADER_LOG(level, function, pieces)                                                     \
    do {                                                                                        \
        std::wostringstream loaderLogStream_;                                                   \
        loaderLogStream_ << pieces;                                                             \
        Logger::instance().log((level), __FILE__, __LINE__, (function), loaderLogStream_.str()); \
    } while (0)
