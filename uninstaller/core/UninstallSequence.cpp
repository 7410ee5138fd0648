#include "UninstallSequence.h"

#include <thread>

#include "InstallConfig.h"
#include "ProgramCopy.h"
#include "RegistryPath.h"
#include "RemovalRoot.h"
#include "TextUtil.h"
#include "Win32Base/ModulePath.h"
#include "Win32Base/TextConvert.h"

namespace uninst {

bool StartUninstall(const std::wstring& installDir, const ReasonSelection& reasons,
                    const std::array<std::wstring, 8>& reasonTexts,
                    std::shared_ptr<RemovalObserver> observer, InstallConfig& config,
                    ReportCourier& reports, RemovalLog log, const ProtectedSet* protectedSet) {
  // One snapshot of the record: everything below works on these copies.
  const std::string registerKey = config.RegisterKey();
  const std::string guid = ReadRegistryText(registerKey, "GUID");
  const std::wstring appData = ReadRegistryFolder(registerKey, "AppData");

  // The folder is opened and judged here, before anything is sent or removed, and held from now
  // until the removal ends.
  AcquiredRoot d = AcquireRoot(installDir, RootContext{RootRole::Installation, protectedSet, {}});
  if (d.state != RootState::Present) {
    RootVerdict verdict = d.verdict;
    if (d.state == RootState::Missing) verdict.refusal = RootRefusal::NotAFolder;
    log.Note("refused " + win32::ToUtf8(installDir) + ": " + RefusalLogWords(verdict));
    observer->ShowNotice(RefusedFolderMessage(installDir, verdict), kRemovalCaption);
    return false;
  }

  ReportJob report;
  report.eventAddress = config.StatLogUrl();
  report.guid = guid;
  report.channelId = config.ChannelId();
  report.subChannelId = config.SubChannelId();
  report.adId = config.AdId();
  report.reasons = reasons;
  report.reasonTexts = reasonTexts;
  report.registerKey = registerKey;
  report.pcdnRootUrl = config.PcdnRootUrl();
  reports.Start(std::move(report));

  RemovalJob job(installDir, appData, registerKey, config.ShortcutName());
  job.runningProgram = win32::ModulePath();
  job.finishNote = ProgramStaysNote(installDir);
  job.heldInstallDir = d.held;
  job.protectedSet = protectedSet;
  std::thread([job, observer, log] { RemoveInstallation(job, *observer, CurrentFileUtil(), log); })
      .detach();
  return true;
}

}  // namespace uninst
