#pragma once
// Reading short texts from the registry.
#include <string>

#include <windows.h>

// Reads the value `valueName` of `root`\`subKey` as text (its type is not looked at). False when
// the key or value cannot be read or the text does not fit 259 UTF-16 units.
bool ReadRegistryText(HKEY root, const std::wstring& subKey, const wchar_t* valueName,
                      std::wstring& out);
