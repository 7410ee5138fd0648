#include "RemovalEngine.h"

#include <windows.h>

#include <algorithm>

#include "InstallConfig.h"
#include "RegistryPath.h"
#include "Shortcuts.h"
#include "TextUtil.h"
#include "Win32Base/TextConvert.h"

namespace uninst {

const wchar_t kKeepResourcesQuestion[] = L"是否保留本地资源文件？";
const wchar_t kRemovalCaption[] = L"卸载提示";
const wchar_t kDamagedInstallationMessage[] = L"卸载程序损坏，为避免误删文件，请手动卸载游戏";

std::wstring ProtectedDirectoryMessage(const std::wstring& dir) {
  return L"目录“" + dir +
         L"”是磁盘根目录或系统、用户文件夹，为避免误删文件，卸载程序没有删除任何文件，"
         L"请手动卸载游戏";
}

std::wstring ListingFailedMessage(const ListFailure& failure) {
  return L"无法读取目录“" + failure.dir + L"”（错误 " + std::to_wstring(failure.error) +
         L"），为避免只删除一部分，卸载程序没有删除任何文件，快捷方式和卸载信息也都保留。"
         L"请关闭正在使用游戏文件的程序后重试。";
}

std::wstring ResourceRefusalWording(ResourceRefusal refusal) {
  switch (refusal) {
    case ResourceRefusal::None: return std::wstring();
    case ResourceRefusal::NotAbsolute: return L"不是完整路径或是磁盘根目录";
    case ResourceRefusal::LinkOnTheWay: return L"路径中有链接";
    case ResourceRefusal::WindowsFolder: return L"位于 Windows 文件夹中";
    case ResourceRefusal::KnownFolder: return L"是系统或用户文件夹";
    case ResourceRefusal::OtherProfile: return L"位于其他用户的文件夹中";
    case ResourceRefusal::HoldsInstallation: return L"包含安装目录";
  }
  return std::wstring();
}

ResourceCase ClassifyResources(bool resourcesExist, bool resourcesInside, bool deleteResources) {
  if (!resourcesExist) return ResourceCase::Absent;
  if (resourcesInside) return deleteResources ? ResourceCase::InsideDelete : ResourceCase::InsideKeep;
  return deleteResources ? ResourceCase::OutsideDelete : ResourceCase::OutsideKeep;
}

int ProgressPercent(size_t done, size_t total) {
  if (total == 0) return 0;
  return static_cast<int>(static_cast<double>(done) * 100.0 / static_cast<double>(total));
}

namespace {

std::wstring Upper(std::wstring text) {
  if (!text.empty()) CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

bool Contains(const std::wstring& haystack, const std::wstring& needle) {
  return !needle.empty() && Upper(haystack).find(Upper(needle)) != std::wstring::npos;
}

// The long form of a full path where it exists, so that a short name compares equal to its long
// one. Names on the way are looked up one by one; links are named, not followed.
std::wstring LongPath(const std::wstring& path) {
  std::vector<wchar_t> buffer(32768);
  const DWORD n = GetLongPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
  return n > 0 && n < buffer.size() ? std::wstring(buffer.data(), n) : path;
}

// A relative text would name a folder beside wherever the program happens to run.
bool IsFullFolderPath(const std::wstring& text) {
  return !IsDangerousRemovalTarget(NormaliseGuardPath(text), {});
}

std::wstring ComparablePath(const std::wstring& path) {
  const std::wstring full = FullPath(path);
  return full.empty() ? std::wstring() : NormaliseGuardPath(LongPath(full));
}

}  // namespace

bool FileKeptWithResources(const std::wstring& path, const std::wstring& resourceDir) {
  return Contains(path, resourceDir);
}

bool DirectoryKeptWithResources(const std::wstring& dir, const std::wstring& resourceDir) {
  return Contains(dir, resourceDir) || Contains(resourceDir, dir + L"\\");
}

std::wstring DefaultResourceDir(const std::wstring& installDir) {
  return installDir + L"\\assetbundleres";
}

std::wstring ResourcesInsideAsListed(const std::wstring& installDir, const std::wstring& resourceDir) {
  const std::wstring d = ComparablePath(installDir);
  const std::wstring r = ComparablePath(resourceDir);
  if (d.empty() || r.empty() || (r != d && !IsAncestorPath(d, r))) return std::wstring();
  std::wstring listed = FullPath(installDir);
  return listed + r.substr(d.size());
}

namespace {

// Where the resources are and what may happen to them, decided before anything is touched.
struct ResourcePlan {
  std::wstring r;             // full path
  bool explicitR = false;
  bool inside = false;
  bool exists = false;        // a real folder the user is asked about
  std::wstring keptAsListed;  // inside: R as the listing of D spells it
  ResourceRefusal refusal = ResourceRefusal::None;
};

ResourcePlan PlanResources(const std::wstring& d, const std::wstring& appData, file_util& files) {
  ResourcePlan plan;
  plan.explicitR = !appData.empty();
  if (plan.explicitR && !IsFullFolderPath(appData)) {
    plan.r = appData;
    plan.refusal = ResourceRefusal::NotAbsolute;
    return plan;
  }
  plan.r = plan.explicitR ? FullPath(appData) : DefaultResourceDir(d);
  plan.keptAsListed = ResourcesInsideAsListed(d, plan.r);
  plan.inside = !plan.keptAsListed.empty();
  if (plan.inside) {
    // Inside D the resources count only as a real folder reached without a link: a link there is
    // one more entry of D, removed as a link, and its target is nobody's business here.
    const std::wstring& listed = plan.keptAsListed;
    bool real = true;
    for (size_t at = listed.find(L'\\', d.size()); real && at != std::wstring::npos;
         at = listed.find(L'\\', at + 1)) {
      const size_t next = listed.find(L'\\', at + 1);
      const EntryKind kind = files.Inspect(listed.substr(0, next));
      real = kind == EntryKind::Directory;
    }
    plan.exists = real && (listed.size() > d.size() || files.Inspect(listed) == EntryKind::Directory);
    return plan;
  }
  plan.refusal = OutsideResourcesRefusal(plan.r, d);
  plan.exists = plan.refusal == ResourceRefusal::None && files.Inspect(plan.r) == EntryKind::Directory;
  return plan;
}

// Both trees a removal takes, listed in full before anything goes, and the names its deletions
// are checked against.
struct ListedTrees {
  std::vector<TreeEntry> installation;
  std::vector<TreeEntry> outside;  // the resources outside D, when they go too
  std::wstring dName;
  std::wstring rName;
  bool ok = true;
  ListFailure failure;
};

ListedTrees ListTrees(const std::wstring& d, const ResourcePlan& resources, ResourceCase which,
                      file_util& files) {
  ListedTrees trees;
  trees.ok = files.ListTree(d, trees.installation, trees.failure);
  if (trees.ok && which == ResourceCase::OutsideDelete)
    trees.ok = files.ListTree(resources.r, trees.outside, trees.failure);
  if (!trees.ok) return trees;
  trees.dName = files.ObjectName(d);
  if (which == ResourceCase::OutsideDelete) trees.rName = files.ObjectName(resources.r);
  return trees;
}

// A removal in progress: what it removes, how it tells, and what stayed.
class Removal {
 public:
  Removal(file_util& files, RemovalObserver& observer, const RemovalLog& log, bool visible,
          std::wstring ownProgram)
      : files_(files), observer_(observer), log_(log), visible_(visible),
        ownProgram_(std::move(ownProgram)) {}

  // Removes the files of the listing one by one (with the resources kept inside, only those away
  // from them), moving the progress bar; skipped files still count.
  void RemoveFiles(const std::vector<TreeEntry>& entries, const std::wstring& rootName,
                   const std::wstring& keptResources, size_t& done, size_t total) {
    for (const TreeEntry& entry : entries) {
      if (entry.kind != EntryKind::File) continue;
      if (keptResources.empty() || !FileKeptWithResources(entry.path, keptResources)) {
        if (visible_) observer_.ShowCurrentFile(entry.path);
        Remove(entry, rootName);
      }
      ++done;
      // The bar moves in whole percents: a value it already shows is not sent again.
      const int percent = ProgressPercent(done, total);
      if (visible_ && percent != shownPercent_) observer_.SetProgressValue(percent);
      shownPercent_ = percent;
    }
    files_.ReleaseHeldFolder();
  }

  // Folders and links, contents before the folder that holds them.
  void RemoveFolders(const std::vector<TreeEntry>& entries, const std::wstring& rootName,
                     const std::wstring& keptResources) {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      if (it->kind == EntryKind::File) continue;
      if (!keptResources.empty() && DirectoryKeptWithResources(it->path, keptResources)) continue;
      if (visible_) observer_.ShowCurrentFile(it->path);
      Remove(*it, rootName);
    }
  }

  void RemoveRootFolder(const std::wstring& root, const std::wstring& rootName) {
    const RemoveStatus status = files_.RemoveRoot(root, rootName);
    Record(root, status, /*folder=*/true);
  }

  void Keep(Leftover leftover) {
    log_.Kept(leftover);
    leftovers_.push_back(std::move(leftover));
  }

  const std::vector<Leftover>& leftovers() const { return leftovers_; }
  bool LinksStayed() const {
    return std::any_of(leftovers_.begin(), leftovers_.end(), [](const Leftover& l) {
      return l.reason == LeftReason::Link || l.reason == LeftReason::Outside;
    });
  }

 private:
  void Remove(const TreeEntry& entry, const std::wstring& rootName) {
    Record(entry.path, files_.RemoveEntry(entry, rootName), entry.kind == EntryKind::Directory);
  }

  void Record(const std::wstring& path, RemoveStatus status, bool folder) {
    switch (status) {
      case RemoveStatus::Removed:
        log_.Removed(path);
        return;
      case RemoveStatus::AlreadyGone:
        log_.Gone(path);
        return;
      default:
        break;
    }
    const Leftover leftover{path, LeftReasonFor(status), std::wstring()};
    // A folder that keeps a file that stayed says nothing new; the running program is removed
    // by the self-removal once it has ended.
    if ((folder && status == RemoveStatus::NotEmpty) ||
        CompareStringOrdinal(path.c_str(), -1, ownProgram_.c_str(), -1, TRUE) == CSTR_EQUAL) {
      log_.Kept(leftover);
      return;
    }
    Keep(leftover);
  }

  file_util& files_;
  RemovalObserver& observer_;
  const RemovalLog& log_;
  bool visible_;
  std::wstring ownProgram_;
  std::vector<Leftover> leftovers_;
  int shownPercent_ = -1;
};

}  // namespace

RemovalOutcome RemoveInstallation(const RemovalJob& job, RemovalObserver& observer,
                                  file_util& files, const RemovalLog& log) {
  RemovalOutcome outcome;
  const std::wstring d = FullPath(job.installDir);
  if (!IsFullFolderPath(job.installDir) || d.empty() || IsProtectedDirectory(d)) {
    const std::wstring message = ProtectedDirectoryMessage(job.installDir);
    log.Note("refused " + win32::ToUtf8(job.installDir) + ": a drive root or a system or user folder");
    observer.ShowNotice(message, kRemovalCaption);
    observer.ShowErrorPage(message);
    outcome.refused = true;
    return outcome;
  }

  observer.ShowProgressPage();
  const ResourcePlan resources = PlanResources(d, job.resourceDir, files);
  const bool deleteResources = resources.exists ? !observer.KeepLocalResources() : true;
  const ResourceCase which = ClassifyResources(resources.exists, resources.inside, deleteResources);
  const bool filtered = which == ResourceCase::InsideKeep;

  // Everything is listed before anything goes: a listing that fails leaves the installation
  // whole, with its shortcuts, entry and values, rather than half removed.
  const ListedTrees trees = ListTrees(d, resources, which, files);
  if (!trees.ok) {
    log.Note("nothing removed: could not list " + win32::ToUtf8(trees.failure.dir) + " (error " +
             std::to_string(trees.failure.error) + ")");
    observer.ShowErrorPage(ListingFailedMessage(trees.failure));
    outcome.refused = true;
    return outcome;
  }

  Removal removal(files, observer, log, true, d + L"\\uninstaller.exe");
  if (resources.refusal != ResourceRefusal::None) {
    removal.Keep(Leftover{resources.r, LeftReason::ResourcesRefused,
                          ResourceRefusalWording(resources.refusal)});
  } else if (resources.exists && !deleteResources) {
    removal.Keep(Leftover{resources.r, LeftReason::ResourcesKept, std::wstring()});
  }

  auto countFiles = [](const std::vector<TreeEntry>& entries) {
    return static_cast<size_t>(std::count_if(entries.begin(), entries.end(), [](const TreeEntry& e) {
      return e.kind == EntryKind::File;
    }));
  };
  const size_t total = countFiles(trees.installation) + countFiles(trees.outside);
  const std::wstring kept = filtered ? resources.keptAsListed : std::wstring();

  observer.SetProgressRange(0, 100);
  size_t done = 0;
  removal.RemoveFiles(trees.installation, trees.dName, kept, done, total);
  removal.RemoveFiles(trees.outside, trees.rName, std::wstring(), done, total);
  if (total > 0) {
    if (which == ResourceCase::OutsideDelete) {
      observer.ShowCurrentFile(resources.r);
      removal.RemoveFolders(trees.outside, trees.rName, std::wstring());
      removal.RemoveRootFolder(resources.r, trees.rName);
    } else if (!filtered) {
      observer.ShowCurrentFile(d);
    }
    removal.RemoveFolders(trees.installation, trees.dName, kept);
  }

  // Before the finish page: the process may end as soon as the user sees it.
  if (resources.explicitR && deleteResources && resources.refusal == ResourceRefusal::None) {
    DeleteRegistryValue(job.registerKey, "AppData");
  }
  if (!job.shortcutName.empty()) {
    RemoveShortcuts(job.shortcutName);
    DeleteUninstallEntry(job.shortcutName);
  }
  // A link that stayed must not meet a removal that would follow it.
  outcome.removeInstallDir = !filtered && !removal.LinksStayed();
  outcome.leftovers = removal.leftovers();
  log.Note("finished " + win32::ToUtf8(d) + ": " + std::to_string(outcome.leftovers.size()) + " left");
  observer.ShowFinishPage(outcome.removeInstallDir, LeftoverText(outcome.leftovers));
  return outcome;
}

CleanupResult RemoveOldInstallation(const std::wstring& directory, RemovalObserver& observer,
                                    file_util& files, const RemovalLog& log,
                                    std::vector<Leftover>* leftovers) {
  // A record of its own: the settings of the older installation are nobody else's business.
  InstallConfig config;
  if (!config.LoadInstallerSettings(directory)) {
    observer.ShowNotice(kDamagedInstallationMessage, kRemovalCaption);
    return CleanupResult::NoSettings;
  }
  const std::wstring d = FullPath(config.InstallDirWide());
  // Without a directory the file names nothing to remove: it is as damaged as a missing file.
  if (config.InstallDirWide().empty() || d.empty()) {
    observer.ShowNotice(kDamagedInstallationMessage, kRemovalCaption);
    return CleanupResult::NoSettings;
  }
  if (!IsFullFolderPath(config.InstallDirWide()) || IsProtectedDirectory(d)) {
    observer.ShowNotice(ProtectedDirectoryMessage(config.InstallDirWide()), kRemovalCaption);
    return CleanupResult::Refused;
  }
  // An installation that is already gone leaves nothing to ask about.
  if (files.Inspect(d) == EntryKind::Missing) return CleanupResult::Done;
  const std::string registerKey = config.RegisterKey();
  const ResourcePlan resources = PlanResources(d, ReadRegistryWide(registerKey, "AppData"), files);
  const bool deleteResources = resources.exists ? !observer.KeepLocalResources() : true;
  const ResourceCase which = ClassifyResources(resources.exists, resources.inside, deleteResources);
  const bool filtered = which == ResourceCase::InsideKeep;

  const ListedTrees trees = ListTrees(d, resources, which, files);
  if (!trees.ok) {
    observer.ShowNotice(ListingFailedMessage(trees.failure), kRemovalCaption);
    return CleanupResult::Refused;
  }
  Removal removal(files, observer, log, false, std::wstring());
  if (resources.refusal != ResourceRefusal::None) {
    removal.Keep(Leftover{resources.r, LeftReason::ResourcesRefused,
                          ResourceRefusalWording(resources.refusal)});
  }
  const std::wstring kept = filtered ? resources.keptAsListed : std::wstring();
  size_t done = 0;
  const size_t total = trees.installation.size() + trees.outside.size();
  removal.RemoveFiles(trees.installation, trees.dName, kept, done, total);
  removal.RemoveFiles(trees.outside, trees.rName, std::wstring(), done, total);
  // An installation without files is left as it is.
  const bool anyFile = std::any_of(trees.installation.begin(), trees.installation.end(),
                                   [](const TreeEntry& e) { return e.kind == EntryKind::File; });
  if (anyFile) {
    removal.RemoveFolders(trees.installation, trees.dName, kept);
    if (!filtered) removal.RemoveRootFolder(d, trees.dName);
    if (which == ResourceCase::OutsideDelete) {
      removal.RemoveFolders(trees.outside, trees.rName, std::wstring());
      removal.RemoveRootFolder(resources.r, trees.rName);
    }
  }
  if (resources.explicitR && deleteResources && resources.refusal == ResourceRefusal::None) {
    DeleteRegistryValue(registerKey, "AppData");
  }
  if (leftovers) *leftovers = removal.leftovers();
  log.Note("finished " + win32::ToUtf8(d) + ": " + std::to_string(removal.leftovers().size()) + " left");
  return CleanupResult::Done;
}

}  // namespace uninst
