#pragma once
// The uninstaller can't delete its own running file; a batch file does it after the process ended.
#include <string>

namespace uninst {

// The batch text for install directory dir: deletes dir\uninstaller.exe (again every second, for
// a minute at most, until the program has ended and its file is gone), with the flag also dir
// with everything in it, then the batch itself. Paths are quoted and their percent signs
// doubled, so that each names exactly one file or directory.
std::wstring SelfRemovalBatchText(const std::wstring& dir, bool removeDirectory);

// Writes the batch in the OEM code page, the one cmd reads it in, as a new file that only SYSTEM
// and the administrators may change. Refuses an existing file, a protected directory and a path
// that the code page can't represent exactly (a replacement would name another file).
bool WriteSelfRemovalBatch(const std::wstring& batchPath, const std::wstring& dir,
                           bool removeDirectory);

// Where the batches go: the system's own temporary folder, which users can't change what an
// administrator put there (unlike their own temporary folder).
std::wstring SelfRemovalFolder();
// Writes the batch under a fresh name there; the batch's path, or empty on failure.
std::wstring WriteFreshSelfRemovalBatch(const std::wstring& dir, bool removeDirectory);

// Writes a fresh batch, raises this process's priority so that it ends before the batch runs,
// tells the shell that the program's file is gone and starts the batch elevated and hidden. The
// caller ends the process at once.
void ScheduleSelfRemoval(const std::wstring& installDir, bool removeDirectory);

}  // namespace uninst
