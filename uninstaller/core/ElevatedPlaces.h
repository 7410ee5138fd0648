#pragma once
// Where the elevated uninstaller creates, writes or starts anything outside the installation's
// held tree, and why no standard user can change what it acts on there. A game installed outside
// Program Files usually lets every signed-in user modify its folder, and a user's environment
// (TEMP, HKCU\Environment, HKCU\Software\Classes) is his to change: the program acts by name
// only in folders that just SYSTEM and the administrators may write, found through the system
// (never the user's environment), made new or opened as themselves and held while used.
//
// - Its running copy (ProgramCopy): the wizard runs from a fresh folder below %SystemRoot%\Temp,
//   made new with a descriptor that lets only SYSTEM and the administrators in. The program's
//   file in the installation is then an ordinary file of the held tree. Once the copy has ended,
//   only that folder is acted on by name (SelfRemoval): by cmd, or at the next start of Windows.
// - The self-removal's batch (SelfRemoval): a new file, never an existing one, in
//   %SystemRoot%\Temp, with the same descriptor; cmd is started from the system folder by its
//   full path, with the paths in variables.
// - The removal log (RemovalLog): %SystemRoot%\Logs\tolk2, made with a descriptor that lets only
//   SYSTEM and the administrators write (users may read what was removed), held as itself; each
//   log is a new file made through that handle.
// - The licence and privacy pages (PageOpener, DesktopShell): started by the desktop's shell as the
//   signed-in user, or shown as an address; never started by this process.
// - Libraries: only those the system keeps as known libraries are imported by name; every other
//   one is bound from the system folder at its first call.
// Everything inside the installation goes through RemovalRoot and HeldTree.
#include <windows.h>

#include <string>

#include "Win32Base/UniqueHandle.h"

namespace uninst {

// SYSTEM and the administrators, nobody else; not inherited from the parent.
extern const wchar_t kAdministratorsOnly[];
// The same, and users may read and list: a log that support staff read without elevation.
extern const wchar_t kAdministratorsWriteUsersRead[];

// The system folder (System32 as this process sees it), where cmd is started from; empty when it
// can't be had.
std::wstring SystemFolder();

// %SystemRoot%\Temp and %SystemRoot%\Logs\tolk2, as the system names its own folder; empty when
// it can't be had.
std::wstring SystemTempFolder();
std::wstring RemovalLogFolderPath();

// A folder opened as itself (a link in its place is refused), held while the program uses it.
struct HeldPlace {
  win32::UniqueHandle handle;
  std::wstring path;
};

// Opens a folder of the system's own (the Windows folder's Temp) by its path, and holds it.
bool HoldSystemFolder(const std::wstring& path, HeldPlace& place);

// Makes a new folder "<parent>\<stem>-<process>-<n>" with the descriptor (SDDL); never takes one
// that exists (someone else's, or a link). False when none could be made.
bool MakeFreshFolder(const std::wstring& parent, const std::wstring& stem, const wchar_t* sddl,
                     HeldPlace& place);

// Opens the folder path as itself, first making it with the descriptor when it is missing. False
// for a link, a file, or a folder that can't be opened.
bool OpenOrMakeFolder(const std::wstring& path, const wchar_t* sddl, HeldPlace& place);

// A new file `name` in the held folder, made through its handle (never one that exists: a link or
// a hard link someone put there first is not opened). With a descriptor (SDDL) when one is given,
// else the folder's inherited one. The handle is checked to be a plain file with one name.
win32::UniqueHandle MakeNewFile(const HeldPlace& place, const std::wstring& name, DWORD access,
                                const wchar_t* sddl, DWORD& error);

// A new file "<stem>-<process>-<n><extension>" in the held folder, as MakeNewFile makes one; path
// receives its full path. Empty when none could be made.
win32::UniqueHandle MakeFreshFile(const HeldPlace& folder, const std::wstring& stem, const std::wstring& extension,
                                  DWORD access, const wchar_t* sddl, std::wstring& path);

// Marks what the handle holds for deletion (opened with DELETE): it goes when its last handle
// closes, whatever bears its name by then.
void DeleteThroughHandle(HANDLE handle);

// The descriptor an SDDL text describes, for the calls that take one; null when it is not valid.
win32::LocalMemory DescriptorFromSddl(const wchar_t* sddl);

}  // namespace uninst
