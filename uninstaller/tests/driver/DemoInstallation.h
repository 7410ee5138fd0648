#pragma once
// Lays out an installed client for the uninstaller to remove: its configuration files
// (enciphered as the installer writes them), a tree of files, resource folders, a read-only and
// a locked file, its registry values, its uninstall entry and its shortcuts.
#include <windows.h>

#include <string>
#include <vector>

namespace drive {

struct InstallationOptions {
  int files = 300;    // spread evenly over the folders
  int folders = 30;   // each two levels deep under "data"
  int fileBytes = 1024;
  // The resources: true, a folder beside the installation recorded as "AppData" (the default
  // folder "assetbundleres" inside exists too, as ordinary files); false, only the default
  // folder inside. Without them, nobody is asked about them.
  bool withResources = true;
  bool resourcesOutside = true;
  bool lockedFile = true;
  std::string platformName = "rulo";
  std::string recorderUrl;        // the web services' base address; empty for none
  std::string resourcesOverride;  // "AppData" text to record instead (e.g. a protected folder)
  bool machineEntryThirtyTwoBit = false;  // where a 32-bit uninstaller looks for its entry
};

class DemoInstallation {
 public:
  // root: an existing, empty folder (ANSI) that holds the installation and its neighbours.
  DemoInstallation(const std::string& root, const InstallationOptions& options);
  ~DemoInstallation();
  DemoInstallation(const DemoInstallation&) = delete;
  DemoInstallation& operator=(const DemoInstallation&) = delete;

  // Copies the program into the installation.
  bool AddUninstaller(const std::wstring& program);
  void ReleaseLockedFile();

  const std::string& dir() const { return dir_; }
  std::wstring program() const;
  const std::string& registerKey() const { return registerKey_; }
  const std::string& mutexName() const { return mutexName_; }
  const std::string& shortcutName() const { return shortcutName_; }
  const std::string& resources() const { return resources_; }
  const std::string& sibling() const { return sibling_; }
  const std::string& guid() const { return guid_; }
  int fileCount() const { return fileCount_; }

  bool InstallationPresent() const;
  size_t FilesLeft() const;  // under the installation, the program included
  bool ShortcutsPresent() const;
  bool UninstallEntryPresent() const;
  bool SiblingIntact() const;
  bool ResourcesIntact() const;
  bool AppDataRecorded() const;
  // What a listing would show, for the people who run the demo.
  std::vector<std::string> Describe() const;

 private:
  std::string root_, dir_, registerKey_, mutexName_, shortcutName_, resources_, sibling_, guid_;
  std::string programsFolder_, desktopLink_, entryKey_;
  REGSAM entryView_ = 0;
  std::vector<std::string> resourceFiles_;
  int fileCount_ = 0;
  HANDLE locked_ = INVALID_HANDLE_VALUE;
};

// Files under a folder, recursively.
size_t CountFiles(const std::string& dir);
// A fresh tree of files (count, folders, bytes each) under dir, as the installation's data.
int LayOutTree(const std::string& dir, int files, int folders, int fileBytes);

}  // namespace drive
