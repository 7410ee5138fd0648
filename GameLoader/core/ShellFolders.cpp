/*
 * Asks the Windows shell for special folders and saves shell links. The folder getters differ only
 * in the CSIDL they hand to one shared helper, which turns a failed lookup into an empty string. A
 * shortcut's working directory is cut from the target path as text, without looking at the disk.
 */
#include "ShellFolders.h"
#include "Win32Base/UniqueHandle.h"

#include <windows.h>
#include <shlobj.h>


namespace {

std::wstring SpecialFolder(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE))
        return std::wstring();
    std::wstring result = path;
    while (result.size() > 3 && (result.back() == L'\\' || result.back() == L'/'))
        result.pop_back();
    return result;
}

}  // namespace

std::wstring GetDesktopDirectory()
{
    return SpecialFolder(CSIDL_DESKTOPDIRECTORY);
}

std::wstring GetProgramFilesX86Directory()
{
    return SpecialFolder(CSIDL_PROGRAM_FILESX86);
}

std::wstring GetLocalAppDataDirectory()
{
    return SpecialFolder(CSIDL_LOCAL_APPDATA);
}

std::wstring ShortcutWorkingDirectory(const std::wstring& targetPath)
{
    size_t cut = targetPath.rfind(L'\\');
    if (cut == std::wstring::npos)
        cut = targetPath.rfind(L'/');
    if (cut == std::wstring::npos)
        return targetPath;
    return targetPath.substr(0, cut);
}

bool CreateShortcut(const std::wstring& shortcutPath, const std::wstring& targetPath,
                    const std::wstring& iconPath)
{
    win32::ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                win32::OutVoid(link))))
        return false;
    link->SetPath(targetPath.c_str());
    link->SetArguments(L"");
    link->SetIconLocation(iconPath.c_str(), 0);
    link->SetWorkingDirectory(ShortcutWorkingDirectory(targetPath).c_str());
    win32::ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, win32::OutVoid(file))))
        return false;
    // Nothing reaches the disk before this call, so the link's fields must be set first.
    return SUCCEEDED(file->Save(shortcutPath.c_str(), FALSE));
}
