#pragma once
// What a removal removed and what it left, with the reason: written as lines for support, and
// told to the user on the finish page.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "FileUtil.h"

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
  explicit RemovalLog(Sink sink = Sink()) : sink_(std::move(sink)) {}
  void Removed(const std::wstring& path) const;
  void Gone(const std::wstring& path) const;
  void Kept(const Leftover& leftover) const;
  void Note(const std::string& line) const;

 private:
  Sink sink_;
};

// Writes each line to the standard error stream (beside the reports' transfer log) and to
// "tolk2_uninstall.log" in the user's temporary folder, which outlives the installation.
RemovalLog::Sink StandardRemovalLogSink();
std::wstring RemovalLogPath();

// The finish page's account of what stayed (at most `shown` entries named, then a count); empty
// when nothing stayed.
std::wstring LeftoverText(const std::vector<Leftover>& leftovers, size_t shown = 4);

}  // namespace uninst
