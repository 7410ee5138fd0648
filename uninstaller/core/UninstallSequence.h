#pragma once
// What the uninstall button starts, apart from the window itself.
#include <memory>
#include <string>

#include "RemovalEngine.h"
#include "ReportCourier.h"
#include "UninstallReports.h"

namespace uninst {

class InstallConfig;

// Starts the reports on the courier (event, then feedback) and the removal of installDir on a
// detached worker that drives observer. The worker removes the shortcuts, the uninstall entry and
// the "AppData" value only once the files are gone, so that a removal that can't be done leaves
// them all. installDir is opened and judged here, once, and held by the worker to its end.
// Returns false, having told the observer why, when the directory must not be emptied; then
// nothing is touched or sent. The worker shares the observer, so it may outlive its window.
bool StartUninstall(const std::wstring& installDir, const ReasonSelection& reasons,
                    const std::array<std::wstring, 8>& reasonTexts,
                    std::shared_ptr<RemovalObserver> observer, InstallConfig& config,
                    ReportCourier& reports, RemovalLog log = RemovalLog(),
                    const ProtectedSet* protectedSet = nullptr);

}  // namespace uninst
