#pragma once
// What the uninstall button starts, apart from the window itself.
#include <string>

#include "removal_engine.h"
#include "uninstall_reports.h"

namespace uninst {

class InstallConfig;

// Reports the uninstall, starts the removal of installDir on a detached worker that drives
// observer, sends the feedback and removes the shortcuts and the uninstall entry. Returns false,
// having told the observer why, when the directories must not be emptied; then nothing is
// touched or sent. The observer must live until the process ends (it is the wizard).
bool StartUninstall(const std::wstring& installDir, const ReasonSelection& reasons,
                    RemovalObserver& observer, InstallConfig& config);

}  // namespace uninst
