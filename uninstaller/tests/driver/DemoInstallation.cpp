#include "DemoInstallation.h"

#include <shlobj.h>

#include <atomic>
#include <cstdio>

#include "FileUtil.h"
#include "TestSupport.h"
#include "TextUtil.h"
#include "Win32Base/TextConvert.h"

using testing_support::Encipher;
using testing_support::MakeDirs;
using testing_support::PathExists;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

namespace drive {

namespace {

std::string Folder(int csidl) {
  char path[MAX_PATH] = {};
  SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
  return path;
}

std::string Tag() {
  static std::atomic<int> counter{0};
  return std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount() % 100000) +
         "-" + std::to_string(++counter);
}

void SetText(HKEY root, const std::string& subKey, REGSAM view, const char* name,
             const std::string& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(root, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return;
  }
  if (name) {
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
  }
  RegCloseKey(key);
}

bool KeyPresent(HKEY root, const std::string& subKey, REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

std::string Filler(int bytes, int seed) {
  std::string text(static_cast<size_t>(bytes), 'x');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + (i + seed) % 26);
  return text;
}

}  // namespace

size_t CountFiles(const std::string& dir) {
  std::vector<std::string> list;
  uninst::file_util().ListFiles(dir, list, true);
  return list.size();
}

int LayOutTree(const std::string& dir, int files, int folders, int fileBytes) {
  if (folders < 1) folders = 1;
  int made = 0;
  const std::string content = Filler(fileBytes, 0);
  for (int f = 0; f < folders; ++f) {
    const std::string folder = dir + "\\data\\pack" + std::to_string(f / 10) + "\\set" + std::to_string(f);
    MakeDirs(folder);
    const int here = files / folders + (f < files % folders ? 1 : 0);
    for (int i = 0; i < here; ++i, ++made) {
      WriteBytes(folder + "\\asset" + std::to_string(i) + ".dat", content);
    }
  }
  return made;
}

DemoInstallation::DemoInstallation(const std::string& root, const InstallationOptions& options)
    : root_(root) {
  const std::string tag = Tag();
  dir_ = root + "\\Korvane Client";
  sibling_ = root + "\\Korvane Client Old";
  mutexName_ = "TOLK2-DEMO-" + tag;
  registerKey_ = "HKEY_CURRENT_USER\\Software\\UninstDemo\\" + mutexName_;
  shortcutName_ = "Korvane Demo " + tag;
  guid_ = "{DEMO-" + tag + "}";

  MakeDirs(dir_ + "\\logs");
  fileCount_ = LayOutTree(dir_, options.files, options.folders, options.fileBytes);
  WriteBytes(dir_ + "\\installer.ini", "[Settings]\nINSTDIR=" + dir_ + "\nREGISTER_KEY=" +
                                           registerKey_ + "\nLNKNAME=" + shortcutName_ + "\n");
  const std::string services = options.recorderUrl;
  WriteBytes(dir_ + "\\platform.xml",
             Encipher("<config Internet=\"wan\" platform=\"" + options.platformName +
                      "\" channel_id=\"4096\"><template><platform><pcdn_root_url>" + services +
                      "</pcdn_root_url></platform><log><stat_log_url>" + services +
                      "/event</stat_log_url></log></template></config>"));
  WriteBytes(dir_ + "\\platform_exm.ini", Encipher("[channel]\nsub_channel_id=0x3000\nad_id=77\n"));
  fileCount_ += 3;

  WriteBytes(dir_ + "\\readonly.cfg", "read-only");
  SetFileAttributesA((dir_ + "\\readonly.cfg").c_str(), FILE_ATTRIBUTE_READONLY);
  ++fileCount_;
  if (options.lockedFile) {
    WriteBytes(dir_ + "\\logs\\locked.log", "in use");
    ++fileCount_;
    // Open elsewhere without delete sharing, as a crash reporter may hold its log.
    locked_ = CreateFileA((dir_ + "\\logs\\locked.log").c_str(), GENERIC_READ, FILE_SHARE_READ,
                          nullptr, OPEN_EXISTING, 0, nullptr);
  }

  const std::string resourceFolder =
      options.resourcesOutside ? root + "\\Korvane Shared Res" : dir_ + "\\assetbundleres";
  for (const char* name : {"\\ui\\atlas.bundle", "\\maps\\ridge.bundle", "\\maps\\port.bundle"}) {
    if (!options.withResources) break;
    const std::string file = resourceFolder + name;
    MakeDirs(file.substr(0, file.rfind('\\')));
    WriteBytes(file, Filler(2048, static_cast<int>(resourceFiles_.size())));
    resourceFiles_.push_back(file);
  }
  resources_ = resourceFolder;
  if (options.withResources && options.resourcesOutside) {
    // The default resource folder exists too, but "AppData" names the other one: this one is
    // just part of the installation.
    MakeDirs(dir_ + "\\assetbundleres\\old");
    WriteBytes(dir_ + "\\assetbundleres\\old\\stale.bundle", Filler(512, 7));
    WriteBytes(dir_ + "\\assetbundleres\\index.dat", Filler(64, 3));
    fileCount_ += 2;
  }
  if (!options.resourcesOutside) fileCount_ += static_cast<int>(resourceFiles_.size());

  MakeDirs(sibling_);
  WriteBytes(sibling_ + "\\save.dat", "keep me");

  const std::string keyPath = registerKey_.substr(registerKey_.find('\\') + 1);
  SetText(HKEY_CURRENT_USER, keyPath, 0, "GUID", guid_);
  if (!options.resourcesOverride.empty()) {
    SetText(HKEY_CURRENT_USER, keyPath, 0, "AppData", options.resourcesOverride);
  } else if (options.withResources && options.resourcesOutside) {
    SetText(HKEY_CURRENT_USER, keyPath, 0, "AppData", resources_);
  }
  entryView_ = options.machineEntryThirtyTwoBit ? KEY_WOW64_32KEY : 0;
  entryKey_ = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + shortcutName_;
  SetText(HKEY_LOCAL_MACHINE, entryKey_, entryView_, "DisplayName", shortcutName_);

  programsFolder_ = Folder(CSIDL_PROGRAMS) + "\\" + shortcutName_;
  MakeDirs(programsFolder_);
  WriteBytes(programsFolder_ + "\\" + shortcutName_ + ".lnk", "shortcut");
  desktopLink_ = Folder(CSIDL_DESKTOPDIRECTORY) + "\\" + shortcutName_ + ".lnk";
  WriteBytes(desktopLink_, "shortcut");
}

DemoInstallation::~DemoInstallation() {
  ReleaseLockedFile();
  const std::string keyPath = registerKey_.substr(registerKey_.find('\\') + 1);
  RegDeleteTreeA(HKEY_CURRENT_USER, keyPath.c_str());
  RegDeleteKeyExA(HKEY_LOCAL_MACHINE, entryKey_.c_str(), entryView_, 0);
  uninst::file_util files;
  files.RemoveAll(programsFolder_);
  files.RemoveAll(desktopLink_);
}

bool DemoInstallation::AddUninstaller(const std::wstring& program) {
  if (!CopyFileW(program.c_str(), this->program().c_str(), FALSE)) return false;
  ++fileCount_;
  return true;
}

std::wstring DemoInstallation::program() const {
  return win32::FromAnsi(dir_ + "\\uninstaller.exe");
}

void DemoInstallation::ReleaseLockedFile() {
  if (locked_ != INVALID_HANDLE_VALUE) CloseHandle(locked_);
  locked_ = INVALID_HANDLE_VALUE;
}

bool DemoInstallation::InstallationPresent() const { return PathExists(dir_); }

size_t DemoInstallation::FilesLeft() const { return CountFiles(dir_); }

bool DemoInstallation::ShortcutsPresent() const {
  return PathExists(programsFolder_) || PathExists(desktopLink_);
}

bool DemoInstallation::UninstallEntryPresent() const {
  return KeyPresent(HKEY_LOCAL_MACHINE, entryKey_, entryView_);
}

bool DemoInstallation::SiblingIntact() const {
  return ReadBytes(sibling_ + "\\save.dat") == "keep me";
}

bool DemoInstallation::ResourcesIntact() const {
  for (size_t i = 0; i < resourceFiles_.size(); ++i) {
    if (ReadBytes(resourceFiles_[i]) != Filler(2048, static_cast<int>(i))) return false;
  }
  return true;
}

bool DemoInstallation::AppDataRecorded() const {
  char value[MAX_PATH] = {};
  DWORD size = sizeof(value);
  const std::string keyPath = registerKey_.substr(registerKey_.find('\\') + 1);
  return RegGetValueA(HKEY_CURRENT_USER, keyPath.c_str(), "AppData", RRF_RT_REG_SZ, nullptr, value,
                      &size) == ERROR_SUCCESS;
}

std::vector<std::string> DemoInstallation::Describe() const {
  return {
      "installation   " + dir_ + " (" + std::to_string(fileCount_) + " files)",
      "resources      " + resources_,
      "neighbour      " + sibling_,
      "registry key   " + registerKey_ + " (GUID " + guid_ + ")",
      "uninstall list HKEY_LOCAL_MACHINE\\" + entryKey_,
      "shortcuts      " + programsFolder_ + ", " + desktopLink_,
  };
}

}  // namespace drive
