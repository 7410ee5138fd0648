#pragma once
// Removal of an installation: the wizard's uninstall and the reinstall clean-up. Every folder it
// empties is opened once and judged by what it is (RemovalRoot), and held until the removal
// ends; everything below is reached through that handle. Paths are UTF-16 from the registry and
// the file system to the window: no code page stands between a name and the object it names.
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FileUtil.h"
#include "RemovalLog.h"
#include "RemovalRoot.h"
#include "RootRules.h"

namespace uninst {

// What a removal shows and asks. The engine calls it from its worker thread; an implementation
// that drives a window carries the calls to the window's thread itself, in the order made.
class RemovalObserver {
 public:
  virtual ~RemovalObserver() = default;
  // Hides the reason page and shows the progress page.
  virtual void ShowProgressPage() {}
  virtual void SetProgressRange(int /*minimum*/, int /*maximum*/) {}
  virtual void SetProgressValue(int /*value*/) {}
  virtual void ShowCurrentFile(const std::wstring& /*path*/) {}
  // Whether the user keeps the local resource files; asked only when they exist, and always
  // before the folder that the answer concerns is opened for its removal.
  virtual bool KeepLocalResources() = 0;
  // Hides the other pages and shows the finish page. removeInstallDir says whether the install
  // directory may go once the program has ended; leftovers tells the user what stayed and why
  // (empty when everything went).
  virtual void ShowFinishPage(bool /*removeInstallDir*/, const std::wstring& /*leftovers*/) {}
  // Instead of the finish page, when the removal couldn't be done: nothing of the installation
  // was removed, its shortcuts, entry and registry values are all still there.
  virtual void ShowErrorPage(const std::wstring& /*text*/) {}
  // A message for the user (why nothing was removed).
  virtual void ShowNotice(const std::wstring& text, const std::wstring& caption) = 0;
};

extern const wchar_t kKeepResourcesQuestion[];
extern const wchar_t kRemovalCaption[];
extern const wchar_t kDamagedInstallationMessage[];
extern const wchar_t kAlreadyRunningMessage[];
extern const wchar_t kDefaultResourceFolder[];
// "目录“dir”…": why a folder may not be emptied, and that nothing was removed.
std::wstring RefusedFolderMessage(const std::wstring& dir, const RootVerdict& verdict);
std::wstring ListingFailedMessage(const ListFailure& failure);

enum class ResourceCase { Absent, OutsideDelete, OutsideKeep, InsideDelete, InsideKeep };

ResourceCase ClassifyResources(bool resourcesExist, bool resourcesInside, bool deleteResources);
// i x 100 / n, truncated.
int ProgressPercent(size_t done, size_t total);
// With the resources kept inside the installation, which entries of its listing (of the folder
// `root`) stay: the resource folder (known by its identity) with everything in it, and the
// folders on the way from the installation down to it (resourceChain). Whole folders, never a
// likeness of names: "assetbundleres_old" is not "assetbundleres".
std::vector<bool> KeptWithResources(const std::vector<TreeEntry>& entries, const FileIdentity& root,
                                    const FileIdentity& resources,
                                    const std::vector<FileIdentity>& resourceChain);
// Default resource directory of an installation.
std::wstring DefaultResourceDir(const std::wstring& installDir);

struct RemovalJob {
  RemovalJob() = default;
  RemovalJob(std::wstring installDir, std::wstring resourceDir, std::string registerKey,
             std::string shortcutName)
      : installDir(std::move(installDir)),
        resourceDir(std::move(resourceDir)),
        registerKey(std::move(registerKey)),
        shortcutName(std::move(shortcutName)),
        runningProgram(this->installDir + L"\\uninstaller.exe") {}

  std::wstring installDir;   // the uninstaller's own directory
  std::wstring resourceDir;  // registry value "AppData"; empty for the default place
  std::string registerKey;   // the client's key, for deleting "AppData"
  // The client's shortcuts and uninstall entry, removed once the files are; empty for none.
  std::string shortcutName;
  // The file of the program that runs the removal: where it lies in the installation it can't go
  // and is no leftover. The program's own place when it runs from the installation; the wizard
  // sets where it really runs (a copy elsewhere, or the installer that hosts the plug-in).
  std::wstring runningProgram;
  // Added to the finish page's account (what happens to the running program's file).
  std::wstring finishNote;
  // installDir as the window opened and judged it, held since; opened here when empty.
  std::shared_ptr<HeldRoot> heldInstallDir;
  // The folders that no removal may empty; the machine's when null.
  const ProtectedSet* protectedSet = nullptr;
};

struct RemovalOutcome {
  bool refused = false;           // nothing was touched; the error page says why
  // Nothing stays in the install directory but, maybe, the running program: it went with its
  // contents, or goes once the program has ended.
  bool removeInstallDir = false;
  std::vector<Leftover> leftovers;
};

// The wizard's removal; runs on its worker thread. Registry values, shortcuts and the uninstall
// entry go only after the files, and only when the files could be listed.
RemovalOutcome RemoveInstallation(const RemovalJob& job, RemovalObserver& observer,
                                  file_util& files = CurrentFileUtil(),
                                  const RemovalLog& log = RemovalLog());

enum class CleanupResult {
  Removed,     // everything went, but what the user chose to keep
  Incomplete,  // something stayed (in use, a link, a refused resource folder...)
  NoSettings,  // no readable "installer.ini" naming a folder: nothing touched
  Refused,     // the folder may not be emptied, or isn't the one "installer.ini" names
  Busy,        // another removal of the installation runs
};

// What TryDeleteDirs leaves on the script's stack: "removed", "incomplete" or "refused".
const wchar_t* CleanupResultWord(CleanupResult result);

// The reinstall clean-up of the older installation in directory, whose "installer.ini" must
// name that very folder (same identity) as its INSTDIR. Reads that file into a record of its
// own; the process-wide record is not touched. Works with the rights of the user who started
// the elevation: the folder is named by files that user can write.
CleanupResult RemoveOldInstallation(const std::wstring& directory, RemovalObserver& observer,
                                    file_util& files = CurrentFileUtil(),
                                    const RemovalLog& log = RemovalLog(),
                                    std::vector<Leftover>* leftovers = nullptr,
                                    const ProtectedSet* protectedSet = nullptr);

}  // namespace uninst
