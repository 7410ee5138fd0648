#include "uninstall_sequence.h"

#include <thread>

#include "install_config.h"
#include "registry_path.h"
#include "shortcuts.h"
#include "text_util.h"

namespace uninst {

bool StartUninstall(const std::wstring& installDir, const ReasonSelection& reasons,
                    const std::array<std::wstring, 8>& reasonTexts,
                    std::shared_ptr<RemovalObserver> observer, InstallConfig& config,
                    ReportCourier& reports) {
  const std::string registerKey = config.RegisterKey();
  const std::string guid = ReadRegistryText(registerKey, "GUID");
  const std::string appData = ReadRegistryText(registerKey, "AppData");

  const std::string d = ToAnsi(installDir);
  const std::wstring refusal = RefusalFor(d, appData.empty() ? DefaultResourceDir(d) : appData);
  if (!refusal.empty()) {
    observer->ShowNotice(refusal, kRemovalCaption);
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

  RemovalJob job{installDir, appData, registerKey};
  std::thread([job, observer] { RemoveInstallation(job, *observer); }).detach();

  const std::string name = config.ShortcutName();
  if (!name.empty()) {
    RemoveShortcuts(name);
    DeleteUninstallEntry(name);
  }
  return true;
}

}  // namespace uninst
