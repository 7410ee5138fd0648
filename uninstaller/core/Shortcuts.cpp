#include "Shortcuts.h"

#include <windows.h>
#include <shlobj.h>

#include "FileUtil.h"
#include "TextUtil.h"
#include "Win32Base/TextConvert.h"

namespace uninst {

namespace {

std::string FolderText(int csidl) {
  wchar_t buffer[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer))) {
    return std::string();
  }
  return win32::ToAnsi(buffer);
}

const char kUninstallWord[] = "\xD0\xB6\xD4\xD8";  // 卸载, code page 936

}  // namespace

ShortcutFolders CurrentShortcutFolders() {
  return ShortcutFolders{FolderText(CSIDL_COMMON_PROGRAMS), FolderText(CSIDL_PROGRAMS),
                         FolderText(CSIDL_COMMON_DESKTOPDIRECTORY),
                         FolderText(CSIDL_DESKTOPDIRECTORY)};
}

bool RemoveShortcuts(const std::string& name) {
  return RemoveShortcutsIn(CurrentShortcutFolders(), name);
}

bool RemoveShortcutsIn(const ShortcutFolders& folders, const std::string& name) {
  file_util& files = CurrentFileUtil();
  // Without a plain name the paths would reach the folders themselves or beyond them.
  if (!IsPlainEntryName(name)) return true;
  std::string programs;
  if (!folders.commonPrograms.empty() && files.Exists(folders.commonPrograms + "\\" + name)) {
    programs = folders.commonPrograms + "\\" + name;
  } else if (!folders.userPrograms.empty()) {
    programs = folders.userPrograms + "\\" + name;
  }
  if (!programs.empty()) {
    files.RemoveAll(programs + "\\" + name + ".lnk");
    files.RemoveAll(programs + "\\" + kUninstallWord + name + ".lnk");
    files.RemoveAll(programs);
  }

  std::string desktop;
  if (!folders.commonDesktop.empty() &&
      files.Exists(folders.commonDesktop + "\\" + name + ".lnk")) {
    desktop = folders.commonDesktop + "\\" + name + ".lnk";
  } else if (!folders.userDesktop.empty()) {
    desktop = folders.userDesktop + "\\" + name + ".lnk";
  }
  if (!desktop.empty()) files.RemoveAll(desktop);
  return true;
}

}  // namespace uninst
