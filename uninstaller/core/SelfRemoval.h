#pragma once
// The uninstaller can't delete its own running file. It runs from a copy in a fresh folder that
// only administrators can write (ProgramCopy); once the copy has ended, the copy's file and that
// folder are removed: the file by its name, the folder only if it is empty. Nothing is acted on
// by name after the program has ended but in that folder, where no user can put anything.
#include <windows.h>

#include <string>

#include "Win32Base/UniqueHandle.h"

namespace uninst {

// The two environment variables through which the helper receives the paths: cmd expands each
// once and never reads the value as commands, so a path is neither re-read in a code page nor
// taken for cmd syntax ("&", "%", "^", any letter of any script).
extern const wchar_t kSelfRemovalProgramVariable[];
extern const wchar_t kSelfRemovalFolderVariable[];

// The helper's batch: deletes the program's file, trying once a second for a minute at most
// until the program has ended, then (with removeDirectory) the folder if it is empty, then
// itself. It names the paths only through the two variables, so its text is plain ASCII in any
// code page.
std::string SelfRemovalBatchText(bool removeDirectory);

// Where the batches go: the system's own temporary folder, in which users can't change what an
// administrator put there (unlike their own temporary folder).
std::wstring SelfRemovalFolder();

enum class SelfRemovalWay {
  Helper,     // cmd, started when the program ends
  AtRestart,  // the system removes them when it starts again
  None,       // the user has to
};

struct SelfRemovalPlan {
  SelfRemovalWay way = SelfRemovalWay::None;
  std::wstring note;  // what the finish page tells the user; empty for the helper
};

// Which way works for folder dir: the helper when cmd is there and the path fits cmd's line and
// holds no percent sign; else at the next start when the process may ask for it (administrators
// may); else none.
SelfRemovalPlan PlanSelfRemoval(const std::wstring& dir, bool cmdAvailable, bool mayScheduleAtRestart);
// The same with this machine's facts.
SelfRemovalPlan PlanSelfRemovalHere(const std::wstring& dir);

// Schedules the removal of dir\uninstaller.exe and, with removeDirectory, of dir once it is
// empty, in the way PlanSelfRemovalHere chooses. The caller ends the process at once. The
// helper's process handle goes to helper when asked (for a caller that waits for it). False when
// nothing could be scheduled.
// The way taken goes to used when asked (None when nothing could be scheduled).
bool ScheduleSelfRemoval(const std::wstring& dir, bool removeDirectory,
                         win32::UniqueHandle* helper = nullptr, SelfRemovalWay* used = nullptr);

// The removal log's last line: what was scheduled for dir\uninstaller.exe (and dir), and how.
// The helper runs after the program and its log have ended, so the line says what to look at.
std::string SelfRemovalLogLine(const std::wstring& dir, bool removeDirectory, SelfRemovalWay way);

}  // namespace uninst
