#include "BrowserStandIn.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "Win32Base/TextConvert.h"
#include "WindowPump.h"

namespace testing_support {

namespace {

// The classes root: Windows reads a user's own handler there first, Wine reads the machine's
// only, and each writes the one it reads.
constexpr wchar_t kHandlerKey[] = L"https\\shell\\open\\command";

win32::RegistryKey OpenHandlerKey() {
  win32::RegistryKey key;
  RegCreateKeyExW(HKEY_CLASSES_ROOT, kHandlerKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                  nullptr, key.out(), nullptr);
  return key;
}

std::optional<std::wstring> ReadDefault(HKEY key, DWORD& type) {
  DWORD bytes = 0;
  if (RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = DWORD(text.size() * sizeof(wchar_t));
  if (RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(&text[0]), &bytes) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  text.resize(wcsnlen(text.c_str(), text.size()));
  return text;
}

bool WriteDefault(HKEY key, DWORD type, const std::wstring& text) {
  return RegSetValueExW(key, nullptr, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                        DWORD((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

std::optional<RecordedStart> ParseRecord(const std::string& bytes) {
  RecordedStart record;
  std::istringstream lines(bytes);
  std::string line;
  bool sawCommand = false;
  while (std::getline(lines, line)) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = line.substr(0, equals), value = line.substr(equals + 1);
    if (name == "parent") record.parent = DWORD(std::strtoul(value.c_str(), nullptr, 10));
    if (name == "parent_image") record.parentImage = value;
    if (name == "command") {
      record.command = value;
      sawCommand = true;
    }
  }
  if (!sawCommand) return std::nullopt;
  return record;
}

}  // namespace

std::wstring StartRecorderProgram() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(L"TOLK_START_RECORDER", path, MAX_PATH);
  return length && length < MAX_PATH ? std::wstring(path, length) : std::wstring();
}

BrowserStandIn::BrowserStandIn(const std::wstring& recorder) {
  record_ = dir_.wide() + L"\\start.txt";
  // Unnamed events can't be found by the stand-in: the name carries this process's id.
  const std::wstring releaseName =
      L"tolk_standin_release_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
      std::to_wstring(reinterpret_cast<uintptr_t>(this));
  release_.reset(CreateEventW(nullptr, TRUE, FALSE, releaseName.c_str()));
  const win32::RegistryKey key = OpenHandlerKey();
  if (recorder.empty() || !release_ || !key) return;
  previousCommand_ = ReadDefault(key.get(), previousType_);
  const std::wstring command =
      L"\"" + recorder + L"\" \"" + record_ + L"\" " + releaseName + L" \"%1\"";
  ready_ = WriteDefault(key.get(), REG_SZ, command);
}

BrowserStandIn::~BrowserStandIn() {
  if (release_) SetEvent(release_.get());
  if (!ready_) return;
  const win32::RegistryKey key = OpenHandlerKey();
  if (!key) return;
  if (previousCommand_) {
    WriteDefault(key.get(), previousType_, *previousCommand_);
  } else {
    RegDeleteValueW(key.get(), nullptr);
  }
}

std::optional<RecordedStart> BrowserStandIn::WaitForStart(DWORD capMs) const {
  const std::string path = win32::ToAnsi(record_);
  const DWORD start = GetTickCount();
  for (;;) {
    if (PathExists(path)) return ParseRecord(ReadBytes(path));
    if (GetTickCount() - start > capMs) return std::nullopt;
    Pump(50);
  }
}

std::vector<ChildProcess> ChildrenOfThisProcess() {
  std::vector<ChildProcess> children;
  const win32::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return children;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  const DWORD self = GetCurrentProcessId();
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ParentProcessID == self) children.push_back({entry.th32ProcessID, entry.szExeFile});
  }
  return children;
}

std::string NewChildren(const std::vector<ChildProcess>& before,
                        const std::vector<ChildProcess>& after) {
  std::string lines;
  for (const ChildProcess& child : after) {
    const bool known = std::any_of(before.begin(), before.end(),
                                   [&](const ChildProcess& old) { return old.id == child.id; });
    if (!known) lines += win32::ToUtf8(child.image) + " (" + std::to_string(child.id) + ")\n";
  }
  return lines;
}

}  // namespace testing_support
