#include "RegistryPath.h"

#include <vector>

#include "TextUtil.h"
#include "UserRights.h"
#include "Win32Base/TextConvert.h"
#include "Win32Base/UniqueHandle.h"

namespace uninst {

const char kUninstallRoot[] = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

namespace {

struct RootName {
  const char* name;
  HKEY key;
};

const RootName kRootNames[] = {
    {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {"HKEY_USERS", HKEY_USERS},
    {"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA},
    {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
    {"HKEY_DYN_DATA", HKEY_DYN_DATA},
    {"HKEY_CURRENT_USER_LOCAL_SETTINGS", HKEY_CURRENT_USER_LOCAL_SETTINGS},
    {"HKEY_PERFORMANCE_TEXT", HKEY_PERFORMANCE_TEXT},
    {"HKEY_PERFORMANCE_NLSTEXT", HKEY_PERFORMANCE_NLSTEXT},
};

win32::RegistryKey OpenKey(HKEY root, const std::wstring& subKey, REGSAM access) {
  win32::RegistryKey key;
  if (RegOpenKeyExW(root, subKey.c_str(), 0, access, key.out()) != ERROR_SUCCESS) key.release();
  return key;
}

// Root key and UTF-16 sub-key of a path, or false without touching the registry.
bool Resolve(const std::string& path, HKEY& root, std::wstring& subKey) {
  RegistryPath parts;
  if (!SplitRegistryPath(path, parts)) return false;
  root = RootKeyFromName(parts.root);
  if (!root) return false;
  subKey = win32::FromAnsi(parts.subKey);
  return true;
}

}  // namespace

bool SplitRegistryPath(const std::string& path, RegistryPath& out) {
  const auto cut = path.find('\\');
  if (cut == std::string::npos) return false;
  out.root = path.substr(0, cut);
  out.subKey = path.substr(cut + 1);
  return true;
}

HKEY RootKeyFromName(const std::string& name) {
  for (const RootName& entry : kRootNames) {
    if (name == entry.name) return entry.key;
  }
  return nullptr;
}

std::string ReadRegistryText(const std::string& path, const std::string& valueName) {
  return win32::ToAnsi(ReadRegistryWide(path, valueName));
}

namespace {

// The value's text and type, for REG_SZ and REG_EXPAND_SZ values only.
bool ReadTextValue(const std::string& path, const std::string& valueName, std::wstring& text, DWORD& type) {
  HKEY root;
  std::wstring subKey;
  if (!Resolve(path, root, subKey)) return false;
  win32::RegistryKey key = OpenKey(root, subKey, KEY_QUERY_VALUE | KEY_WOW64_32KEY);
  if (!key) return false;
  const std::wstring name = win32::FromAnsi(valueName);
  DWORD size = 0;
  if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return false;
  }
  // Twice the reported size and zero-filled: the text always ends inside the buffer, even when
  // the stored value lacks its terminator.
  std::vector<wchar_t> buffer(static_cast<size_t>(size) + 1, L'\0');
  DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t) - sizeof(wchar_t));
  DWORD again = 0;
  if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &again, reinterpret_cast<BYTE*>(buffer.data()),
                       &bytes) != ERROR_SUCCESS ||
      again != type) {
    return false;
  }
  text = buffer.data();
  return true;
}

}  // namespace

std::wstring ReadRegistryWide(const std::string& path, const std::string& valueName) {
  std::wstring text;
  DWORD type = 0;
  return ReadTextValue(path, valueName, text, type) && type == REG_SZ ? text : std::wstring();
}

std::wstring ReadRegistryFolder(const std::string& path, const std::string& valueName) {
  std::wstring text;
  DWORD type = 0;
  if (!ReadTextValue(path, valueName, text, type)) return std::wstring();
  return type == REG_EXPAND_SZ ? ExpandForUser(text) : text;
}

bool DeleteRegistryValue(const std::string& path, const std::string& valueName) {
  HKEY root;
  std::wstring subKey;
  if (!Resolve(path, root, subKey)) return true;
  win32::RegistryKey key = OpenKey(root, subKey, KEY_SET_VALUE | KEY_WOW64_32KEY);
  if (key) RegDeleteValueW(key.get(), win32::FromAnsi(valueName).c_str());
  return true;
}

bool DeleteRegistryKey(const std::string& path) {
  HKEY root;
  std::wstring subKey;
  if (!Resolve(path, root, subKey)) return true;
  // An empty sub-key would name the root itself.
  if (!subKey.empty()) RegDeleteKeyW(root, subKey.c_str());
  return true;
}

bool DeleteUninstallEntry(const std::string& name) {
  // The name comes from the installation's files: it must name one entry of the list, never a
  // key further down (Vendor\Game) or the list itself.
  if (!IsPlainEntryName(name)) return true;
  return DeleteRegistryKey(std::string(kUninstallRoot) + name);
}

}  // namespace uninst
