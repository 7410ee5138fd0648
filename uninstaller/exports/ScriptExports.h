#pragma once
// The functions an installer script calls, under their plain names, with the host's plugin
// signature (cdecl on every architecture).
#include <windows.h>

#include "ScriptStack.h"

class CDlgMain;
class CDlgUninstPage;

#define TOLK_SCRIPT_FUNCTION(name)                                                   \
  extern "C" __declspec(dllexport) void __cdecl name(HWND parent, int stringSize, \
                                                     wchar_t* variables,          \
                                                     nsis::StackItem** stackTop,  \
                                                     nsis::ExtraParameters* extra)

TOLK_SCRIPT_FUNCTION(InitDUISetup);
TOLK_SCRIPT_FUNCTION(ShowPage);
TOLK_SCRIPT_FUNCTION(ExitDUISetup);
TOLK_SCRIPT_FUNCTION(FindControl);
TOLK_SCRIPT_FUNCTION(OnControlBindNSISScript);
TOLK_SCRIPT_FUNCTION(GetCheckboxStatus);
TOLK_SCRIPT_FUNCTION(GetPermitValue);
TOLK_SCRIPT_FUNCTION(GetDirValue);
TOLK_SCRIPT_FUNCTION(SetDirValue);
TOLK_SCRIPT_FUNCTION(SelectInstallDir);
TOLK_SCRIPT_FUNCTION(SetRequireSpaceValue);
TOLK_SCRIPT_FUNCTION(SetFreeSpaceValue);
TOLK_SCRIPT_FUNCTION(SetSliderRange);
TOLK_SCRIPT_FUNCTION(SetSliderValue);
TOLK_SCRIPT_FUNCTION(ShowInstallPage);
TOLK_SCRIPT_FUNCTION(ShowProgressPage);
TOLK_SCRIPT_FUNCTION(ShowFinishPage);
TOLK_SCRIPT_FUNCTION(SwitchToReinstall);
TOLK_SCRIPT_FUNCTION(SwitchDirPage);
TOLK_SCRIPT_FUNCTION(NextPage);
TOLK_SCRIPT_FUNCTION(PrePage);
TOLK_SCRIPT_FUNCTION(GetCtrlPos);
TOLK_SCRIPT_FUNCTION(GetDialogSize);
TOLK_SCRIPT_FUNCTION(GetDialogStyle);
TOLK_SCRIPT_FUNCTION(GetSetupPath);
TOLK_SCRIPT_FUNCTION(TryDeleteDirs);
TOLK_SCRIPT_FUNCTION(StartUninst);
TOLK_SCRIPT_FUNCTION(Trace);
TOLK_SCRIPT_FUNCTION(add);
TOLK_SCRIPT_FUNCTION(InitUninstPage);
TOLK_SCRIPT_FUNCTION(UninstShowPage);
TOLK_SCRIPT_FUNCTION(UnFindControl);
TOLK_SCRIPT_FUNCTION(UnOnControlBindNSISScript);
TOLK_SCRIPT_FUNCTION(UninstReasonSel);

// The windows the functions act on, for a host in this process; nullptr until they exist.
CDlgMain* ScriptMainWindow();
CDlgUninstPage* ScriptUninstallWindow();
