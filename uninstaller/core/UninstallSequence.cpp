#include "UninstallSequence.h"

#include <thread>

#include "InstallConfig.h"
#include "RegistryPath.h"
#include "RemovalGuard.h"
#include "TextUtil.h"

namespace uninst {

bool StartUninstall(const std::wstring& installDir, const ReasonSelection& reasons,
                    const std::array<std::wstring, 8>& reasonTexts,
                    std::shared_ptr<RemovalObserver> observer, InstallConfig& config,
                    ReportCourier& reports, RemovalLog log) {
  // One snapshot of the record: everything below works on these copies.
  const std::string registerKey = config.RegisterKey();
  const std::string guid = ReadRegistryText(registerKey, "GUID");
  const std::wstring appData = ReadRegistryWide(registerKey, "AppData");

  if (IsProtectedDirectory(FullPath(installDir))) {
    observer->ShowNotice(ProtectedDirectoryMessage(installDir), kRemovalCaption);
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

  RemovalJob job{installDir, appData, registerKey, config.ShortcutName()};
  std::thread([job, observer, log] { RemoveInstallation(job, *observer, CurrentFileUtil(), log); })
      .detach();
  return true;
}

}  // namespace uninst
