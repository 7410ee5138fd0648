#include "RemovalEngine.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "HeldTree.h"
#include "InstallConfig.h"
#include "InstanceLock.h"
#include "ProtectedFolders.h"
#include "RegistryPath.h"
#include "SelfRemoval.h"
#include "Shortcuts.h"
#include "UserRights.h"
#include "Win32Base/TextConvert.h"

namespace uninst {

const wchar_t kKeepResourcesQuestion[] = L"是否保留本地资源文件？";
const wchar_t kRemovalCaption[] = L"卸载提示";
const wchar_t kDamagedInstallationMessage[] = L"卸载程序损坏，为避免误删文件，请手动卸载游戏";
const wchar_t kAlreadyRunningMessage[] = L"卸载程序已经运行中";
const wchar_t kDefaultResourceFolder[] = L"assetbundleres";

std::wstring RefusedFolderMessage(const std::wstring& dir, const RootVerdict& verdict) {
  return L"目录“" + dir + L"”" + RefusalWording(verdict) +
         L"，为避免误删文件，卸载程序没有删除任何文件，请手动卸载游戏";
}

std::wstring ListingFailedMessage(const ListFailure& failure) {
  return L"无法读取目录“" + failure.dir + L"”（错误 " + std::to_wstring(failure.error) +
         L"），为避免只删除一部分，卸载程序没有删除任何文件，快捷方式和卸载信息也都保留。"
         L"请关闭正在使用游戏文件的程序后重试。";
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

std::vector<bool> KeptWithResources(const std::vector<TreeEntry>& entries, const FileIdentity& root,
                                    const FileIdentity& resources,
                                    const std::vector<FileIdentity>& resourceChain) {
  std::vector<bool> kept(entries.size(), false);
  std::vector<bool> inResources(entries.size(), false);
  // A folder's entries follow it in the listing, so its own answer is known when theirs is asked.
  for (size_t i = 0; i < entries.size(); ++i) {
    const TreeEntry& entry = entries[i];
    const bool isFolder = entry.kind == EntryKind::Directory;
    const bool parentInResources = entry.parent == kNoParent ? root == resources
                                                             : entry.parent < i && inResources[entry.parent];
    inResources[i] = parentInResources || (isFolder && entry.identity == resources);
    kept[i] = inResources[i] || (isFolder && ChainHolds(resourceChain, entry.identity));
  }
  return kept;
}

std::wstring DefaultResourceDir(const std::wstring& installDir) {
  return installDir + L"\\" + kDefaultResourceFolder;
}

const wchar_t* CleanupResultWord(CleanupResult result) {
  switch (result) {
    case CleanupResult::Removed: return L"removed";
    case CleanupResult::Incomplete: return L"incomplete";
    default: return L"refused";
  }
}

namespace {

// Where the resources are and what may happen to them, decided before the question; nothing is
// held across it.
struct ResourcePlan {
  std::wstring shown;          // for the user and the log
  std::wstring text;           // the "AppData" text; empty for the default place
  bool explicitR = false;
  bool inside = false;
  bool exists = false;         // a real folder the user is asked about
  FileIdentity identity;       // inside: the folder that stays when kept
  std::vector<FileIdentity> chain;
  RootVerdict refusal;
};

ResourcePlan PlanResources(const HeldRoot& d, const std::wstring& appData, const ProtectedSet* set) {
  ResourcePlan plan;
  if (appData.empty()) {
    plan.shown = DefaultResourceDir(d.path());
    FileIdentity identity;
    if (FindSubfolder(d, kDefaultResourceFolder, identity)) {
      plan.inside = plan.exists = true;
      plan.identity = identity;
      plan.chain = d.chain();
      plan.chain.push_back(identity);
    }
    return plan;
  }
  plan.explicitR = true;
  plan.text = appData;
  // A value the user can write is looked at with the user's rights.
  UserRightsScope user;
  const AcquiredRoot r = AcquireRoot(appData, RootContext{RootRole::NamedByUser, set, d.chain()});
  plan.shown = r.path;
  if (r.state == RootState::Refused) {
    plan.refusal = r.verdict;
  } else if (r.state == RootState::Present) {
    plan.inside = r.insideInstallation;
    plan.exists = true;
    plan.identity = r.chain.back();
    plan.chain = r.chain;
  }
  return plan;
}

// A removal in progress: what it removes, how it tells, and what stayed.
class Removal {
 public:
  Removal(file_util& files, RemovalObserver& observer, const RemovalLog& log, bool visible,
          std::wstring ownProgram)
      : files_(files), observer_(observer), log_(log), visible_(visible),
        ownProgram_(std::move(ownProgram)) {}

  // Removes the listed files one by one (with the resources kept inside, only those away from
  // them), moving the progress bar; skipped files still count. asUser: with the rights of the
  // user who named the folder.
  void RemoveFiles(HeldRoot& root, const std::vector<TreeEntry>& entries, const std::vector<bool>& kept,
                   bool asUser, size_t& done, size_t total) {
    UserRights rights(asUser);
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].kind != EntryKind::File) continue;
      if (kept.empty() || !kept[i]) {
        if (visible_) observer_.ShowCurrentFile(entries[i].path);
        Remove(root, entries, i);
      }
      ++done;
      // The bar moves in whole percents: a value it already shows is not sent again.
      const int percent = ProgressPercent(done, total);
      if (visible_ && percent != shownPercent_) observer_.SetProgressValue(percent);
      shownPercent_ = percent;
    }
    ReleaseHeldFolders(root);
  }

  // Folders and links, contents before the folder that holds them.
  void RemoveFolders(HeldRoot& root, const std::vector<TreeEntry>& entries, const std::vector<bool>& kept,
                     bool asUser) {
    UserRights rights(asUser);
    for (size_t i = entries.size(); i-- > 0;) {
      if (entries[i].kind == EntryKind::File || (!kept.empty() && kept[i])) continue;
      if (visible_) observer_.ShowCurrentFile(entries[i].path);
      Remove(root, entries, i);
    }
  }

  void RemoveRootFolder(HeldRoot& root, bool asUser) {
    UserRights rights(asUser);
    Record(root.path(), files_.RemoveRoot(root), /*folder=*/true);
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
  // Whether anything stayed that the user didn't choose to keep.
  bool SomethingStayed() const {
    return std::any_of(leftovers_.begin(), leftovers_.end(),
                       [](const Leftover& l) { return l.reason != LeftReason::ResourcesKept; });
  }

 private:
  // The user's rights for one stage, or nothing changed.
  class UserRights {
   public:
    explicit UserRights(bool asUser) {
      if (asUser) scope_ = std::make_unique<UserRightsScope>();
    }

   private:
    std::unique_ptr<UserRightsScope> scope_;
  };

  void Remove(HeldRoot& root, const std::vector<TreeEntry>& entries, size_t index) {
    Record(entries[index].path, files_.RemoveEntry(root, entries, index),
           entries[index].kind == EntryKind::Directory);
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
    // The running program can't go while it runs (only where it runs from the installation: no
    // copy could be made); the finish page's note tells the user, so it is no leftover, and the
    // log says so rather than why this attempt failed.
    if (CompareStringOrdinal(path.c_str(), -1, ownProgram_.c_str(), -1, TRUE) == CSTR_EQUAL) {
      log_.Kept(Leftover{path, LeftReason::OwnProgram, std::wstring()});
      return;
    }
    const Leftover leftover{path, LeftReasonFor(status), std::wstring()};
    // A folder that keeps a file that stayed says nothing new.
    if (folder && status == RemoveStatus::NotEmpty) {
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

size_t CountFiles(const std::vector<TreeEntry>& entries) {
  return static_cast<size_t>(std::count_if(entries.begin(), entries.end(),
                                           [](const TreeEntry& e) { return e.kind == EntryKind::File; }));
}

// The resource folder outside the installation, opened and judged again after the question and
// held from here on; the plan learns why when it may not go after all.
std::shared_ptr<HeldRoot> AcquireOutsideResources(const HeldRoot& d, ResourcePlan& plan,
                                                  const ProtectedSet* set) {
  UserRightsScope user;
  AcquiredRoot r = AcquireRoot(plan.text, RootContext{RootRole::NamedByUser, set, d.chain()});
  if (r.state == RootState::Refused) {
    plan.refusal = r.verdict;
    return nullptr;
  }
  if (r.state == RootState::Present && r.insideInstallation) {
    plan.refusal.refusal = RootRefusal::Changed;
    return nullptr;
  }
  return r.held;  // null when it went meanwhile: nothing left to remove
}

// Both trees a removal takes, listed in full before anything goes.
struct ListedTrees {
  std::vector<TreeEntry> installation;
  std::vector<TreeEntry> outside;  // the resources outside D, when they go too
  bool ok = true;
  ListFailure failure;
};

ListedTrees ListTrees(file_util& files, HeldRoot& d, bool dAsUser, HeldRoot* r) {
  ListedTrees trees;
  {
    std::unique_ptr<UserRightsScope> user(dAsUser ? new UserRightsScope : nullptr);
    trees.ok = files.ListTree(d, trees.installation, trees.failure);
  }
  if (trees.ok && r) {
    UserRightsScope user;
    trees.ok = files.ListTree(*r, trees.outside, trees.failure);
  }
  return trees;
}

void NoteRefusal(const RemovalLog& log, const std::wstring& dir, const RootVerdict& verdict) {
  log.Note("refused " + win32::ToUtf8(dir) + ": " + RefusalLogWords(verdict));
}

}  // namespace

RemovalOutcome RemoveInstallation(const RemovalJob& job, RemovalObserver& observer, file_util& files,
                                  const RemovalLog& log) {
  RemovalOutcome outcome;
  // Gathered as the program itself, never while acting for the user.
  const ProtectedSet* set = job.protectedSet ? job.protectedSet : &MachineProtectedSet();
  std::shared_ptr<HeldRoot> d = job.heldInstallDir;
  if (!d) {
    AcquiredRoot acquired = AcquireRoot(job.installDir, RootContext{RootRole::Installation, set, {}});
    if (acquired.state != RootState::Present) {
      RootVerdict verdict = acquired.verdict;
      if (acquired.state == RootState::Missing) verdict.refusal = RootRefusal::NotAFolder;
      const std::wstring message = RefusedFolderMessage(job.installDir, verdict);
      NoteRefusal(log, job.installDir, verdict);
      observer.ShowNotice(message, kRemovalCaption);
      observer.ShowErrorPage(message);
      outcome.refused = true;
      return outcome;
    }
    d = acquired.held;
  }

  observer.ShowProgressPage();
  ResourcePlan resources = PlanResources(*d, job.resourceDir, set);
  const bool deleteResources = resources.exists ? !observer.KeepLocalResources() : true;
  const ResourceCase which = ClassifyResources(resources.exists, resources.inside, deleteResources);
  const bool filtered = which == ResourceCase::InsideKeep;
  std::shared_ptr<HeldRoot> r;
  if (which == ResourceCase::OutsideDelete) r = AcquireOutsideResources(*d, resources, set);

  // Everything is listed before anything goes: a listing that fails leaves the installation
  // whole, with its shortcuts, entry and values, rather than half removed.
  ListedTrees trees = ListTrees(files, *d, false, r.get());
  if (!trees.ok) {
    log.Note("nothing removed: could not list " + win32::ToUtf8(trees.failure.dir) + " (error " +
             std::to_string(trees.failure.error) + ")");
    observer.ShowErrorPage(ListingFailedMessage(trees.failure));
    outcome.refused = true;
    return outcome;
  }

  Removal removal(files, observer, log, true, job.runningProgram);
  if (!resources.refusal.ok()) {
    removal.Keep(Leftover{resources.shown, LeftReason::ResourcesRefused, RefusalWording(resources.refusal)});
  } else if (resources.exists && !deleteResources) {
    removal.Keep(Leftover{resources.shown, LeftReason::ResourcesKept, std::wstring()});
  }
  const std::vector<bool> kept =
      filtered ? KeptWithResources(trees.installation, d->identity(), resources.identity, resources.chain)
               : std::vector<bool>();
  const size_t total = CountFiles(trees.installation) + CountFiles(trees.outside);

  observer.SetProgressRange(0, 100);
  size_t done = 0;
  removal.RemoveFiles(*d, trees.installation, kept, false, done, total);
  if (r) removal.RemoveFiles(*r, trees.outside, {}, true, done, total);
  if (total > 0) {
    if (r) {
      observer.ShowCurrentFile(r->path());
      removal.RemoveFolders(*r, trees.outside, {}, true);
      removal.RemoveRootFolder(*r, true);
    } else if (!filtered) {
      observer.ShowCurrentFile(d->path());
    }
    removal.RemoveFolders(*d, trees.installation, kept, false);
    // The folder itself, through the handle held since it was judged; it stays when something
    // (the running program, a file in use) is still in it.
    if (!filtered) removal.RemoveRootFolder(*d, false);
  }
  r.reset();

  // Before the finish page: the process may end as soon as the user sees it.
  if (resources.explicitR && deleteResources && resources.refusal.ok()) {
    DeleteRegistryValue(job.registerKey, "AppData");
  }
  if (!job.shortcutName.empty()) {
    RemoveShortcuts(job.shortcutName);
    DeleteUninstallEntry(job.shortcutName);
  }
  outcome.removeInstallDir = !filtered && !removal.LinksStayed();
  outcome.leftovers = removal.leftovers();
  log.Note("finished " + win32::ToUtf8(d->path()) + ": " + std::to_string(outcome.leftovers.size()) + " left");
  std::wstring text = LeftoverText(outcome.leftovers, log.file());
  // What happens to the program's own file is said now, while the user still reads the page.
  if (!job.finishNote.empty()) text += (text.empty() ? L"" : L"\n") + job.finishNote;
  observer.ShowFinishPage(outcome.removeInstallDir, text);
  return outcome;
}

CleanupResult RemoveOldInstallation(const std::wstring& directory, RemovalObserver& observer, file_util& files,
                                    const RemovalLog& log, std::vector<Leftover>* leftovers,
                                    const ProtectedSet* protectedSet) {
  // Gathered as the program itself, never while acting for the user.
  if (!protectedSet) protectedSet = &MachineProtectedSet();
  // The folder the script gave, opened and judged once and held to the end; a value the user
  // can write chose it, so everything in it is done with the user's rights.
  AcquiredRoot given;
  {
    UserRightsScope user;
    given = AcquireRoot(directory, RootContext{RootRole::NamedByUser, protectedSet, {}});
  }
  if (given.state == RootState::Refused) {
    NoteRefusal(log, directory, given.verdict);
    observer.ShowNotice(RefusedFolderMessage(directory, given.verdict), kRemovalCaption);
    return CleanupResult::Refused;
  }
  // A record of its own, read through the folder's handle: the settings of the older
  // installation are nobody else's business.
  InstallConfig config;
  std::string settings;
  const char* missing = nullptr;
  if (given.state != RootState::Present) {
    missing = "no such folder";
  } else if (!ReadFileIn(*given.held, L"installer.ini", settings, 1 << 20)) {
    missing = "no installer.ini could be read in it";
  } else if (!config.LoadInstallerSettingsText(settings)) {
    missing = "its installer.ini could not be read as an INI file";
  } else if (config.InstallDirWide().empty()) {
    missing = "its installer.ini names no INSTDIR in [Settings]";
  }
  if (missing) {
    // The player sees only that the installation is damaged; the installer's author reads here
    // what was missing.
    log.Note("nothing removed from " + win32::ToUtf8(directory) + ": " + missing);
    observer.ShowNotice(kDamagedInstallationMessage, kRemovalCaption);
    return CleanupResult::NoSettings;
  }
  const std::shared_ptr<HeldRoot> held = given.held;
  HeldRoot& d = *held;
  // The file must name the folder it lies in: a clean-up never reaches further than the folder
  // it was given.
  const std::wstring named = config.InstallDirWide();
  AcquiredRoot namedRoot;
  {
    UserRightsScope user;
    namedRoot = AcquireRoot(named, RootContext{RootRole::NamedByUser, protectedSet, {}});
  }
  if (namedRoot.state != RootState::Present || namedRoot.held->identity() != d.identity()) {
    RootVerdict verdict = namedRoot.verdict;
    if (verdict.ok()) verdict.refusal = RootRefusal::NotTheInstallation;
    NoteRefusal(log, named, verdict);
    observer.ShowNotice(RefusedFolderMessage(named, verdict), kRemovalCaption);
    return CleanupResult::Refused;
  }
  namedRoot.held.reset();

  const std::string registerKey = config.RegisterKey();
  InstanceLock lock(InstanceMutexName(registerKey));
  if (lock.HeldElsewhere()) {
    log.Note("refused " + win32::ToUtf8(d.path()) + ": another uninstaller runs");
    observer.ShowNotice(kAlreadyRunningMessage, kRemovalCaption);
    return CleanupResult::Busy;
  }

  ResourcePlan resources = PlanResources(d, ReadRegistryFolder(registerKey, "AppData"), protectedSet);
  const bool deleteResources = resources.exists ? !observer.KeepLocalResources() : true;
  const ResourceCase which = ClassifyResources(resources.exists, resources.inside, deleteResources);
  const bool filtered = which == ResourceCase::InsideKeep;
  std::shared_ptr<HeldRoot> r;
  if (which == ResourceCase::OutsideDelete) r = AcquireOutsideResources(d, resources, protectedSet);

  ListedTrees trees = ListTrees(files, d, true, r.get());
  if (!trees.ok) {
    log.Note("nothing removed: could not list " + win32::ToUtf8(trees.failure.dir) + " (error " +
             std::to_string(trees.failure.error) + ")");
    observer.ShowNotice(ListingFailedMessage(trees.failure), kRemovalCaption);
    return CleanupResult::Refused;
  }
  Removal removal(files, observer, log, false, std::wstring());
  if (!resources.refusal.ok()) {
    removal.Keep(Leftover{resources.shown, LeftReason::ResourcesRefused, RefusalWording(resources.refusal)});
  } else if (resources.exists && !deleteResources) {
    removal.Keep(Leftover{resources.shown, LeftReason::ResourcesKept, std::wstring()});
  }
  const std::vector<bool> kept =
      filtered ? KeptWithResources(trees.installation, d.identity(), resources.identity, resources.chain)
               : std::vector<bool>();
  size_t done = 0;
  const size_t total = trees.installation.size() + trees.outside.size();
  removal.RemoveFiles(d, trees.installation, kept, true, done, total);
  if (r) removal.RemoveFiles(*r, trees.outside, {}, true, done, total);
  // An installation without files is left as it is.
  if (CountFiles(trees.installation) > 0) {
    removal.RemoveFolders(d, trees.installation, kept, true);
    if (!filtered) removal.RemoveRootFolder(d, true);
    if (r) {
      removal.RemoveFolders(*r, trees.outside, {}, true);
      removal.RemoveRootFolder(*r, true);
    }
  }
  r.reset();
  if (resources.explicitR && deleteResources && resources.refusal.ok()) {
    DeleteRegistryValue(registerKey, "AppData");
  }
  if (leftovers) *leftovers = removal.leftovers();
  log.Note("finished " + win32::ToUtf8(d.path()) + ": " + std::to_string(removal.leftovers().size()) + " left");
  return removal.SomethingStayed() ? CleanupResult::Incomplete : CleanupResult::Removed;
}

}  // namespace uninst
