#pragma once
// What a removal removed and what it left, with the reason: written as lines for support, and
// told to the user on the finish page.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "FileUtil.h"
#include "Win32Base/UniqueHandle.h"

namespace uninst {

// Why something stayed that a removal would otherwise have taken.
enum class LeftReason {
  InUse,
  AccessDenied,
  NotEmpty,
  Link,              // a link: its target was not touched
  Outside,           // the name led out of the folder being removed
  Failed,
  ResourcesKept,     // the user kept the local resource files
  ResourcesRefused,  // the recorded resource folder is not one the uninstaller may delete
  OwnProgram,        // the running uninstaller's own file, where it runs from the installation
};

struct Leftover {
  std::wstring path;
  LeftReason reason;
  std::wstring detail;  // for a refused resource folder: why
};

LeftReason LeftReasonFor(RemoveStatus status);
// Short English words for the log; the user's wording for the finish page.
const char* LogWord(LeftReason reason);
std::wstring UserWording(LeftReason reason);

// The removal log: one line per entry, "removed <path>" or "kept <path>: <reason>", UTF-8.
class RemovalLog {
 public:
  using Sink = std::function<void(const std::string& line)>;
  // file: where the sink keeps the lines, for the user to be told; empty when nowhere.
  explicit RemovalLog(Sink sink = Sink(), std::wstring file = std::wstring())
      : sink_(std::move(sink)), file_(std::move(file)) {}
  const std::wstring& file() const { return file_; }
  void Removed(const std::wstring& path) const;
  void Gone(const std::wstring& path) const;
  void Kept(const Leftover& leftover) const;
  void Note(const std::string& line) const;

 private:
  Sink sink_;
  std::wstring file_;
};

// A log file of this removal's own in folder (made, for administrators to write, when missing;
// refused when it is a link): always a new file, under a fresh name
// ("tolk2_uninstall-<date>-<time>-<process>.log", with "-2", "-3"... when that is taken), made
// through the folder's handle, never one that exists already (a link or a file that someone else
// put there), and only kept when it is a plain file with a single name. path receives its full
// path; empty handle on failure.
win32::UniqueHandle CreateRemovalLogFile(const std::wstring& folder, std::wstring& path);

// %SystemRoot%\Logs\tolk2: only administrators write there, and it outlives the installation.
// Never the user's temporary folder, which the user may point anywhere.
std::wstring RemovalLogFolder();

// Writes each line to the standard error stream (beside the reports' transfer log) and to a log
// file of its own in RemovalLogFolder().
RemovalLog StandardRemovalLog();

// The finish page's account of what stayed (at most `shown` entries named, then a count and
// where the log is); empty when nothing stayed.
std::wstring LeftoverText(const std::vector<Leftover>& leftovers, const std::wstring& logFile,
                          size_t shown = 4);

}  // namespace uninst
