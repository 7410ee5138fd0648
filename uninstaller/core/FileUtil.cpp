#include "FileUtil.h"

#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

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

bool ObjectNameUnder(const std::wstring& name, const std::wstring& root) {
  if (root.empty() || name.size() <= root.size() + 1 || name[root.size()] != L'\\') return false;
  return CompareStringOrdinal(name.data(), static_cast<int>(root.size()), root.data(),
                              static_cast<int>(root.size()), TRUE) == CSTR_EQUAL;
}

namespace {

// The object manager's name of what a handle holds: a link opened by a system that reaches its
// target names the target. One call to the system, far cheaper than a final path.
std::wstring HandleObjectName(HANDLE handle) {
  std::vector<unsigned char> buffer(4096);
  ULONG needed = 0;
  NTSTATUS status = NtQueryObject(handle, ObjectNameInformation, buffer.data(),
                                  static_cast<ULONG>(buffer.size()), &needed);
  if (status != 0 && needed > buffer.size()) {
    buffer.resize(needed);
    status = NtQueryObject(handle, ObjectNameInformation, buffer.data(),
                           static_cast<ULONG>(buffer.size()), &needed);
  }
  if (status != 0) return std::wstring();
  const auto* info = reinterpret_cast<const OBJECT_NAME_INFORMATION*>(buffer.data());
  if (!info->Name.Buffer) return std::wstring();
  std::wstring name(info->Name.Buffer, info->Name.Length / sizeof(wchar_t));
  while (name.size() > 1 && name.back() == L'\\') name.pop_back();
  return name;
}

DWORD HandleAttributes(HANDLE handle) {
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
    return INVALID_FILE_ATTRIBUTES;
  }
  return basic.FileAttributes;
}

EntryKind KindOf(DWORD attributes) {
  if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::Missing;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::Link;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::Directory;
  return EntryKind::File;
}

// A folder opened on itself for listing. Others may read and write in it but can't rename or
// delete it while the listing holds it.
win32::UniqueHandle OpenFolderForListing(const std::wstring& path, bool onItself) {
  return win32::UniqueHandle(CreateFileW(
      ExtendedPath(path).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | (onItself ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr));
}

RemoveStatus StatusOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return RemoveStatus::AlreadyGone;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return RemoveStatus::InUse;
    case ERROR_ACCESS_DENIED:
      return RemoveStatus::AccessDenied;
    case ERROR_DIR_NOT_EMPTY:
      return RemoveStatus::NotEmpty;
    default:
      return RemoveStatus::Failed;
  }
}

RemoveStatus DeleteThroughHandle(HANDLE handle, bool clearReadOnly) {
  if (clearReadOnly) {
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) &&
        (basic.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
      basic.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
      if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
      SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
    }
  }
  FILE_DISPOSITION_INFO disposition{TRUE};
  if (SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition)) {
    return RemoveStatus::Removed;
  }
  return StatusOf(GetLastError());
}

bool ListFolder(HANDLE folder, const std::wstring& path, const std::wstring& rootName,
                std::vector<TreeEntry>& entries, ListFailure& failure) {
  std::vector<unsigned char> buffer(64 * 1024);
  bool first = true;
  for (;;) {
    if (!GetFileInformationByHandleEx(
            folder, first ? FileIdBothDirectoryRestartInfo : FileIdBothDirectoryInfo,
            buffer.data(), static_cast<DWORD>(buffer.size()))) {
      const DWORD error = GetLastError();
      if (error == ERROR_NO_MORE_FILES) return true;
      failure = ListFailure{path, error};
      return false;
    }
    first = false;
    size_t offset = 0;
    for (;;) {
      const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + offset);
      const std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L"..") {
        TreeEntry entry{path + L"\\" + name, KindOf(info->FileAttributes),
                        (info->FileAttributes & FILE_ATTRIBUTE_READONLY) != 0};
        entries.push_back(entry);
        if (entry.kind == EntryKind::Directory) {
          // Opened on itself: a folder that became a link since it was listed is not entered,
          // and one whose name now leads elsewhere is not listed.
          win32::UniqueHandle child = OpenFolderForListing(entry.path, true);
          if (!child) {
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
              failure = ListFailure{entry.path, error};
              return false;
            }
          } else {
            const DWORD attributes = HandleAttributes(child.get());
            if (KindOf(attributes) != EntryKind::Directory ||
                !ObjectNameUnder(HandleObjectName(child.get()), rootName)) {
              entries.back().kind = EntryKind::Link;
            } else if (!ListFolder(child.get(), entry.path, rootName, entries, failure)) {
              return false;
            }
          }
        }
      }
      if (info->NextEntryOffset == 0) break;
      offset += info->NextEntryOffset;
    }
  }
}

// The folder whose files a removal is taking, opened on itself and checked once: its files are
// opened by their names relative to it, so each file costs no walk along its full path, and no
// name on the way can be turned into a link while the folder is held (it is shared for reading
// and writing, not for deletion or renaming). One per thread: removals on different threads
// don't share it.
struct HeldFolder {
  std::wstring path;      // as the listing spells it
  std::wstring rootName;  // the object name it was checked against
  win32::UniqueHandle handle;      // empty when the folder doesn't lie under rootName as a real folder
};
// A plain pointer, not an object: a thread-local object with a destructor is destroyed when its
// thread ends, and a clean-up thread ends with FreeLibraryAndExitThread, after the plug-in's code
// is gone. Every removal lets its folder go when it ends (ReleaseHeldFolder), which frees it.
thread_local HeldFolder* t_heldFolder = nullptr;

// Whether name is root itself or lies under it, compared without regard to case.
bool ObjectNameAtOrUnder(const std::wstring& name, const std::wstring& root) {
  if (name.size() == root.size()) {
    return !root.empty() && CompareStringOrdinal(name.data(), static_cast<int>(name.size()), root.data(),
                                                 static_cast<int>(root.size()), TRUE) == CSTR_EQUAL;
  }
  return ObjectNameUnder(name, root);
}

HeldFolder& HoldFolder(const std::wstring& path, const std::wstring& rootName) {
  if (t_heldFolder == nullptr) t_heldFolder = std::make_unique<HeldFolder>().release();
  HeldFolder& held = *t_heldFolder;
  if (held.path == path && held.rootName == rootName) return held;
  held.handle.reset();
  held.path = path;
  held.rootName = rootName;
  win32::UniqueHandle folder = OpenFolderForListing(path, true);
  if (folder && KindOf(HandleAttributes(folder.get())) == EntryKind::Directory &&
      ObjectNameAtOrUnder(HandleObjectName(folder.get()), rootName)) {
    held.handle = std::move(folder);
  }
  return held;
}

// Opens a file of the held folder by its name for deletion, as itself where the system can.
win32::UniqueHandle OpenInFolder(HANDLE folder, const std::wstring& name, DWORD access, DWORD& error) {
  UNICODE_STRING text;
  text.Buffer = const_cast<wchar_t*>(name.c_str());
  text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK io{};
  HANDLE opened = INVALID_HANDLE_VALUE;
  const NTSTATUS status =
      NtCreateFile(&opened, access, &attributes, &io, nullptr, 0,
                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                   FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT, nullptr, 0);
  if (status < 0) {
    error = RtlNtStatusToDosError(status);
    return win32::UniqueHandle(INVALID_HANDLE_VALUE);
  }
  return win32::UniqueHandle(opened);
}

RemoveStatus RemoveThroughHandle(HANDLE handle, const TreeEntry& entry, const std::wstring& rootName) {
  if (entry.kind != EntryKind::File) {
    const EntryKind now = KindOf(HandleAttributes(handle));
    // A link must be held as itself; a system that opened its target instead would delete that.
    if (entry.kind == EntryKind::Link && now != EntryKind::Link) return RemoveStatus::LinkKept;
    if (now == EntryKind::Link) return DeleteThroughHandle(handle, false);
  }
  // A name that reaches out of the folder (a link put in its way, or one that the system
  // reports as a plain file) is left with what it reaches.
  if (!ObjectNameUnder(HandleObjectName(handle), rootName)) return RemoveStatus::Outside;
  return DeleteThroughHandle(handle, entry.readOnly);
}

}  // namespace

EntryKind file_util::Inspect(const std::wstring& path) {
  if (path.empty()) return EntryKind::Missing;
  return KindOf(GetFileAttributesW(ExtendedPath(path).c_str()));
}

std::wstring file_util::ObjectName(const std::wstring& dir) {
  win32::UniqueHandle folder = OpenFolderForListing(dir, false);
  return folder ? HandleObjectName(folder.get()) : std::wstring();
}

bool file_util::ListTree(const std::wstring& root, std::vector<TreeEntry>& entries,
                         ListFailure& failure) {
  // The root is the folder being removed: the way to it may pass links, it itself is whatever
  // its name reaches, and everything below must lie under that.
  win32::UniqueHandle folder = OpenFolderForListing(root, false);
  if (!folder) {
    failure = ListFailure{root, GetLastError()};
    return false;
  }
  const std::wstring rootName = HandleObjectName(folder.get());
  if (rootName.empty()) {
    failure = ListFailure{root, ERROR_INVALID_NAME};
    return false;
  }
  return ListFolder(folder.get(), root, rootName, entries, failure);
}

RemoveStatus file_util::RemoveEntry(const TreeEntry& entry, const std::wstring& rootName) {
  const DWORD access = DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE |
                       (entry.readOnly ? FILE_WRITE_ATTRIBUTES : 0);
  const size_t cut = entry.path.find_last_of(L'\\');
  if (entry.kind == EntryKind::File && cut != std::wstring::npos && cut + 1 < entry.path.size()) {
    // Files go one folder after another: the folder is checked once, each file only for what
    // can differ for a file (a file link that leads elsewhere).
    const HeldFolder& held = HoldFolder(entry.path.substr(0, cut), rootName);
    if (held.handle) {
      DWORD error = 0;
      win32::UniqueHandle file = OpenInFolder(held.handle.get(), entry.path.substr(cut + 1), access, error);
      if (!file) return StatusOf(error);
      return RemoveThroughHandle(file.get(), entry, rootName);
    }
  } else {
    // A folder or a link is about to go: no held folder may keep it (or its parent) alive.
    ReleaseHeldFolder();
  }
  win32::UniqueHandle handle(CreateFileW(ExtendedPath(entry.path).c_str(), access,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle) return StatusOf(GetLastError());
  return RemoveThroughHandle(handle.get(), entry, rootName);
}

void file_util::ReleaseHeldFolder() { std::unique_ptr<HeldFolder> gone(std::exchange(t_heldFolder, nullptr)); }

RemoveStatus file_util::RemoveRoot(const std::wstring& root, const std::wstring& rootName) {
  ReleaseHeldFolder();
  win32::UniqueHandle handle(CreateFileW(ExtendedPath(root).c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle) return StatusOf(GetLastError());
  if (KindOf(HandleAttributes(handle.get())) != EntryKind::Directory) return RemoveStatus::LinkKept;
  const std::wstring name = HandleObjectName(handle.get());
  if (name.size() != rootName.size() ||
      CompareStringOrdinal(name.data(), static_cast<int>(name.size()), rootName.data(),
                           static_cast<int>(rootName.size()), TRUE) != CSTR_EQUAL) {
    return RemoveStatus::Outside;
  }
  return DeleteThroughHandle(handle.get(), false);
}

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
