#pragma once
// The uninstaller's file-system object. Paths are 8-bit text in the ANSI code page; the object
// converts them with the file system's code page and hands listed paths back the same way.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace uninst {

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
};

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
