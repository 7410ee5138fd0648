#pragma once
// The uninstaller's file-system object. Paths are 8-bit text in the ANSI code page; the object
// converts them with the file system's code page and hands listed paths back the same way.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FileIdentity.h"

namespace uninst {

class HeldRoot;

// What stands at a path, the path's last element taken as it is (a link is not followed).
enum class EntryKind { Missing, File, Directory, Link };

// The parent of an entry that lies directly in the listed root.
constexpr size_t kNoParent = static_cast<size_t>(-1);

// One entry of a tree listing, as the listing found it. A link (a reparse point: a junction, a
// symbolic link) is never entered; only the link itself belongs to the tree.
struct TreeEntry {
  std::wstring path;             // the full path, for the user and the log
  std::wstring name;             // its element, as its folder lists it
  size_t parent = kNoParent;     // the listing's index of the folder that holds it
  EntryKind kind = EntryKind::File;
  bool readOnly = false;
  FileIdentity identity;         // a folder's as its handle reports it; a file's as listed
};

// Why an entry of a tree was or wasn't removed.
enum class RemoveStatus {
  Removed,
  AlreadyGone,   // vanished since the listing: nothing to do
  InUse,         // open elsewhere
  AccessDenied,  // the entry's or its folder's permissions
  NotEmpty,      // a folder that still holds something
  LinkKept,      // a link that this system can't remove without reaching its target
  Outside,       // the name now leads out of the folder being removed (a link put in its way)
  Failed,        // anything else
};

// Where a tree listing stopped.
struct ListFailure {
  std::wstring dir;
  unsigned long error = 0;
};

class file_util {
 public:
  file_util() = default;
  file_util(const file_util&) = delete;
  file_util& operator=(const file_util&) = delete;

  // Files directly in dir whose names match a wildcard pattern such as "*.lnk".
  virtual int ListMatchingFiles(const std::string& dir, const std::string& pattern,
                                std::vector<std::string>& list);
  // Regular files (directories) under dir, appended to list in enumeration order, parents before
  // their contents. Returns the new length, -1 when dir doesn't exist, -2 when it isn't a
  // directory. Links to directories are listed but never entered, so a listing can't leave dir.
  virtual int ListFiles(const std::string& dir, std::vector<std::string>& list, bool recursive);
  virtual int ListDirectories(const std::string& dir, std::vector<std::string>& list,
                              bool recursive);
  virtual bool IsFile(const std::string& path);
  virtual bool IsDirectory(const std::string& path);
  virtual std::wstring FileName(const std::wstring& path, bool withExtension);
  virtual std::string FileName(const std::string& path, bool withExtension);
  virtual bool WriteFile(const std::string& path, const std::string& bytes);
  virtual std::string ReadText(const std::string& path);
  virtual std::wstring ReadText(const std::wstring& path);
  // Whether something is there; a link counts by its target, so a dangling link is nothing.
  virtual bool Exists(const std::wstring& path);
  virtual bool Exists(const std::string& path);
  // Removes a file, or a directory with everything in it. Goes on past entries that can't be
  // removed; false when anything is left or nothing was there. A link is removed, never followed.
  virtual bool RemoveAll(const std::wstring& path);
  virtual bool RemoveAll(const std::string& path);
  virtual bool Rename(const std::string& from, const std::string& to);
  virtual bool CreateDirectories(const std::wstring& path);
  virtual bool CreateDirectories(const std::string& path);
  // Reads the first min(size, capacity) bytes; 0 when the file doesn't exist.
  virtual uint64_t ReadFile(const std::string& path, char* buffer, uint64_t capacity);
  // The size of the file, or of a link's target; 0 for a directory or nothing.
  virtual uint64_t FileSize(const std::string& path);
  virtual std::string DirectoryPart(const std::string& path);
  virtual ~file_util() = default;

  // The removal's operations: everything goes through the handle of a root that RemovalRoot
  // opened and judged (see HeldTree).
  virtual bool ListTree(HeldRoot& root, std::vector<TreeEntry>& entries, ListFailure& failure);
  virtual RemoveStatus RemoveEntry(HeldRoot& root, const std::vector<TreeEntry>& entries, size_t index);
  virtual RemoveStatus RemoveRoot(HeldRoot& root);
};

// A full path in the form the wide file APIs take at any length ("\\?\C:\...").
std::wstring ExtendedPath(const std::wstring& path);
// The full path of a path (".", ".." and separators resolved as text; nothing followed).
std::wstring FullPath(const std::wstring& path);

// Converts with the code page the file APIs use for 8-bit names.
std::wstring FileSystemPath(const std::string& path);
std::string FileSystemText(const std::wstring& path);

// The process-wide object. The entry owns one through ProcessFileUtil; code that runs without
// one (a test, a worker that outlived the entry) gets a plain object.
file_util& CurrentFileUtil();

class ProcessFileUtil {
 public:
  explicit ProcessFileUtil(std::unique_ptr<file_util> object = std::make_unique<file_util>());
  ~ProcessFileUtil();
  ProcessFileUtil(const ProcessFileUtil&) = delete;
  ProcessFileUtil& operator=(const ProcessFileUtil&) = delete;

 private:
  std::unique_ptr<file_util> object_;
};

}  // namespace uninst
