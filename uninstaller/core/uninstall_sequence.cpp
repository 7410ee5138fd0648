#include "uninstall_sequence.h"

#include <thread>

#include "install_config.h"
#include "registry_path.h"
#include "shortcuts.h"
#include "text_util.h"

namespace uninst {

bool StartUninstall(const std::wstring& installDir, const ReasonSelection& reasons,
                    RemovalObserver& observer, InstallConfig& config) {
  const std::string registerKey = config.RegisterKey();
  const std::string guid = ReadRegistryText(registerKey, "GUID");
  const std::string appData = ReadRegistryText(registerKey, "AppData");

  const std::string d = ToAnsi(installDir);
  const std::wstring refusal = RefusalFor(d, appData.empty() ? DefaultResourceDir(d) : appData);
  if (!refusal.empty()) {
    observer.ShowNotice(refusal, kRemovalCaption);
    return false;
  }

  SendUninstallEvent(config.StatLogUrl(), guid, config.ChannelId(), config.SubChannelId(),
                     config.AdId(), kUninstallEventType);

  RemovalJob job{installDir, appData, registerKey};
  RemovalObserver* target = &observer;
  std::thread([job, target] { RemoveInstallation(job, *target); }).detach();

  const std::string name = config.ShortcutName();
  SendFeedbackReport(reasons, config);
  if (!name.empty()) {
    RemoveShortcuts(name);
    DeleteUninstallEntry(name);
  }
  return true;
}

}  // namespace uninst
