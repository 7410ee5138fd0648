#pragma once
// The few file-system calls that the removal makes through handles: a name opened relative to a
// folder that is held open, what a handle holds (its attributes, its identity, its object name,
// its number of names) and a folder read through its own handle. Nothing here takes a full path.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FileIdentity.h"
#include "Win32Base/UniqueHandle.h"

namespace uninst {

// One entry of a folder as the folder's own listing reports it: its long name, its short (8.3)
// name where it has one, its attributes and its 64-bit file number.
struct FolderEntry {
  std::wstring name;
  std::wstring shortName;
  DWORD attributes = 0;
  uint64_t fileId = 0;
};

// Opens name (one element, no separators) in the folder that `folder` holds, as itself where the
// system honours it (a link is opened as the link). `options` are NtCreateFile's (for example
// FILE_DIRECTORY_FILE; FILE_SYNCHRONOUS_IO_NONALERT for a handle that is read or listed through);
// error receives the Windows error of a failure.
win32::UniqueHandle OpenInFolder(HANDLE folder, const std::wstring& name, DWORD access, DWORD share,
                                 unsigned long options, DWORD& error);

// Makes name (one element) in the folder that `folder` holds, only when nothing bears that name
// yet (a link or file someone put there first is never opened), with the security descriptor
// given (null: inherited from the folder). `options` as above (FILE_DIRECTORY_FILE for a folder).
win32::UniqueHandle CreateInFolder(HANDLE folder, const std::wstring& name, DWORD access, DWORD share,
                                   unsigned long options, void* descriptor, DWORD& error);

// Reads every entry of the folder through its handle ("." and ".." left out). False with the
// error when the listing stopped early.
bool ReadFolder(HANDLE folder, std::vector<FolderEntry>& entries, DWORD& error);

DWORD HandleAttributes(HANDLE handle);  // INVALID_FILE_ATTRIBUTES when it can't be read
bool HandleIdentity(HANDLE handle, FileIdentity& identity);
// Only the 64-bit file number, which listings report too: what tells the objects of one volume
// apart, far cheaper than the volume's serial number, which some systems look up on every call.
bool HandleFileNumber(HANDLE handle, uint64_t& number);
// The number of names (hard links) of the file; 0 when it can't be read.
DWORD HandleLinkCount(HANDLE handle);
// The object manager's name of what the handle holds: a link that the system followed names its
// target. Empty when it can't be read.
std::wstring HandleObjectName(HANDLE handle);

// Whether object name `name` is `root` or lies under it, without regard to case.
bool ObjectNameAtOrUnder(const std::wstring& name, const std::wstring& root);
// Strictly under it.
bool ObjectNameUnder(const std::wstring& name, const std::wstring& root);

// Whether two element names are one, as the file system compares them (without regard to case).
bool SameElementName(const std::wstring& a, const std::wstring& b);

}  // namespace uninst
