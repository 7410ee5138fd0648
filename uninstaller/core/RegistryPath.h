#pragma once
// Registry keys addressed by full paths as 8-bit text: a root key name, a backslash, a sub-key.
#include <windows.h>

#include <string>

namespace uninst {

struct RegistryPath {
  std::string root;
  std::string subKey;
};

// Splits at the first backslash; false for a path without one.
bool SplitRegistryPath(const std::string& path, RegistryPath& out);
// The predefined key of an exact root name (case included; no abbreviations), else nullptr.
HKEY RootKeyFromName(const std::string& name);

// REG_SZ values only, in the 32-bit view; every failure gives the empty text.
std::string ReadRegistryText(const std::string& path, const std::string& valueName);
// The same value as stored, for paths: no code page stands between the text and the folder.
std::wstring ReadRegistryWide(const std::string& path, const std::string& valueName);
// A folder's path: a REG_SZ value as stored, a REG_EXPAND_SZ value with its variables expanded
// as the user who started the elevation sees them; empty for anything else.
std::wstring ReadRegistryFolder(const std::string& path, const std::string& valueName);
// Deletions never report failure.
bool DeleteRegistryValue(const std::string& path, const std::string& valueName);
// A key that still has sub-keys stays.
bool DeleteRegistryKey(const std::string& path);
bool DeleteUninstallEntry(const std::string& name);

extern const char kUninstallRoot[];

}  // namespace uninst
