#include "HeldTree.h"

#include <windows.h>

#include <cstddef>

#include "FileHandles.h"

namespace uninst {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kShareNoRename = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kFolderAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_TRAVERSE;

// Deletion that leaves a read-only file's attribute alone (Windows 10 1809 and later).
constexpr int kFileDispositionInfoEx = 21;
struct DispositionEx {
  DWORD flags;
};
constexpr DWORD kDispositionDelete = 0x1;
constexpr DWORD kDispositionPosix = 0x2;
constexpr DWORD kDispositionIgnoreReadOnly = 0x10;

EntryKind KindOf(DWORD attributes) {
  if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::Missing;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::Link;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::Directory;
  return EntryKind::File;
}

bool Vanished(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY;
}

RemoveStatus StatusOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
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

bool MarkForDeletion(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition{TRUE};
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

RemoveStatus DeleteThroughHandle(HANDLE handle, bool readOnly) {
  if (!readOnly) return MarkForDeletion(handle) ? RemoveStatus::Removed : StatusOf(GetLastError());
  // A read-only file: where the system can, it goes with its attribute untouched.
  DispositionEx ex{kDispositionDelete | kDispositionPosix | kDispositionIgnoreReadOnly};
  if (SetFileInformationByHandle(handle, static_cast<FILE_INFO_BY_HANDLE_CLASS>(kFileDispositionInfoEx),
                                 &ex, sizeof ex)) {
    return RemoveStatus::Removed;
  }
  FILE_BASIC_INFO before{};
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &before, sizeof before) ||
      !(before.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
    return MarkForDeletion(handle) ? RemoveStatus::Removed : StatusOf(GetLastError());
  }
  // The attribute belongs to the file, not to the name: a file that has other names keeps it for
  // them once this name is gone.
  const bool otherNames = HandleLinkCount(handle) != 1;
  FILE_BASIC_INFO cleared = before;
  cleared.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  if (cleared.FileAttributes == 0) cleared.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!SetFileInformationByHandle(handle, FileBasicInfo, &cleared, sizeof cleared)) {
    return StatusOf(GetLastError());
  }
  const bool marked = MarkForDeletion(handle);
  const DWORD error = marked ? 0 : GetLastError();
  if (otherNames || !marked) SetFileInformationByHandle(handle, FileBasicInfo, &before, sizeof before);
  return marked ? RemoveStatus::Removed : StatusOf(error);
}

bool ListBelow(HeldRoot& root, HANDLE folder, size_t parent, const std::wstring& folderPath,
               std::vector<TreeEntry>& entries, ListFailure& failure) {
  std::vector<FolderEntry> read;
  DWORD error = 0;
  if (!ReadFolder(folder, read, error)) {
    failure = ListFailure{folderPath, error};
    return false;
  }
  const size_t first = entries.size();
  for (const FolderEntry& e : read) {
    TreeEntry entry;
    entry.path = folderPath + L"\\" + e.name;
    entry.name = e.name;
    entry.parent = parent;
    entry.kind = KindOf(e.attributes);
    entry.readOnly = (e.attributes & FILE_ATTRIBUTE_READONLY) != 0;
    entry.identity = FileIdentity{root.identity().volume, e.fileId};
    entries.push_back(std::move(entry));
  }
  const size_t end = entries.size();
  for (size_t i = first; i < end; ++i) {
    if (entries[i].kind != EntryKind::Directory) continue;
    win32::UniqueHandle child = OpenInFolder(folder, entries[i].name, kFolderAccess, kShareNoRename,
                                             FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT, error);
    if (!child) {
      if (Vanished(error)) continue;  // gone, or a file now: the removal finds out which
      failure = ListFailure{entries[i].path, error};
      return false;
    }
    uint64_t number = 0;
    const uint64_t listed = entries[i].identity.file;
    // Entered only as the folder that was listed, as itself, and below root: anything else (a link
    // put in its place has a number of its own, one that this system followed has its target's)
    // is one more link to leave. Without a listed number the attributes tell. Everything below
    // root lies on root's volume (a mount point is a link): the file number tells them apart.
    if (!HandleFileNumber(child.get(), number) ||
        (listed != 0 ? number != listed : KindOf(HandleAttributes(child.get())) != EntryKind::Directory) ||
        !ObjectNameUnder(HandleObjectName(child.get()), root.objectName())) {
      entries[i].kind = EntryKind::Link;
      continue;
    }
    entries[i].identity = FileIdentity{root.identity().volume, number};
    // A copy: the listing below grows `entries`, which may move the path.
    const std::wstring path = entries[i].path;
    if (!ListBelow(root, child.get(), i, path, entries, failure)) return false;
  }
  return true;
}

// The handle of the folder that holds entries of `folderIndex` (kNoParent: root itself), opened
// down from root through the folders the removal already holds. Null, with the status for what
// it holds, when that folder is gone or is no longer the one listed.
HANDLE FolderFor(HeldRoot& root, const std::vector<TreeEntry>& entries, size_t folderIndex,
                 RemoveStatus& status) {
  auto& open = root.openBelow;
  if (folderIndex == kNoParent) {
    open.clear();
    return root.handle();
  }
  std::vector<size_t> way;
  for (size_t at = folderIndex; at != kNoParent; at = entries[at].parent) way.insert(way.begin(), at);
  size_t common = 0;
  while (common < open.size() && common < way.size() && open[common].first == way[common]) ++common;
  open.erase(open.begin() + static_cast<std::ptrdiff_t>(common), open.end());
  while (open.size() < way.size()) {
    const HANDLE base = open.empty() ? root.handle() : open.back().second.get();
    const TreeEntry& step = entries[way[open.size()]];
    DWORD error = 0;
    win32::UniqueHandle folder =
        OpenInFolder(base, step.name, kFolderAccess, kShareNoRename, FILE_DIRECTORY_FILE, error);
    if (!folder) {
      status = StatusOf(error);
      return nullptr;
    }
    // The folder that was listed, by its identity: whatever has taken its name since (a link, a
    // folder moved in) is something else, and nothing in it is the removal's.
    uint64_t number = 0;
    if (!HandleFileNumber(folder.get(), number) || number != step.identity.file) {
      status = RemoveStatus::Outside;
      return nullptr;
    }
    open.emplace_back(way[open.size()], std::move(folder));
  }
  return open.back().second.get();
}

}  // namespace

bool ListHeldTree(HeldRoot& root, std::vector<TreeEntry>& entries, ListFailure& failure) {
  if (!root.handle()) {
    failure = ListFailure{root.path(), ERROR_INVALID_HANDLE};
    return false;
  }
  return ListBelow(root, root.handle(), kNoParent, root.path(), entries, failure);
}

RemoveStatus RemoveHeldEntry(HeldRoot& root, const std::vector<TreeEntry>& entries, size_t index) {
  const TreeEntry& entry = entries[index];
  RemoveStatus status = RemoveStatus::Failed;
  // FolderFor lets go of every held folder that is not on the way to the entry's own folder, so
  // a folder about to go is not held by the removal itself.
  const HANDLE folder = FolderFor(root, entries, entry.parent, status);
  if (!folder) return status;
  const DWORD access = DELETE | FILE_READ_ATTRIBUTES | (entry.readOnly ? FILE_WRITE_ATTRIBUTES : 0);
  DWORD error = 0;
  win32::UniqueHandle handle = OpenInFolder(folder, entry.name, access, kShareAll, 0, error);
  if (!handle) return StatusOf(error);
  // A link must be held as itself; a system that opened its target instead would delete that.
  // (A file's kind is not asked again: whatever now bears its name is checked by the name below,
  // and a folder only goes when it is empty.)
  if (entry.kind == EntryKind::Link && KindOf(HandleAttributes(handle.get())) != EntryKind::Link) {
    return RemoveStatus::LinkKept;
  }
  // Whatever is held (a link as itself too) must lie under root: a name that now leads out of it
  // (a link put in its way, one that the system reports as a plain file) is left with what it
  // reaches.
  if (!ObjectNameUnder(HandleObjectName(handle.get()), root.objectName())) return RemoveStatus::Outside;
  return DeleteThroughHandle(handle.get(), entry.readOnly && entry.kind == EntryKind::File);
}

RemoveStatus RemoveHeldRoot(HeldRoot& root) {
  ReleaseHeldFolders(root);
  if (!root.parentHandle()) return RemoveStatus::Failed;
  const std::wstring name = root.name();
  // The folder is held without delete sharing, so it is let go and opened again through its
  // parent; what is opened must still be it.
  root.ReleaseFolder();
  DWORD error = 0;
  win32::UniqueHandle folder = OpenInFolder(root.parentHandle(), name, DELETE | FILE_READ_ATTRIBUTES,
                                            kShareAll, FILE_DIRECTORY_FILE, error);
  if (!folder) return StatusOf(error);
  FileIdentity identity;
  if (!HandleIdentity(folder.get(), identity) || identity != root.identity()) return RemoveStatus::Outside;
  return DeleteThroughHandle(folder.get(), false);
}

void ReleaseHeldFolders(HeldRoot& root) { root.openBelow.clear(); }

}  // namespace uninst
