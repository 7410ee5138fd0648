// What the removal log and the error stream tell support and installer authors: what stayed and
// why, what the self-removal takes, what a clean-up could not read, and reports that can't go.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "RecordingObserver.h"
#include "RemovalEngine.h"
#include "RemovalLog.h"
#include "SelfRemoval.h"
#include "TestSupport.h"
#include "UninstallReports.h"
#include "Win32Base/TextConvert.h"

using namespace testing_support;

namespace {

// The lines a removal logs, in order.
struct LogLines {
  std::shared_ptr<std::vector<std::string>> lines = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
  uninst::RemovalLog log() const {
    auto l = lines;
    auto m = mutex;
    return uninst::RemovalLog([l, m](const std::string& line) {
      std::lock_guard<std::mutex> lock(*m);
      l->push_back(line);
    });
  }
  bool Has(const std::string& line) const {
    std::lock_guard<std::mutex> lock(*mutex);
    for (const std::string& l : *lines)
      if (l == line) return true;
    return false;
  }
  std::string All() const {
    std::lock_guard<std::mutex> lock(*mutex);
    std::string all;
    for (const std::string& l : *lines) all += l + "\n";
    return all;
  }
};

// What the error stream receives while the object lives.
class CapturedStderr {
 public:
  CapturedStderr() : dir_("stderr"), path_(dir_.path() + "\\stderr.txt") {
    std::fflush(stderr);
    saved_ = _dup(_fileno(stderr));
    const int file = _open(path_.c_str(), _O_CREAT | _O_TRUNC | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    _dup2(file, _fileno(stderr));
    _close(file);
  }
  ~CapturedStderr() { Restore(); }
  std::string Text() {
    Restore();
    return ReadBytes(path_);
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    _dup2(saved_, _fileno(stderr));
    _close(saved_);
    saved_ = -1;
  }
  TempDir dir_;
  std::string path_;
  int saved_ = -1;
};

class HeldOpen {
 public:
  explicit HeldOpen(const std::string& path)
      : handle_(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~HeldOpen() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// A small installation: a program, a data file and the default resource folder.
class SmallInstallation : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDirs(d_ + "\\assetbundleres\\maps");
    WriteBytes(d_ + "\\Korvane.exe", "exe");
    WriteBytes(d_ + "\\uninstaller.exe", "uninstaller");
    WriteBytes(d_ + "\\assetbundleres\\maps\\one.pak", "pak");
  }
  void WriteSettings(const std::string& body) { WriteBytes(d_ + "\\installer.ini", body); }
  std::string WideToUtf8(const std::string& ansi) const { return win32::ToUtf8(win32::FromAnsi(ansi)); }

  TempDir root_{"reporting"};
  const std::string d_ = root_.path() + "\\game";
  TempRegistryKey key_{"reporting"};
};

}  // namespace

// The user kept the resources: the log names them as kept and counts them among what stayed,
// on both the reinstall clean-up and the uninstaller's own removal.
TEST_F(SmallInstallation, KeptResourcesAreLoggedAndCounted) {
  WriteSettings("[Settings]\nINSTDIR=" + d_ + "\nREGISTER_KEY=" + key_.path() + "\n");
  const std::string resources = WideToUtf8(d_ + "\\assetbundleres");
  {
    SCOPED_TRACE("clean-up");
    LogLines lines;
    RecordingObserver observer(/*keepResources=*/true);
    EXPECT_EQ(uninst::RemoveOldInstallation(win32::FromAnsi(d_), observer, uninst::CurrentFileUtil(), lines.log()),
              uninst::CleanupResult::Removed);
    EXPECT_TRUE(PathExists(d_ + "\\assetbundleres\\maps\\one.pak"));
    EXPECT_TRUE(lines.Has("kept " + resources + ": resources kept at the user's request")) << lines.All();
    EXPECT_TRUE(lines.Has("finished " + WideToUtf8(d_) + ": 1 left")) << lines.All();
  }
  {
    SCOPED_TRACE("uninstaller");
    WriteBytes(d_ + "\\uninstaller.exe", "uninstaller");
    LogLines lines;
    RecordingObserver observer(/*keepResources=*/true);
    uninst::RemoveInstallation(uninst::RemovalJob(win32::FromAnsi(d_), L"", key_.path(), ""), observer,
                               uninst::CurrentFileUtil(), lines.log());
    EXPECT_TRUE(lines.Has("kept " + resources + ": resources kept at the user's request")) << lines.All();
    EXPECT_TRUE(lines.Has("finished " + WideToUtf8(d_) + ": 1 left")) << lines.All();
  }
}

// An uninstaller that runs from its installation (no copy could be made) can't remove its own
// file: the log says so, and it is no leftover (the finish page's note speaks of it).
TEST_F(SmallInstallation, TheRunningProgramInItsInstallationIsNoLeftover) {
  HeldOpen running(d_ + "\\uninstaller.exe");
  ASSERT_TRUE(running.held());
  LogLines lines;
  RecordingObserver observer;
  const uninst::RemovalOutcome outcome = uninst::RemoveInstallation(
      uninst::RemovalJob(win32::FromAnsi(d_), L"", key_.path(), ""), observer, uninst::CurrentFileUtil(),
      lines.log());
  const std::string program = WideToUtf8(d_ + "\\uninstaller.exe");
  EXPECT_TRUE(lines.Has("kept " + program + ": the running uninstaller, which can't remove its own file"))
      << lines.All();
  EXPECT_TRUE(lines.Has("finished " + WideToUtf8(d_) + ": 0 left")) << lines.All();
  EXPECT_TRUE(outcome.leftovers.empty());
  EXPECT_EQ(observer.leftovers().find(L"uninstaller.exe"), std::wstring::npos);
}

// The self-removal runs after the program and its log have ended: the last line says what was
// arranged, and how to tell whether it happened.
TEST(SelfRemovalLog, SaysWhatWasArrangedForTheProgram) {
  const struct {
    uninst::SelfRemovalWay way;
    bool removeDirectory;
    std::string expected;
  } cases[] = {
      {uninst::SelfRemovalWay::Helper, true,
       "self-removal started: C:\\Game\\uninstaller.exe and then its folder, if empty, removed by cmd within a "
       "minute of this program's end (not logged; see whether it is gone)"},
      {uninst::SelfRemovalWay::Helper, false,
       "self-removal started: C:\\Game\\uninstaller.exe removed by cmd within a minute of this program's end "
       "(not logged; see whether it is gone)"},
      {uninst::SelfRemovalWay::AtRestart, true,
       "self-removal scheduled: C:\\Game\\uninstaller.exe and then its folder, if empty, removed at the next "
       "start of Windows"},
      {uninst::SelfRemovalWay::None, true,
       "self-removal not possible: C:\\Game\\uninstaller.exe stays; remove it by hand"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(uninst::SelfRemovalLogLine(L"C:\\Game", c.removeDirectory, c.way), c.expected);
  }
}

// A clean-up of an installation whose installer.ini can't be used: the player sees the damaged
// installation's box, the log tells the installer's author what was missing.
TEST_F(SmallInstallation, ACleanUpThatCantReadTheInstallationSaysWhatWasMissing) {
  const struct {
    const char* name;
    bool writeSettings;
    std::string settings;
    std::string expected;
  } cases[] = {
      {"no INSTDIR", true, "[Settings]\nREGISTER_KEY=" + key_.path() + "\n",
       "its installer.ini names no INSTDIR in [Settings]"},
      {"empty INSTDIR", true, "[Settings]\nINSTDIR=\n", "its installer.ini names no INSTDIR in [Settings]"},
      {"no installer.ini", false, "", "no installer.ini could be read in it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileA((d_ + "\\installer.ini").c_str());
    if (c.writeSettings) WriteSettings(c.settings);
    LogLines lines;
    RecordingObserver observer;
    EXPECT_EQ(uninst::RemoveOldInstallation(win32::FromAnsi(d_), observer, uninst::CurrentFileUtil(), lines.log()),
              uninst::CleanupResult::NoSettings);
    EXPECT_TRUE(lines.Has("nothing removed from " + WideToUtf8(d_) + ": " + c.expected)) << lines.All();
    EXPECT_TRUE(PathExists(d_ + "\\Korvane.exe"));
  }
  LogLines lines;
  RecordingObserver observer;
  const std::string missing = d_ + "\\not-there";
  EXPECT_EQ(uninst::RemoveOldInstallation(win32::FromAnsi(missing), observer, uninst::CurrentFileUtil(), lines.log()),
            uninst::CleanupResult::NoSettings);
  EXPECT_TRUE(lines.Has("nothing removed from " + WideToUtf8(missing) + ": no such folder")) << lines.All();
}

// Without an address a report is not attempted: one line says which and why, and the transfer
// library is never asked (it would print "URL using bad/illegal format").
TEST(ReportsWithoutAddress, AreSkippedWithOneLine) {
  uninst::ReasonSelection reasons{};
  reasons[1] = true;
  CapturedStderr captured;
  uninst::SendUninstallEvent("", "{guid}", 1, 2, 3, uninst::kUninstallEventType);
  uninst::SendUninstallEvent("http://127.0.0.1:9/log", "", 1, 2, 3, uninst::kUninstallEventType);
  uninst::SendFeedbackReport(reasons, uninst::ReasonTexts(), "{guid}", "");
  const std::string text = captured.Text();
  EXPECT_EQ(text,
            "uninstall event not sent: no address (stat_log_url) configured\n"
            "uninstall event not sent: no GUID in the registry\n"
            "feedback report not sent: no address (pcdn_root_url) configured\n");
  EXPECT_EQ(text.find("libcurl"), std::string::npos);
}
