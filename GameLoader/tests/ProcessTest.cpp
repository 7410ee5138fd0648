/*
 * Checks the search for the running game, its termination and the start of system programs, using
 * real processes. The fixture starts a helper named tolk.exe for each of its tests and ends it
 * afterwards, while the retry loop is tested with counters alone. Several tests also read the
 * process-wide log, because the messages written on the way are part of what is expected.
 */
#include <gtest/gtest.h>

#include "GameProcess.h"
#include "Logger.h"
#include "ProcessUtils.h"
#include "TestSupport.h"
#include "Win32Base/TextConvert.h"

namespace {

// Reads the file while the logger still has it open, so a line must have reached the file by the
// time the logging call returns.
std::string OwnLog()
{
    return ReadFileBytes(win32::FromUtf8(Logger::instance().fileName()));
}

// A running stand-in for the game program "tolk.exe", ended at the latest with the test.
class RunningGame : public testing::Test {
protected:
    HANDLE process = nullptr;
    DWORD processId = 0;

    // Polls up to 100 times with 50 ms between, about 5 seconds, until the name can be found; the
    // test body then runs whether or not it was.
    void SetUp() override
    {
        process = StartProcess(L"\"" + HelperProgram(L"tolk.exe") + L"\"", &processId);
        ASSERT_NE(process, nullptr);
        // The snapshot sees the process once it has started running.
        for (int i = 0; i < 100 && GetProcessIdByName(L"tolk.exe") == kNoProcessId; ++i)
            Sleep(50);
    }
    // Also runs when SetUp failed, hence the null check. TerminateProcess does not wait for the
    // end, so the wait keeps this process from being found by the next test.
    void TearDown() override
    {
        if (process != nullptr) {
            TerminateProcess(process, 0);
            WaitForSingleObject(process, 5000);
            CloseHandle(process);
        }
    }
};

}  // namespace

// The name is compared with case and in full, although Windows itself ignores case in file names.
TEST_F(RunningGame, IsFoundByItsExactName)
{
    EXPECT_EQ(GetProcessIdByName(L"tolk.exe"), processId);
    EXPECT_EQ(GetProcessIdByName(L"TOLK.exe"), kNoProcessId);
    EXPECT_EQ(GetProcessIdByName(L"Tolk.exe"), kNoProcessId);
    EXPECT_EQ(GetProcessIdByName(L"tolk"), kNoProcessId);
    EXPECT_EQ(GetProcessIdByName(L""), kNoProcessId);
    EXPECT_NE(OwnLog().find("Process32Next processName:tolk.exe"), std::string::npos);
}

TEST_F(RunningGame, IsEndedByCloseRunningGame)
{
    ASSERT_TRUE(GeneralProcessExist());
    EXPECT_NE(OwnLog().find("GeneralProcessExist,GetProcessIdByName tolk.exe idProcess:" + std::to_string(processId)),
              std::string::npos);
    // One round is enough here, and the call further down returns 0 because nothing is left to
    // close.
    EXPECT_EQ(CloseRunningGameOnWorker(), 1);
    EXPECT_EQ(WaitForSingleObject(process, 5000), WAIT_OBJECT_0);
    EXPECT_FALSE(GeneralProcessExist());
    EXPECT_EQ(CloseRunningGame(), 0);
}

TEST(SystemProgram, IsNamedByItsFullPathInTheSystemFolder)
{
    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    const std::wstring taskkill = SystemProgramPath(L"taskkill.exe");
    EXPECT_EQ(taskkill, std::wstring(system) + L"\\taskkill.exe");
    EXPECT_TRUE(FileExists(taskkill));

    // A program of the same name in the current folder is never the one that runs.
    TempDir dir;
    WriteFileBytes(dir.file(L"taskkill.exe"), "not a program");
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    SetCurrentDirectoryW(dir.path().c_str());
    // The "/?" argument just prints the help, so nothing is ended by this run.
    EXPECT_TRUE(RunHidden(SystemProgramPath(L"taskkill.exe"), L"/?"));
    EXPECT_FALSE(RunHidden(L"", L"/?"));
    // Restored before dir is destroyed, since Windows does not remove a folder that is the current
    // directory of a process.
    SetCurrentDirectoryW(previous);
}

// The log shows the path taken on failure: a first attempt to open the process, then the debug
// privilege, then a second attempt. Each message is searched for separately, so their order is not
// checked.
TEST(KillProcess, ReportsAProcessThatCannotBeOpened)
{
    const DWORD missing = 0x7FFFFFF0;
    EXPECT_FALSE(KillProcess(missing));
    const std::string log = OwnLog();
    const std::string id = std::to_string(missing);
    EXPECT_NE(log.find("[ProcessUtils.cpp<"), std::string::npos);
    EXPECT_NE(log.find("KillProcess] : OpenProcess1 " + id + " falsed code:"), std::string::npos);
    EXPECT_NE(log.find("KillProcess] : EnableDebugPrivilege " + id), std::string::npos);
    EXPECT_NE(log.find("KillProcess] : OpenProcess2 " + id + " falsed code:"), std::string::npos);
}

TEST(CloseRunningGameLoop, GivesUpAfterThirtyAttempts)
{
    const struct {
        int survivesKills;  // kills needed before the process is gone; -1 never
        int attempts;
    } cases[] = {{0, 0}, {1, 1}, {3, 3}, {30, 30}, {-1, 30}};
    for (const auto& c : cases) {
        int kills = 0;
        int pauses = 0;
        // The first lambda answers whether the process still runs. With survivesKills = 3 it is
        // true after 0, 1 and 2 kills and false after 3, giving 3 attempts. The result 30 can mean
        // success on the last attempt or giving up, as the last two cases show.
        const int attempts = RetryUntilGone([&] { return c.survivesKills < 0 || kills < c.survivesKills; },
                                            [&] { ++kills; }, [&] { ++pauses; }, 30);
        EXPECT_EQ(attempts, c.attempts) << c.survivesKills;
        EXPECT_EQ(kills, c.attempts) << c.survivesKills;
        EXPECT_EQ(pauses, c.attempts) << c.survivesKills;
    }
}
