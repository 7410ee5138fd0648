#include "removal_engine.h"

#include <thread>

#include "install_config.h"
#include "registry_path.h"
#include "removal_guard.h"
#include "text_util.h"

namespace uninst {

const wchar_t kKeepResourcesQuestion[] = L"是否保留本地资源文件？";
const wchar_t kRemovalCaption[] = L"卸载提示";
const wchar_t kDamagedInstallationMessage[] = L"卸载程序损坏，为避免误删文件，请手动卸载游戏";

std::wstring ProtectedDirectoryMessage(const std::string& dir) {
  return L"目录“" + FromAnsi(dir) +
         L"”是磁盘根目录或系统、用户文件夹，为避免误删文件，卸载程序没有删除任何文件，"
         L"请手动卸载游戏";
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

bool FileKeptWithResources(const std::string& path, const std::string& resourceDir) {
  return PathTextContains(path, resourceDir);
}

bool DirectoryKeptWithResources(const std::string& dir, const std::string& resourceDir) {
  return PathTextContains(dir, resourceDir) || PathTextContains(resourceDir, dir + "\\");
}

std::string DefaultResourceDir(const std::string& installDir) {
  return installDir + "\\assetbundleres";
}

std::string ResourcesInsideAsListed(const std::string& installDir, const std::string& resourceDir) {
  const std::wstring d = NormaliseGuardPath(ResolvedPath(FileSystemPath(installDir)));
  const std::wstring r = NormaliseGuardPath(ResolvedPath(FileSystemPath(resourceDir)));
  if (d.empty() || r.empty() || (r != d && !IsAncestorPath(d, r))) return std::string();
  std::string listed = installDir;
  while (listed.size() > 1 && (listed.back() == '\\' || listed.back() == '/')) listed.pop_back();
  return listed + FileSystemText(r.substr(d.size()));
}

std::wstring RefusalFor(const std::string& installDir, const std::string& resourceDir) {
  if (IsProtectedDirectory(installDir)) return ProtectedDirectoryMessage(installDir);
  if (IsProtectedDirectory(resourceDir)) return ProtectedDirectoryMessage(resourceDir);
  // Resources that would hold the installation: removing them would take its neighbours along.
  const std::wstring d = NormaliseGuardPath(ResolvedPath(FileSystemPath(installDir)));
  const std::wstring r = NormaliseGuardPath(ResolvedPath(FileSystemPath(resourceDir)));
  if (IsAncestorPath(r, d)) return ProtectedDirectoryMessage(resourceDir);
  return std::wstring();
}

namespace {

// What a removal takes: the user's word on the resources (asked only when they exist), and every
// file under the installation, plus the resources' own when they lie outside and go too.
struct RemovalPlan {
  bool deleteResources = true;
  ResourceCase which = ResourceCase::Absent;
  bool filtered = false;    // resources kept inside the installation: remove around them
  std::string keptAsListed;  // those resources, spelled as the listing of D spells them
  std::vector<std::string> list;
};

RemovalPlan PlanRemoval(const std::string& d, const std::string& r, RemovalObserver& observer,
                        file_util& files) {
  RemovalPlan plan;
  const bool resourcesExist = files.Exists(r);
  plan.deleteResources = resourcesExist ? !observer.KeepLocalResources() : true;
  if (resourcesExist) plan.keptAsListed = ResourcesInsideAsListed(d, r);
  plan.which = ClassifyResources(resourcesExist, !plan.keptAsListed.empty(), plan.deleteResources);
  files.ListFiles(d, plan.list, true);
  if (plan.which == ResourceCase::OutsideDelete) files.ListFiles(r, plan.list, true);
  plan.filtered = plan.which == ResourceCase::InsideKeep;
  return plan;
}

// Removes the listed entries one by one and reports each; skipped entries still count.
void RemoveListed(const std::vector<std::string>& list, bool filtered,
                  const std::string& resourceDir, bool visible, RemovalObserver& observer,
                  file_util& files) {
  const size_t total = list.size();
  for (size_t i = 0; i < total; ++i) {
    const std::string& path = list[i];
    if (!filtered || !FileKeptWithResources(path, resourceDir)) {
      if (visible) observer.ShowCurrentFile(path);
      files.RemoveAll(path);  // an entry in use stays; the removal goes on
    }
    if (visible) observer.SetProgressValue(ProgressPercent(i + 1, total));
  }
}

// Every directory under dir, parents first; with the resources kept, only those away from them.
void RemoveDirectoriesUnder(const std::string& dir, bool filtered, const std::string& resourceDir,
                            bool visible, RemovalObserver& observer, file_util& files) {
  std::vector<std::string> dirs;
  files.ListDirectories(dir, dirs, true);
  for (const std::string& sub : dirs) {
    if (filtered && DirectoryKeptWithResources(sub, resourceDir)) continue;
    if (!files.Exists(sub)) continue;  // went with its parent
    if (visible) observer.ShowCurrentFile(sub);
    files.RemoveAll(sub);
  }
}

}  // namespace

RemovalOutcome RemoveInstallation(const RemovalJob& job, RemovalObserver& observer,
                                  file_util& files) {
  RemovalOutcome outcome;
  const std::string d = ToAnsi(job.installDir);
  const bool explicitResources = !job.resourceDir.empty();
  const std::string r = explicitResources ? job.resourceDir : DefaultResourceDir(d);

  const std::wstring refusal = RefusalFor(d, r);
  if (!refusal.empty()) {
    observer.ShowNotice(refusal, kRemovalCaption);
    observer.ShowFinishPage(false);
    outcome.refused = true;
    return outcome;
  }

  observer.ShowProgressPage();
  const RemovalPlan plan = PlanRemoval(d, r, observer, files);
  const bool deleteResources = plan.deleteResources;
  const ResourceCase which = plan.which;
  const bool filtered = plan.filtered;
  const std::vector<std::string>& list = plan.list;

  observer.SetProgressRange(0, 100);
  RemoveListed(list, filtered, plan.keptAsListed, true, observer, files);
  if (!list.empty()) {
    if (which == ResourceCase::OutsideDelete) {
      observer.ShowCurrentFile(r);
      files.RemoveAll(r);
    } else if (!filtered) {
      observer.ShowCurrentFile(d);
    }
    RemoveDirectoriesUnder(d, filtered, plan.keptAsListed, true, observer, files);
  }

  // Before the finish page: the process may end as soon as the user sees it.
  if (explicitResources && deleteResources) DeleteRegistryValue(job.registerKey, "AppData");
  outcome.removeInstallDir = !filtered;
  observer.ShowFinishPage(outcome.removeInstallDir);
  return outcome;
}

CleanupResult RemoveOldInstallation(const std::wstring& directory, InstallConfig& config,
                                    RemovalObserver& observer, file_util& files) {
  if (!config.LoadInstallerSettings(ToAnsi(directory))) {
    observer.ShowNotice(kDamagedInstallationMessage, kRemovalCaption);
    return CleanupResult::NoSettings;
  }
  const std::string d = config.InstallDir();
  // Without a directory the file names nothing to remove: it is as damaged as a missing file.
  if (d.empty()) {
    observer.ShowNotice(kDamagedInstallationMessage, kRemovalCaption);
    return CleanupResult::NoSettings;
  }
  const std::string registerKey = config.RegisterKey();
  const std::string appData = ReadRegistryText(registerKey, "AppData");
  const bool explicitResources = !appData.empty();
  const std::string r = explicitResources ? appData : DefaultResourceDir(d);

  const std::wstring refusal = RefusalFor(d, r);
  if (!refusal.empty()) {
    observer.ShowNotice(refusal, kRemovalCaption);
    return CleanupResult::Refused;
  }

  const RemovalPlan plan = PlanRemoval(d, r, observer, files);
  const bool deleteResources = plan.deleteResources;
  const ResourceCase which = plan.which;
  const bool filtered = plan.filtered;
  const std::vector<std::string>& list = plan.list;

  RemoveListed(list, filtered, plan.keptAsListed, false, observer, files);
  // An installation without files is left as it is.
  if (!list.empty()) {
    if (filtered) {
      RemoveDirectoriesUnder(d, true, plan.keptAsListed, false, observer, files);
    } else {
      files.RemoveAll(d);
      if (which == ResourceCase::OutsideDelete) files.RemoveAll(r);
    }
  }
  if (explicitResources && deleteResources) DeleteRegistryValue(registerKey, "AppData");
  return CleanupResult::Done;
}

void StartOldInstallationRemoval(RemovalObserver& observer, const std::wstring& directory) {
  RemovalObserver* target = &observer;
  std::thread([target, directory] {
    RemoveOldInstallation(directory, TheInstallConfig(), *target);
  }).detach();
}

}  // namespace uninst
