#pragma once
// Removal of an installation: the wizard's uninstall and the reinstall clean-up.
#include <cstddef>
#include <string>
#include <vector>

#include "file_util.h"

namespace uninst {

class InstallConfig;

// What a removal shows and asks. The engine calls it from its worker thread; an implementation
// that drives a window carries the calls to the window's thread itself, in the order made.
class RemovalObserver {
 public:
  virtual ~RemovalObserver() = default;
  // Hides the reason page and shows the progress page.
  virtual void ShowProgressPage() {}
  virtual void SetProgressRange(int /*minimum*/, int /*maximum*/) {}
  virtual void SetProgressValue(int /*value*/) {}
  virtual void ShowCurrentFile(const std::string& /*ansiPath*/) {}
  // Whether the user keeps the local resource files; asked only when they exist.
  virtual bool KeepLocalResources() = 0;
  // Hides the other pages and shows the finish page. removeInstallDir says whether the install
  // directory may go as a whole once the program has ended.
  virtual void ShowFinishPage(bool /*removeInstallDir*/) {}
  // A message for the user (why nothing was removed).
  virtual void ShowNotice(const std::wstring& text, const std::wstring& caption) = 0;
};

extern const wchar_t kKeepResourcesQuestion[];
extern const wchar_t kRemovalCaption[];
extern const wchar_t kDamagedInstallationMessage[];
std::wstring ProtectedDirectoryMessage(const std::string& dir);

enum class ResourceCase { Absent, OutsideDelete, OutsideKeep, InsideDelete, InsideKeep };

ResourceCase ClassifyResources(bool resourcesExist, bool resourcesInside, bool deleteResources);
// i x 100 / n, truncated.
int ProgressPercent(size_t done, size_t total);
// Whether the resource directory lies inside the install directory (or is it), decided on full
// paths with links, short names, "." and ".." resolved, whatever separators and case they were
// written with. Inside: the resource directory spelled as a listing of installDir spells it
// (installDir followed by the rest of the path); outside: empty.
std::string ResourcesInsideAsListed(const std::string& installDir, const std::string& resourceDir);
// With the resources kept inside D, a file stays when the resource directory's text occurs in
// its path, and a directory stays also when it is on the way from D to the resources.
bool FileKeptWithResources(const std::string& path, const std::string& resourceDir);
bool DirectoryKeptWithResources(const std::string& dir, const std::string& resourceDir);
// Default resource directory of an installation.
std::string DefaultResourceDir(const std::string& installDir);

struct RemovalJob {
  std::wstring installDir;   // the uninstaller's own directory
  std::string resourceDir;   // registry value "AppData"; empty for the default place
  std::string registerKey;   // the client's key, for deleting "AppData"
};

struct RemovalOutcome {
  bool refused = false;           // a protected directory: nothing was touched
  bool removeInstallDir = false;  // the install directory may go as a whole
};

// The wizard's removal; runs on its worker thread.
RemovalOutcome RemoveInstallation(const RemovalJob& job, RemovalObserver& observer,
                                  file_util& files = CurrentFileUtil());

// Checks both directories of a removal; empty when they may be emptied, else the message.
std::wstring RefusalFor(const std::string& installDir, const std::string& resourceDir);

enum class CleanupResult { Done, NoSettings, Refused };

// The reinstall clean-up of an older installation whose "installer.ini" lies in directory.
// Rewrites the settings of config with that file.
CleanupResult RemoveOldInstallation(const std::wstring& directory, InstallConfig& config,
                                    RemovalObserver& observer,
                                    file_util& files = CurrentFileUtil());
// Runs RemoveOldInstallation on a detached worker with the process-wide record; the observer
// must live until the process ends (it is the install-style window).
void StartOldInstallationRemoval(RemovalObserver& observer, const std::wstring& directory);

}  // namespace uninst
