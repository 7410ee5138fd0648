#pragma once
// The wizard runs from a copy of the program in a fresh folder that only SYSTEM and the
// administrators can write (ElevatedPlaces). The program in the installation then only starts
// its copy and ends: its file is an ordinary file of the installation, removed through the held
// tree like the rest, and once the copy has ended nothing is acted on by a name that a user could
// have replaced; only the copy's own folder goes (SelfRemoval).
//
// The copy learns its installation from its command line, and believes it only when the handles
// it inherits say the same: an elevated process that held the installation's folder started it.
#include <windows.h>

#include <cstdint>
#include <string>

#include "Win32Base/UniqueHandle.h"

namespace uninst {

// What the program hands its copy: its own process (the copy waits for its end, so that its file
// can go), the single-instance lock (held without a gap) and the installation's folder (its
// identity), all as inherited handles, and the folder's path.
struct CopyHandOver {
  uint64_t parent = 0;
  uint64_t lock = 0;
  uint64_t folder = 0;
  std::wstring installDir;
};

// The copy's command line: the program, "/handover", the three handles in decimal and the
// folder, quoted.
std::wstring CopyCommandLine(const std::wstring& copy, const CopyHandOver& handOver);
// Reads a command line that CopyCommandLine made; false for any other (the program as the user
// starts it).
bool ParseCopyCommandLine(const std::wstring& commandLine, CopyHandOver& handOver);

// Whether the open file is the very file this process runs from (by what it is, not what it holds
// or how it is named now).
bool IsRunningProgramFile(HANDLE file);

// Copies the running program into a fresh administrators-only folder and starts the copy with
// the hand-over; true when it runs (the caller ends at once). Only the very file this process
// runs from is copied: a file that took its name meanwhile is refused. False, with nothing left
// behind, when the copy can't be made; why says what failed, for the log.
bool StartCopy(const std::wstring& installDir, HANDLE lock, std::string& why);

// In the copy: checks the hand-over (the folder handle is the folder of that path), waits for the
// program to end, and keeps the lock for the process. False when the hand-over doesn't hold.
bool TakeOverFromProgram(const CopyHandOver& handOver);

// The folder this process runs from when it is such a copy (set by TakeOverFromProgram); empty
// when the program runs where it was installed, or inside another program (the plug-in).
const std::wstring& RunningCopyFolder();

// What the finish page says of the program's own file when it runs from installDir itself (no
// copy could be made): it stays, and the user removes it. Empty otherwise.
std::wstring ProgramStaysNote(const std::wstring& installDir);

// Schedules the removal of the running copy and its folder once this process has ended (once per
// process; nothing when it is no copy). The way taken goes to the log line it returns.
std::string LeaveRunningCopy();

}  // namespace uninst
