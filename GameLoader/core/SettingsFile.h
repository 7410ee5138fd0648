#pragma once
// The loader's small settings file "setting.xml": values that a later loader process needs.
#include <string>

// "<local app data>\Lumen_Dock\setting.xml"; creates the folder Lumen_Dock when it is missing.
std::wstring GetSettingFilePath();

// Stores `value` under `key` in the file at `path`, creating the file when it is missing. The file
// is written beside and then moved into place once every write has succeeded. A damaged file (one
// that does not parse, has no root element, or is far too large or deeply nested for settings) is
// replaced by a fresh one; a file that cannot be read now (locked by another program) is left
// alone and the write fails.
bool WriteSetting(const std::wstring& key, const std::wstring& value, const std::wstring& path);

// Looks `key` up in the file at `path` (a damaged file holds nothing). True when the file loaded
// and has an element `key`; `out` receives its text when the element's first child is text and is
// untouched otherwise.
bool ReadSetting(const std::wstring& key, const std::wstring& path, std::wstring& out);
