#include "RemovalRoot.h"

#include <winternl.h>

#include "FileHandles.h"
#include "ProtectedFolders.h"

namespace uninst {

HeldRoot::HeldRoot(win32::UniqueHandle parent, win32::UniqueHandle folder, std::wstring path,
                   std::vector<FileIdentity> chain, std::wstring objectName)
    : parent_(std::move(parent)),
      folder_(std::move(folder)),
      path_(std::move(path)),
      chain_(std::move(chain)),
      objectName_(std::move(objectName)) {}

std::wstring HeldRoot::name() const {
  const auto cut = path_.find_last_of(L'\\');
  return cut == std::wstring::npos ? path_ : path_.substr(cut + 1);
}

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The root itself: others may read and write in it, but not rename or delete it.
constexpr DWORD kShareNoRename = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kFolderAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_TRAVERSE;

bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_DIRECTORY || error == ERROR_BAD_NETPATH || error == ERROR_NOT_READY;
}

// The system's own rules for ".", "..", separators and a last element's trailing dots and blanks.
std::wstring FullPathOf(const std::wstring& path) {
  std::vector<wchar_t> full(32768);
  const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length == 0 || length >= full.size()) return std::wstring();
  return std::wstring(full.data(), length);
}

const FolderEntry* FindEntry(const std::vector<FolderEntry>& entries, const std::wstring& element) {
  for (const FolderEntry& entry : entries) {
    if (SameElementName(entry.name, element)) return &entry;
  }
  for (const FolderEntry& entry : entries) {
    if (!entry.shortName.empty() && SameElementName(entry.shortName, element)) return &entry;
  }
  return nullptr;
}

}  // namespace

AcquiredRoot AcquireRoot(const std::wstring& text, const RootContext& context) {
  AcquiredRoot out;
  out.path = text;
  auto refuse = [&out](RootRefusal refusal, DWORD error = 0) {
    out.state = RootState::Refused;
    out.verdict.refusal = refusal;
    out.verdict.error = error;
    return std::move(out);
  };
  auto missing = [&out]() {
    out.state = RootState::Missing;
    return std::move(out);
  };
  RootRefusal form = RootTextRefusal(text);
  if (form != RootRefusal::None) return refuse(form);
  const std::wstring full = FullPathOf(WithoutVerbatimPrefix(text));
  if (full.empty()) return refuse(RootRefusal::NotAFullPath);
  // A device name ("C:\Games\CON") comes back as a device path.
  form = RootTextRefusal(full);
  if (form != RootRefusal::None) return refuse(form);
  const std::wstring drive = full.substr(0, 2) + L"\\";
  const UINT type = GetDriveTypeW(drive.c_str());
  if (type == DRIVE_REMOTE) return refuse(RootRefusal::NetworkPath);
  if (type == DRIVE_NO_ROOT_DIR || type == DRIVE_UNKNOWN) return missing();

  win32::UniqueHandle parent;
  win32::UniqueHandle folder(CreateFileW((L"\\\\?\\" + drive).c_str(), kFolderAccess, kShareAll, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!folder) {
    const DWORD error = GetLastError();
    return IsMissing(error) ? missing() : refuse(RootRefusal::Unreadable, error);
  }
  FileIdentity identity;
  if (!HandleIdentity(folder.get(), identity)) return refuse(RootRefusal::Unreadable, GetLastError());
  out.chain.push_back(identity);
  std::wstring path = full.substr(0, 2);

  const std::vector<std::wstring> elements = PathElements(full);
  for (size_t i = 0; i < elements.size(); ++i) {
    const bool last = i + 1 == elements.size();
    std::vector<FolderEntry> entries;
    DWORD error = 0;
    if (!ReadFolder(folder.get(), entries, error)) return refuse(RootRefusal::Unreadable, error);
    const FolderEntry* entry = FindEntry(entries, elements[i]);
    if (!entry) return missing();
    if (entry->attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      return refuse(last ? RootRefusal::Link : RootRefusal::LinkOnTheWay);
    }
    if (!(entry->attributes & FILE_ATTRIBUTE_DIRECTORY)) return missing();
    win32::UniqueHandle child =
        OpenInFolder(folder.get(), entry->name, kFolderAccess, last ? kShareNoRename : kShareAll,
                     FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT, error);
    if (!child) return IsMissing(error) ? missing() : refuse(RootRefusal::Unreadable, error);
    const DWORD attributes = HandleAttributes(child.get());
    if (attributes == INVALID_FILE_ATTRIBUTES) return refuse(RootRefusal::Unreadable, GetLastError());
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      return refuse(last ? RootRefusal::Link : RootRefusal::LinkOnTheWay);
    }
    if (!HandleIdentity(child.get(), identity)) return refuse(RootRefusal::Unreadable, GetLastError());
    // What the listing showed must be what was opened: a folder swapped for a link in between
    // (or a link that this system followed although it was asked not to) is something else.
    if (entry->fileId != 0 && identity.file != entry->fileId) return refuse(RootRefusal::Changed);
    out.chain.push_back(identity);
    path += L"\\" + entry->name;
    parent = std::move(folder);
    folder = std::move(child);
  }

  out.path = elements.empty() ? path + L"\\" : path;
  const bool inside = !context.installChain.empty() && ChainHolds(out.chain, context.installChain.back());
  if (inside) {
    out.insideInstallation = true;
  } else {
    const ProtectedSet& set = context.protectedSet ? *context.protectedSet : MachineProtectedSet();
    out.verdict = JudgeRoot(out.chain, context.role, set, context.installChain);
    if (!out.verdict.ok()) {
      out.state = RootState::Refused;
      return out;
    }
  }
  const std::wstring objectName = HandleObjectName(folder.get());
  if (objectName.empty()) return refuse(RootRefusal::Unreadable, ERROR_INVALID_NAME);
  out.state = RootState::Present;
  out.held = std::make_shared<HeldRoot>(std::move(parent), std::move(folder), out.path, out.chain,
                                        objectName);
  return out;
}

bool FindSubfolder(const HeldRoot& root, const std::wstring& name, FileIdentity& identity) {
  std::vector<FolderEntry> entries;
  DWORD error = 0;
  if (!root.handle() || !ReadFolder(root.handle(), entries, error)) return false;
  for (const FolderEntry& entry : entries) {
    if (!SameElementName(entry.name, name)) continue;
    if ((entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !(entry.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return false;
    }
    win32::UniqueHandle folder =
        OpenInFolder(root.handle(), entry.name, FILE_READ_ATTRIBUTES, kShareAll, FILE_DIRECTORY_FILE, error);
    if (!folder) return false;
    const DWORD attributes = HandleAttributes(folder.get());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    if (!HandleIdentity(folder.get(), identity)) return false;
    return entry.fileId == 0 || identity.file == entry.fileId;
  }
  return false;
}

bool ReadFileIn(const HeldRoot& root, const std::wstring& name, std::string& bytes, size_t limit) {
  DWORD error = 0;
  if (!root.handle()) return false;
  win32::UniqueHandle file = OpenInFolder(root.handle(), name, FILE_READ_DATA | FILE_READ_ATTRIBUTES, kShareAll,
                                          FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT, error);
  if (!file || !ObjectNameUnder(HandleObjectName(file.get()), root.objectName())) return false;
  bytes.clear();
  char buffer[64 * 1024];
  for (;;) {
    DWORD read = 0;
    if (!::ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr)) return false;
    if (read == 0) return true;
    if (bytes.size() + read > limit) return false;
    bytes.append(buffer, read);
  }
}

}  // namespace uninst
