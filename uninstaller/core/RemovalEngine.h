#pragma once
// Removal of an installation: the wizard's uninstall and the reinstall clean-up. Paths are UTF-16
// from the registry and the file system to the window: no code page stands between a name and
// the object it names.
#include <cstddef>
#include <string>
#include <vector>

#include "FileUtil.h"
#include "RemovalGuard.h"
#include "RemovalLog.h"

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
  virtual void ShowCurrentFile(const std::wstring& /*path*/) {}
  // Whether the user keeps the local resource files; asked only when they exist.
  virtual bool KeepLocalResources() = 0;
  // Hides the other pages and shows the finish page. removeInstallDir says whether the install
  // directory may go as a whole once the program has ended; leftovers tells the user what stayed
  // and why (empty when everything went).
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
std::wstring ProtectedDirectoryMessage(const std::wstring& dir);
std::wstring ListingFailedMessage(const ListFailure& failure);
std::wstring ResourceRefusalWording(ResourceRefusal refusal);

enum class ResourceCase { Absent, OutsideDelete, OutsideKeep, InsideDelete, InsideKeep };

ResourceCase ClassifyResources(bool resourcesExist, bool resourcesInside, bool deleteResources);
// i x 100 / n, truncated.
int ProgressPercent(size_t done, size_t total);
// Whether the resource directory lies inside the install directory (or is it), decided on the
// text of full, long paths: ".", "..", short names, separators and case don't matter, and no
// link is followed. Inside: the resource directory spelled as a listing of installDir spells it
// (installDir followed by the rest of the path); outside: empty.
std::wstring ResourcesInsideAsListed(const std::wstring& installDir, const std::wstring& resourceDir);
// With the resources kept inside D, a file stays when the resource directory's text occurs in
// its path, and a directory stays also when it is on the way from D to the resources.
bool FileKeptWithResources(const std::wstring& path, const std::wstring& resourceDir);
bool DirectoryKeptWithResources(const std::wstring& dir, const std::wstring& resourceDir);
// Default resource directory of an installation.
std::wstring DefaultResourceDir(const std::wstring& installDir);

struct RemovalJob {
  std::wstring installDir;   // the uninstaller's own directory
  std::wstring resourceDir;  // registry value "AppData"; empty for the default place
  std::string registerKey;   // the client's key, for deleting "AppData"
  // The client's shortcuts and uninstall entry, removed once the files are; empty for none.
  std::string shortcutName;
};

struct RemovalOutcome {
  bool refused = false;           // nothing was touched; the error page says why
  bool removeInstallDir = false;  // the install directory may go as a whole
  std::vector<Leftover> leftovers;
};

// The wizard's removal; runs on its worker thread. Registry values, shortcuts and the uninstall
// entry go only after the files, and only when the files could be listed.
RemovalOutcome RemoveInstallation(const RemovalJob& job, RemovalObserver& observer,
                                  file_util& files = CurrentFileUtil(),
                                  const RemovalLog& log = RemovalLog());

enum class CleanupResult { Done, NoSettings, Refused, Busy };

// The reinstall clean-up of an older installation whose "installer.ini" lies in directory.
// Reads that file into a record of its own; the process-wide record is not touched.
CleanupResult RemoveOldInstallation(const std::wstring& directory, RemovalObserver& observer,
                                    file_util& files = CurrentFileUtil(),
                                    const RemovalLog& log = RemovalLog(),
                                    std::vector<Leftover>* leftovers = nullptr);

}  // namespace uninst
