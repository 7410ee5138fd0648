/*
 * Checks the logger in layers: first the file name and line text as plain strings, then the choice
 * and probing of a folder, then real Logger objects writing into temporary folders. The tests that
 * read a log back keep the Logger in an inner scope, note fileName(), and open the file once the
 * scope has destroyed the logger; LinesOf then splits it. Later tests let two threads, then
 * several log_writer processes, append to one file and count the distinct lines to find lost or
 * mixed ones. The test of PrepareLogFolder works on the user's real folder and removes what it
 * created.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "Logger.h"
#include "ShellFolders.h"
#include "TestSupport.h"
#include "Win32Base/TextConvert.h"

namespace {

// Splits at CR LF pairs and drops them. A final pair adds no empty line, and a rest without one is
// kept, so "a\r\nb" and "a\r\nb\r\n" both give {"a", "b"}. A bare line feed stays inside its line,
// where the shape check can catch it.
std::vector<std::string> LinesOf(const std::string& bytes)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The tests hand folders to the logger as UTF-8 and turn fileName() back with FromUtf8 before
// opening the file, so a path with characters from several scripts survives both ways.
std::string Narrow(const std::wstring& text)
{
    return win32::ToUtf8(text);
}

// Builds the expected name from the local date at the moment of the call. tm_year counts from 1900
// and tm_mon from 0, hence the two corrections.
std::string TodaysLogName(const std::string& folder, const std::string& program)
{
    const std::time_t now = std::time(nullptr);
    // Copied at once, because localtime returns a pointer to a shared buffer that a later call
    // overwrites.
    const std::tm local = *std::localtime(&now);
    return DailyLogFileName(folder + program, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// Milliseconds are padded with blanks to three places, so "[ \d]{2}\d" takes "  5", " 70" and
// "123". The dot at the end does not match a carriage return or line feed, so regex_match also
// rejects a line with a stray break inside.
const std::regex kLineShape(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.[ \d]{2}\d \[[^\]]*<\d+>[^\]]*\] : .*)");

}  // namespace

// Month and day carry no leading zeros, and the date follows the whole program name, extension
// included.
TEST(LoggerFormat, NamesTheFileAfterTheDay)
{
    EXPECT_EQ(DailyLogFileName("C:\\L\\tolk_main.exe", 2024, 5, 3), "C:\\L\\tolk_main.exe_2024_5_3.log");
    EXPECT_EQ(DailyLogFileName("tolk_main.exe", 2026, 12, 31), "tolk_main.exe_2026_12_31.log");
}

// The table fixes two rules: milliseconds are padded with blanks to width three, and the source is
// cut after its last backslash. A backslash in first place is not cut ("\Main.cpp" stays whole),
// and forward slashes do not count as separators.
TEST(LoggerFormat, ComposesTheLine)
{
    SYSTEMTIME time = {};
    time.wYear = 2024;
    time.wMonth = 5;
    time.wDay = 3;
    time.wHour = 14;
    time.wMinute = 7;
    time.wSecond = 9;
    const struct {
        WORD milliseconds;
        const char* source;
        const char* function;
        const char* message;
        const char* line;
    } cases[] = {
        {5, "C:\\src\\GameLoader\\Main.cpp", "wWinMain", "hello",
         "2024-05-03 14:07:09.  5 [Main.cpp<42>wWinMain] : hello"},
        {123, "GameLoader.cpp", "KillProcess", "x", "2024-05-03 14:07:09.123 [GameLoader.cpp<42>KillProcess] : x"},
        {0, "\\Main.cpp", "f", "", "2024-05-03 14:07:09.  0 [\\Main.cpp<42>f] : "},
        {70, "src/GameLoader/Main.cpp", "GameLoaderWnd::InitWindow", "m",
         "2024-05-03 14:07:09. 70 [src/GameLoader/Main.cpp<42>GameLoaderWnd::InitWindow] : m"},
    };
    for (const auto& c : cases) {
        // The cases share one time and differ here in the milliseconds alone.
        time.wMilliseconds = c.milliseconds;
        EXPECT_EQ(FormatLogLine(time, c.source, 42, c.function, c.message), c.line);
    }
}

// Replaces the probe, the documents lookup and the drive check with lambdas, so the order of
// fallbacks is tested without touching a disk. When the documents folder is known but not
// writable, its name is still kept, yet the file sink is dropped; stderr and debugger then depend
// on drive D. Without that drive the last row ends disabled with no sinks.
TEST(LoggerTarget, FallsBackFromFolderToDocumentsToDriveD)
{
    const struct {
        bool folderWritable;
        const char* documents;
        bool documentsWritable;
        bool driveD;
        bool enabled;
        const char* folder;
        unsigned sinks;
    } cases[] = {
        {true, "D:\\Docs\\", true, true, true, "C:\\Log\\", LogSinkFile | LogSinkStdErr | LogSinkDebugger},
        {false, "D:\\Docs\\", true, false, true, "D:\\Docs\\", LogSinkFile | LogSinkStdErr | LogSinkDebugger},
        {false, "D:\\Docs\\", false, true, true, "D:\\Docs\\", LogSinkStdErr | LogSinkDebugger},
        {false, "", false, true, true, "C:\\Log\\", LogSinkStdErr | LogSinkDebugger},
        {false, "", false, false, false, "C:\\Log\\", 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> probed;
        const LogTarget target = ChooseLogTarget(
            "C:\\Log\\",
            [&](const std::string& folder) {
                probed.push_back(folder);
                // Any path but the first choice gets the documentsWritable answer. The fourth row
                // sets it to true with an empty documents path and still expects no file sink, so
                // an empty path must not count as a usable folder.
                return folder == "C:\\Log\\" ? c.folderWritable : c.documentsWritable;
            },
            [&] { return std::string(c.documents); }, [&] { return c.driveD; });
        EXPECT_EQ(target.enabled, c.enabled);
        EXPECT_EQ(target.folder, c.folder);
        EXPECT_EQ(target.sinks, c.sinks);
        // The requested folder has to be tried first, also in the rows where it is refused.
        EXPECT_EQ(probed.front(), "C:\\Log\\");
    }
}

TEST(LoggerProbe, LeavesEveryFileThereAloneAndNothingBehind)
{
    // Another loader starting at the same moment holds its probe, or its log, open; a file of
    // the probe's old name may be somebody's.
    TempDir dir;
    WriteFileBytes(dir.file(L"debug.txt"), "old content");
    // Sharing for reading alone makes any other open for writing fail while this handle lives. The
    // probe can therefore succeed only if it does not need to write to debug.txt.
    HANDLE other = CreateFileW(dir.file(L"debug.txt").c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(ProbeLogFolder(Narrow(dir.path() + L"\\")));
    // Closed before the content is read, since a handle with write access blocks openers that do
    // not share writing.
    CloseHandle(other);
    EXPECT_EQ(ReadFileBytes(dir.file(L"debug.txt")), "old content");
    WIN32_FIND_DATAW found = {};
    HANDLE search = FindFirstFileW(dir.file(L"*").c_str(), &found);
    // Directories are skipped because the listing also returns "." and "..". What remains must be
    // debug.txt alone, so a probe file left behind would make the count 2.
    int files = 0;
    if (search != INVALID_HANDLE_VALUE) {
        do {
            files += (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 1;
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    EXPECT_EQ(files, 1);
    EXPECT_FALSE(ProbeLogFolder(Narrow(dir.file(L"missing\\"))));
}

TEST(LoggerFile, AFolderOutsideTheAnsiCodePageStillGetsTheLog)
{
    TempDir dir;
    const std::wstring folder = dir.file(L"\u65e5\u672c \u0e44\u0e17\u0e22");  // 日本 ไทย: in no single code page
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    std::string fileName;
    {
        // Lives in an inner scope so that the file is closed by the time it is read below.
        Logger logger(Narrow(folder + L"\\"));
        ASSERT_TRUE(logger.enabled());
        EXPECT_EQ(logger.sinks() & LogSinkFile, unsigned(LogSinkFile));
        fileName = logger.fileName();
        logger.write(2, "Main.cpp", 1, "wWinMain", "kept");
    }
    // The name must begin with the requested folder; enabled() and the file sink alone would also
    // hold after a fallback to the documents folder.
    EXPECT_EQ(win32::FromUtf8(fileName).compare(0, folder.size(), folder), 0);
    EXPECT_NE(ReadFileBytes(win32::FromUtf8(fileName)).find("] : kept"), std::string::npos);
}

// Four calls give three lines: levels 0 and 2 are written, level 3 is dropped. Both entry points
// are used, log() with wide text and write() with narrow text.
TEST(LoggerFile, WritesLinesOfTheRightShapeIntoTheDaysFile)
{
    TempDir dir;
    const std::string folder = Narrow(dir.path() + L"\\");
    std::string fileName;
    {
        Logger logger(folder);
        ASSERT_TRUE(logger.enabled());
        EXPECT_EQ(logger.sinks(), unsigned(LogSinkFile | LogSinkStdErr | LogSinkDebugger));
        fileName = logger.fileName();
        // The middle part is the file name of the running program, so this check depends on the
        // test program being called gameloader_core_tests.exe.
        EXPECT_EQ(fileName, TodaysLogName(folder, "gameloader_core_tests.exe"));
        EXPECT_FALSE(FileExists(dir.file(L"debug.txt")));
        logger.log(2, "C:\\src\\GameLoader\\GameLoader.cpp", 17, "ParseCmdParam", L"first");
        logger.log(0, "Main.cpp", 3, "wWinMain", L"not in code page: \u96fe!");
        logger.log(3, "Main.cpp", 4, "wWinMain", L"above every threshold");
        logger.write(2, "Main.cpp", 5, "wWinMain", "");
    }
    const std::vector<std::string> lines = LinesOf(ReadFileBytes(win32::FromUtf8(fileName)));
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines)
        EXPECT_TRUE(std::regex_match(line, kLineShape)) << line;
    EXPECT_NE(lines[0].find(" [GameLoader.cpp<17>ParseCmdParam] : first"), std::string::npos) << lines[0];
    // A character that cannot be stored becomes one question mark, and the text after it is kept.
    EXPECT_NE(lines[1].find("] : not in code page: ?!"), std::string::npos) << lines[1];
    // An empty message still makes a line, which then ends with the last four characters of its
    // prefix.
    EXPECT_EQ(lines[2].substr(lines[2].size() - 4), "] : ");
}

TEST(LoggerFile, EveryLineFeedInTheFileIsCarriageReturnLineFeed)
{
    // A lone line feed gains a carriage return, while an existing pair is left as it is:
    // "a\nb\r\nc" becomes "a\r\nb\r\nc", not "\r\r\n" at the second break.
    const struct {
        const char* text;
        const char* stored;
    } cases[] = {
        {"one line", "one line"},
        {"{\"a\":\"1\"}\n", "{\"a\":\"1\"}\r\n"},
        {"a\nb\r\nc", "a\r\nb\r\nc"},
        {"\n\n", "\r\n\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithFileLineEnds(c.text), c.stored) << c.text;

    TempDir dir;
    std::string fileName;
    {
        Logger logger(Narrow(dir.path() + L"\\"));
        fileName = logger.fileName();
        logger.log(2, "Main.cpp", 1, "wWinMain", L"m_strCmdJson is:{\"source\":\"LD\"}\n");
        logger.log(2, "Main.cpp", 2, "wWinMain", L"next");
    }
    const std::string bytes = ReadFileBytes(win32::FromUtf8(fileName));
    // The message brings its own line feed, stored as CR LF, and the logger then ends the line
    // with another pair, so an empty line follows the JSON text.
    EXPECT_NE(bytes.find("{\"source\":\"LD\"}\r\n\r\n"), std::string::npos) << bytes;
    for (size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1))
        EXPECT_TRUE(at > 0 && bytes[at - 1] == '\r') << "bare line feed at " << at;
}

// The second logger opens a file that already has a line. Had it truncated the file, one line
// would be left instead of two; the order of the runs is checked as well.
TEST(LoggerFile, LaterLoggersOfTheDayAppend)
{
    TempDir dir;
    const std::string folder = Narrow(dir.path() + L"\\");
    std::string fileName;
    for (int run = 0; run < 2; ++run) {
        Logger logger(folder);
        fileName = logger.fileName();
        logger.write(2, "Main.cpp", 1, "wWinMain", "run " + std::to_string(run));
    }
    const std::vector<std::string> lines = LinesOf(ReadFileBytes(win32::FromUtf8(fileName)));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("run 0"), std::string::npos);
    EXPECT_NE(lines[1].find("run 1"), std::string::npos);
}

// A default LogTarget means no logging. Even a level 0 message must be dropped quietly, and no
// file name is made up.
TEST(LoggerFile, WithoutAnyUsableFolderNothingIsWritten)
{
    LogTarget off;
    Logger logger(off);
    EXPECT_FALSE(logger.enabled());
    logger.write(0, "Main.cpp", 1, "wWinMain", "lost");
    EXPECT_TRUE(logger.fileName().empty());
}

// Both threads share one Logger. The tail of exactly 60 "x" makes a torn or interleaved line fail
// the pattern.
TEST(LoggerFile, TwoThreadsWriteWholeLines)
{
    TempDir dir;
    std::string fileName;
    constexpr int kLinesPerThread = 400;
    {
        Logger logger(Narrow(dir.path() + L"\\"));
        fileName = logger.fileName();
        auto writer = [&logger](const char* tag) {
            for (int i = 0; i < kLinesPerThread; ++i)
                logger.write(2, "GameLoader.cpp", i, "CloseRunningGame",
                             std::string(tag) + " " + std::to_string(i) + std::string(60, 'x'));
        };
        std::thread first(writer, "A");
        std::thread second(writer, "B");
        // Both joins must come before the scope ends, as the threads hold the logger by reference.
        first.join();
        second.join();
    }
    const std::vector<std::string> lines = LinesOf(ReadFileBytes(win32::FromUtf8(fileName)));
    ASSERT_EQ(lines.size(), size_t(2 * kLinesPerThread));
    std::set<std::string> seen;
    const std::regex message(R"(.*\] : ([AB] \d+)x{60})");
    for (const std::string& line : lines) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, message)) << line;
        seen.insert(match[1]);
    }
    // With 800 lines and 800 different captures such as "A 17", no line is lost and none appears
    // twice.
    EXPECT_EQ(seen.size(), size_t(2 * kLinesPerThread));
}

// Here each process has its own Logger, so no lock inside one process can keep the lines whole;
// the appends themselves have to.
TEST(LoggerFile, TwoProcessesAppendToTheSameFile)
{
    TempDir dir;
    const std::wstring folder = dir.path() + L"\\";
    const std::wstring writer = HelperProgram(L"log_writer.exe");
    constexpr int kLines = 300;
    // One after the other, then both at once.
    for (const wchar_t* tag : {L"P1", L"P2"}) {
        HANDLE process = StartProcess(L"\"" + writer + L"\" \"" + dir.path() + L"\" " + tag + L" " + std::to_wstring(kLines));
        ASSERT_NE(process, nullptr);
        // Waiting here before the next start fixes the order of the first 600 lines, which the two
        // checks at the end rely on.
        WaitForSingleObject(process, 60000);
        CloseHandle(process);
    }
    HANDLE both[2] = {};
    int index = 0;
    for (const wchar_t* tag : {L"P3", L"P4"}) {
        both[index] = StartProcess(L"\"" + writer + L"\" \"" + dir.path() + L"\" " + tag + L" " + std::to_wstring(kLines));
        ASSERT_NE(both[index], nullptr);
        ++index;
    }
    // TRUE waits for both processes, so the file is read after the last line has been written,
    // provided they end within 60 seconds.
    WaitForMultipleObjects(2, both, TRUE, 60000);
    CloseHandle(both[0]);
    CloseHandle(both[1]);

    // The log is named after the program that writes, so the helper's name is expected and not
    // that of the test program.
    const std::string fileName = TodaysLogName(Narrow(folder), "log_writer.exe");
    const std::vector<std::string> lines = LinesOf(ReadFileBytes(win32::FromUtf8(fileName)));
    ASSERT_EQ(lines.size(), size_t(4 * kLines));
    std::set<std::string> seen;
    const std::regex message(R"(.*\] : (P\d line \d+))");
    for (const std::string& line : lines) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, message)) << line;
        EXPECT_TRUE(std::regex_match(line, kLineShape)) << line;
        seen.insert(match[1]);
    }
    EXPECT_EQ(seen.size(), size_t(4 * kLines));
    // The first process's lines come first, then the second's.
    EXPECT_NE(lines.front().find("P1 line 0"), std::string::npos);
    // P1 fills indexes 0 to 299, so index 300 must hold the first line of P2. The lines of P3 and
    // P4 may mix and are just counted.
    EXPECT_NE(lines[kLines].find("P2 line 0"), std::string::npos);
}

TEST(LoggerFile, PrepareLogFolderMakesTheFoldersUnderLocalAppData)
{
    const std::wstring dock = GetLocalAppDataDirectory() + L"\\Lumen_Dock";
    // Both answers must be taken before PrepareLogFolder runs, or the clean-up could not tell the
    // user's own folders from new ones.
    const bool dockExisted = FileExists(dock);
    const bool logExisted = FileExists(dock + L"\\Log");

    const std::wstring folder = PrepareLogFolder();
    EXPECT_EQ(folder, dock + L"\\Log\\");
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);

    // The inner folder goes first, because RemoveDirectoryW refuses a folder that is not empty.
    // For the same reason a folder that has received files meanwhile stays.
    if (!logExisted)
        RemoveDirectoryW((dock + L"\\Log").c_str());
    if (!dockExisted)
        RemoveDirectoryW(dock.c_str());
}

TEST(LoggerTarget, ConsoleUserDocumentsFolderIsAFolderOrNothing)
{
    const std::string documents = ConsoleUserDocumentsFolder();
    // No folder is a valid answer. Returning here also keeps back() from being called on an empty
    // string.
    if (documents.empty())
        return;
    EXPECT_EQ(documents.back(), '\\');
    const DWORD attributes = GetFileAttributesA(documents.substr(0, documents.size() - 1).c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << documents;
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY) << documents;
}
