#pragma once
// What the uninstall button starts, apart from the window itself.
#include <memory>
#include <string>

#include "removal_engine.h"
#include "report_courier.h"
#include "uninstall_reports.h"

namespace uninst {

class InstallConfig;

// Starts the reports on the courier (event, then feedback), starts the removal of installDir on
// a detached worker that drives observer, and removes the shortcuts and the uninstall entry.
// Returns false, having told the observer why, when the directories must not be emptied; then
// nothing is touched or sent. The worker shares the observer, so it may outlive its window.
bool StartUninstall(const std::wstring& installDir, const ReasonSelection& reasons,
                    const std::array<std::wstring, 8>& reasonTexts,
                    std::shared_ptr<RemovalObserver> observer, InstallConfig& config,
                    ReportCourier& reports);

}  // namespace uninst
