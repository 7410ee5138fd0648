#include "FileUtil.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

#include "HeldTree.h"
#include "TextUtil.h"
#include "Win32Base/TextConvert.h"
#include "Win32Base/UniqueHandle.h"

namespace uninst {

namespace {

UINT FileCodePage() { return AreFileApisANSI() ? CP_ACP : CP_OEMCP; }

bool IsDotEntry(const wchar_t* name) {
  return (name[0] == L'.' && name[1] == 0) || (name[0] == L'.' && name[1] == L'.' && name[2] == 0);
}

// Opening without asking for access follows links to their target; a dangling link fails.
win32::UniqueHandle OpenFollowingLinks(const std::wstring& path) {
  return win32::UniqueHandle(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

DWORD Attributes(const std::wstring& path) {
  return path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
}

enum class Want { Files, Directories };

// Depth-first in enumeration order. Entries whose type can't be read are skipped, and a
// directory that can't be opened contributes nothing: the caller goes on with what was listed.
void Walk(const std::wstring& dir, Want want, bool recursive, std::vector<std::string>& list) {
  WIN32_FIND_DATAW data;
  win32::FindHandle find(FindFirstFileW((dir + L"\\*").c_str(), &data));
  if (!find) return;
  do {
    if (IsDotEntry(data.cFileName)) continue;
    const std::wstring path = dir + L"\\" + data.cFileName;
    const bool isDir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool isLink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (isDir) {
      if (want == Want::Directories) list.push_back(FileSystemText(path));
      if (recursive && !isLink) Walk(path, want, recursive, list);
    } else if (want == Want::Files) {
      list.push_back(FileSystemText(path));
    }
  } while (FindNextFileW(find.get(), &data));
}

int List(const std::string& dir, std::vector<std::string>& list, bool recursive, Want want) {
  const std::wstring wide = FileSystemPath(dir);
  const DWORD attributes = Attributes(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES) return -1;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return -2;
  Walk(wide, want, recursive, list);
  return static_cast<int>(list.size());
}

bool RemoveFileEntry(const std::wstring& path, DWORD attributes) {
  // A read-only file would stay behind and keep its directory alive.
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return RemoveDirectoryW(path.c_str()) != 0;
  return DeleteFileW(path.c_str()) != 0;
}

bool RemoveTree(const std::wstring& path, DWORD attributes) {
  const bool isDir = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const bool isLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (!isDir || isLink) return RemoveFileEntry(path, attributes);
  bool complete = true;
  WIN32_FIND_DATAW data;
  {
    win32::FindHandle find(FindFirstFileW((path + L"\\*").c_str(), &data));
    if (find) {
      do {
        if (IsDotEntry(data.cFileName)) continue;
        if (!RemoveTree(path + L"\\" + data.cFileName, data.dwFileAttributes)) complete = false;
      } while (FindNextFileW(find.get(), &data));
    }
  }
  return RemoveFileEntry(path, attributes) && complete;
}

std::atomic<file_util*> g_processObject{nullptr};

size_t LastSeparator(const std::string& path) { return path.find_last_of("\\/"); }

}  // namespace

std::wstring FileSystemPath(const std::string& path) { return win32::Widen(FileCodePage(), path); }

std::string FileSystemText(const std::wstring& path) { return win32::Narrow(FileCodePage(), path); }

int file_util::ListMatchingFiles(const std::string& dir, const std::string& pattern,
                                 std::vector<std::string>& list) {
  const std::wstring wide = FileSystemPath(dir);
  const DWORD attributes = Attributes(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES) return -1;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return -2;
  WIN32_FIND_DATAW data;
  win32::FindHandle find(FindFirstFileW((wide + L"\\" + FileSystemPath(pattern)).c_str(), &data));
  if (find) {
    do {
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        list.push_back(dir + "\\" + FileSystemText(data.cFileName));
      }
    } while (FindNextFileW(find.get(), &data));
  }
  return static_cast<int>(list.size());
}

int file_util::ListFiles(const std::string& dir, std::vector<std::string>& list, bool recursive) {
  return List(dir, list, recursive, Want::Files);
}

int file_util::ListDirectories(const std::string& dir, std::vector<std::string>& list,
                               bool recursive) {
  return List(dir, list, recursive, Want::Directories);
}

bool file_util::IsFile(const std::string& path) {
  const DWORD a = Attributes(FileSystemPath(path));
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool file_util::IsDirectory(const std::string& path) {
  const DWORD a = Attributes(FileSystemPath(path));
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring file_util::FileName(const std::wstring& path, bool withExtension) {
  const auto cut = path.find_last_of(L"\\/");
  std::wstring name = cut == std::wstring::npos ? path : path.substr(cut + 1);
  if (!withExtension) {
    const auto dot = name.rfind(L'.');
    if (dot != std::wstring::npos && dot > 0) name.erase(dot);
  }
  return name;
}

std::string file_util::FileName(const std::string& path, bool withExtension) {
  return FileSystemText(FileName(FileSystemPath(path), withExtension));
}

bool file_util::WriteFile(const std::string& path, const std::string& bytes) {
  const std::wstring wide = FileSystemPath(path);
  if (Attributes(wide) != INVALID_FILE_ATTRIBUTES) DeleteFileW(wide.c_str());
  win32::UniqueHandle file(CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    if (!::WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr) || written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

std::string file_util::ReadText(const std::string& path) {
  const uint64_t size = FileSize(path);
  if (size == 0 || size > 0x7fffffff) return std::string();
  std::string text(static_cast<size_t>(size), '\0');
  text.resize(static_cast<size_t>(ReadFile(path, &text[0], size)));
  return text;
}

std::wstring file_util::ReadText(const std::wstring& path) {
  return FileSystemPath(ReadText(FileSystemText(path)));
}

bool file_util::Exists(const std::wstring& path) {
  const DWORD attributes = Attributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
  return static_cast<bool>(OpenFollowingLinks(path));
}

bool file_util::Exists(const std::string& path) { return Exists(FileSystemPath(path)); }

bool file_util::RemoveAll(const std::wstring& path) {
  const DWORD attributes = Attributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  return RemoveTree(path, attributes);
}

bool file_util::RemoveAll(const std::string& path) { return RemoveAll(FileSystemPath(path)); }

bool file_util::Rename(const std::string& from, const std::string& to) {
  return MoveFileExW(FileSystemPath(from).c_str(), FileSystemPath(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING) != 0;
}

bool file_util::CreateDirectories(const std::wstring& path) {
  if (path.empty()) return false;
  const DWORD attributes = Attributes(path);
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const auto cut = path.find_last_of(L"\\/");
  if (cut != std::wstring::npos && cut > 0 && path[cut - 1] != L':') {
    CreateDirectories(path.substr(0, cut));
  }
  return CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool file_util::CreateDirectories(const std::string& path) {
  return CreateDirectories(FileSystemPath(path));
}

uint64_t file_util::ReadFile(const std::string& path, char* buffer, uint64_t capacity) {
  win32::UniqueHandle file(CreateFileW(FileSystemPath(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return 0;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) return 0;
  uint64_t want = std::min<uint64_t>(static_cast<uint64_t>(size.QuadPart), capacity);
  uint64_t done = 0;
  while (done < want) {
    DWORD got = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<uint64_t>(want - done, 1u << 20));
    if (!::ReadFile(file.get(), buffer + done, chunk, &got, nullptr) || got == 0) break;
    done += got;
  }
  return done;
}

uint64_t file_util::FileSize(const std::string& path) {
  const std::wstring wide = FileSystemPath(path);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) return 0;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // The attributes describe the link; the size is the target's.
    win32::UniqueHandle target = OpenFollowingLinks(wide);
    BY_HANDLE_FILE_INFORMATION info;
    if (!target || !GetFileInformationByHandle(target.get(), &info)) return 0;
    data.dwFileAttributes = info.dwFileAttributes;
    data.nFileSizeHigh = info.nFileSizeHigh;
    data.nFileSizeLow = info.nFileSizeLow;
  }
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return 0;
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string file_util::DirectoryPart(const std::string& path) {
  const auto cut = LastSeparator(path);
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// ---- The removal's UTF-16 operations

std::wstring ExtendedPath(const std::wstring& path) {
  if (path.compare(0, 4, L"\\\\?\\") == 0) return path;
  if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') return L"\\\\?\\" + path;
  if (path.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + path.substr(2);
  return path;
}

std::wstring FullPath(const std::wstring& path) {
  if (path.empty()) return path;
  std::vector<wchar_t> full(32768);
  const DWORD length =
      GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length == 0 || length >= full.size()) return std::wstring();
  std::wstring result(full.data(), length);
  while (result.size() > 3 && result.back() == L'\\') result.pop_back();
  return result;
}

bool file_util::ListTree(HeldRoot& root, std::vector<TreeEntry>& entries, ListFailure& failure) {
  return ListHeldTree(root, entries, failure);
}

RemoveStatus file_util::RemoveEntry(HeldRoot& root, const std::vector<TreeEntry>& entries, size_t index) {
  return RemoveHeldEntry(root, entries, index);
}

RemoveStatus file_util::RemoveRoot(HeldRoot& root) { return RemoveHeldRoot(root); }

file_util& CurrentFileUtil() {
  static file_util fallback;
  file_util* object = g_processObject.load();
  return object ? *object : fallback;
}

ProcessFileUtil::ProcessFileUtil(std::unique_ptr<file_util> object) : object_(std::move(object)) {
  g_processObject.store(object_.get());
}

ProcessFileUtil::~ProcessFileUtil() { g_processObject.store(nullptr); }

}  // namespace uninst
