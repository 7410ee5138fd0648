#include "RegistryText.h"
#include "Win32Base/UniqueHandle.h"


namespace {
constexpr DWORD kMaxUnits = 260;  // including the terminating zero
}

bool ReadRegistryText(HKEY root, const std::wstring& subKey, const wchar_t* valueName,
                      std::wstring& out)
{
    HKEY rawKey = nullptr;
    if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_READ, &rawKey) != ERROR_SUCCESS)
        return false;
    win32::RegistryKey key(rawKey);
    // One spare unit so that a value stored without its terminating zero still ends in one.
    wchar_t buffer[kMaxUnits + 1] = {};
    DWORD bytes = kMaxUnits * sizeof(wchar_t);
    if (RegQueryValueExW(key.get(), valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer),
                         &bytes) != ERROR_SUCCESS)
        return false;
    std::wstring text(buffer, bytes / sizeof(wchar_t));
    const size_t zero = text.find(L'\0');
    if (zero != std::wstring::npos)
        text.erase(zero);
    if (text.size() >= kMaxUnits)
        return false;
    out = text;
    return true;
}
