#include "FileHandles.h"

#include <winternl.h>

#include <cstring>

namespace uninst {

namespace {

win32::UniqueHandle NtOpenInFolder(HANDLE folder, const std::wstring& name, DWORD access, DWORD share,
                                   unsigned long disposition, unsigned long options, void* descriptor,
                                   DWORD& error) {
  if (name.empty() || name.size() > 32767 || name.find_first_of(L"\\/") != std::wstring::npos) {
    error = ERROR_INVALID_NAME;
    return win32::UniqueHandle();
  }
  UNICODE_STRING text;
  text.Buffer = const_cast<wchar_t*>(name.c_str());
  text.Length = text.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, descriptor);
  IO_STATUS_BLOCK io{};
  HANDLE opened = INVALID_HANDLE_VALUE;
  // Synchronous I/O only where the handle is read through: it makes every close of the handle
  // cost more, and the removal closes one handle per file.
  if (options & FILE_SYNCHRONOUS_IO_NONALERT) access |= SYNCHRONIZE;
  const NTSTATUS status = NtCreateFile(&opened, access, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, share,
                                       disposition,
                                       options | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT,
                                       nullptr, 0);
  if (status < 0) {
    error = RtlNtStatusToDosError(status);
    return win32::UniqueHandle();
  }
  error = 0;
  return win32::UniqueHandle(opened);
}

}  // namespace

win32::UniqueHandle OpenInFolder(HANDLE folder, const std::wstring& name, DWORD access, DWORD share,
                                 unsigned long options, DWORD& error) {
  return NtOpenInFolder(folder, name, access, share, FILE_OPEN, options, nullptr, error);
}

win32::UniqueHandle CreateInFolder(HANDLE folder, const std::wstring& name, DWORD access, DWORD share,
                                   unsigned long options, void* descriptor, DWORD& error) {
  return NtOpenInFolder(folder, name, access, share, FILE_CREATE, options, descriptor, error);
}

bool ReadFolder(HANDLE folder, std::vector<FolderEntry>& entries, DWORD& error) {
  std::vector<unsigned char> buffer(64 * 1024);
  bool first = true;
  for (;;) {
    if (!GetFileInformationByHandleEx(
            folder, first ? FileIdBothDirectoryRestartInfo : FileIdBothDirectoryInfo, buffer.data(),
            static_cast<DWORD>(buffer.size()))) {
      error = GetLastError();
      if (error == ERROR_NO_MORE_FILES) {
        error = 0;
        return true;
      }
      return false;
    }
    first = false;
    for (size_t offset = 0;;) {
      const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + offset);
      FolderEntry entry;
      entry.name.assign(info->FileName, info->FileNameLength / sizeof(wchar_t));
      if (entry.name != L"." && entry.name != L"..") {
        entry.shortName.assign(info->ShortName, info->ShortNameLength / sizeof(wchar_t));
        entry.attributes = info->FileAttributes;
        entry.fileId = static_cast<uint64_t>(info->FileId.QuadPart);
        entries.push_back(std::move(entry));
      }
      if (info->NextEntryOffset == 0) break;
      offset += info->NextEntryOffset;
    }
  }
}

DWORD HandleAttributes(HANDLE handle) {
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
    return INVALID_FILE_ATTRIBUTES;
  }
  return basic.FileAttributes;
}

bool HandleIdentity(HANDLE handle, FileIdentity& identity) {
  // The volume's serial number as every call gives it (the 32 bits that the older call reports of
  // the newer call's 64), and the file's number as listings give it: one width everywhere.
  FILE_ID_INFO id{};
  if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
    identity.volume = static_cast<uint32_t>(id.VolumeSerialNumber);
  } else {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return false;
    identity.volume = info.dwVolumeSerialNumber;
  }
  return HandleFileNumber(handle, identity.file) && identity.Known();
}

bool HandleFileNumber(HANDLE handle, uint64_t& number) {
  constexpr int kFileInternalInformation = 6;
  LARGE_INTEGER index{};
  IO_STATUS_BLOCK io{};
  if (NtQueryInformationFile(handle, &io, &index, sizeof index,
                             static_cast<FILE_INFORMATION_CLASS>(kFileInternalInformation)) < 0) {
    return false;
  }
  number = static_cast<uint64_t>(index.QuadPart);
  return number != 0;
}

DWORD HandleLinkCount(HANDLE handle) {
  FILE_STANDARD_INFO standard{};
  if (!GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard)) return 0;
  return standard.NumberOfLinks;
}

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

bool SameElementName(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() &&
         CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

bool ObjectNameUnder(const std::wstring& name, const std::wstring& root) {
  if (root.empty() || name.size() <= root.size() + 1 || name[root.size()] != L'\\') return false;
  return CompareStringOrdinal(name.data(), static_cast<int>(root.size()), root.data(),
                              static_cast<int>(root.size()), TRUE) == CSTR_EQUAL;
}

bool ObjectNameAtOrUnder(const std::wstring& name, const std::wstring& root) {
  return (!root.empty() && SameElementName(name, root)) || ObjectNameUnder(name, root);
}

}  // namespace uninst
