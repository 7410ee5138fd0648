; An installer that drives the install-style window through the plugin, as a real installer
; script would. What its bound functions receive goes to report.txt beside the installer.
;   makensis -DTARGET=<x86-unicode|amd64-unicode> -DPLUGIN_DIR=<dir> -DOUT_FILE=<exe>
;            [-DREINSTALL] [-DUNINSTALL_WIZARD [-DGAME_INSTDIR]] [-DCLEANUP_THEN_INSTALL]
Unicode true
Target ${TARGET}
!addplugindir /${TARGET} "${PLUGIN_DIR}"
OutFile "${OUT_FILE}"
Name "Tolk"
RequestExecutionLevel user
SilentInstall silent

Var report

Function Note
  ; The text to note is on the stack.
  Exch $0
  FileOpen $report "$EXEDIR\report.txt" a
  FileSeek $report 0 END
  FileWrite $report "$0$\r$\n"
  FileClose $report
  Pop $0
FunctionEnd

!macro NOTE text
  Push "${text}"
  Call Note
!macroend

!ifdef UNINSTALL_WIZARD
Function OnReason
  !insertmacro NOTE "reason"
FunctionEnd

Function OnCancel
  uninstaller_plugin::UnFindControl "btnUninst"
  Pop $1
  uninstaller_plugin::UnFindControl "run_btn"
  Pop $2
  !insertmacro NOTE "cancel btnUninst=$1 run_btn=$2"
FunctionEnd
!else
Function OnInstall
  uninstaller_plugin::GetPermitValue
  Pop $1
  uninstaller_plugin::GetDirValue
  Pop $2
  !insertmacro NOTE "install permit=$1 dir=$2"
  uninstaller_plugin::ShowProgressPage
  uninstaller_plugin::SetSliderRange "installing_progress" 0 100
  uninstaller_plugin::SetSliderValue "installing_progress" 60
  uninstaller_plugin::GetCheckboxStatus "permit_chk_custom"
  Pop $3
  uninstaller_plugin::ShowFinishPage
  !insertmacro NOTE "finish custom=$3"
FunctionEnd

Function OnBrowse
  uninstaller_plugin::SelectInstallDir "TolkGame"
  Pop $1
  !insertmacro NOTE "browse=$1"
FunctionEnd

Function OnRun
  !insertmacro NOTE "run"
  uninstaller_plugin::ExitDUISetup
  !insertmacro NOTE "still running"
FunctionEnd

Function OnRemoveOld
  uninstaller_plugin::TryDeleteDirs "$EXEDIR\game"
  Pop $1
  !insertmacro NOTE "remove old $1"
  uninstaller_plugin::ShowInstallPage
FunctionEnd

!endif

!macro BIND plugin_function control script_function
  GetFunctionAddress $0 ${script_function}
  uninstaller_plugin::${plugin_function} "${control}" $0
!macroend

Function .onInit
!ifdef CLEANUP_THEN_INSTALL
  ; Two older installations cleaned up in a row, then the new one installed into the first's
  ; folder, and the installer ends at once: nothing may still run behind it.
  uninstaller_plugin::InitDUISetup
  Pop $1
  uninstaller_plugin::TryDeleteDirs "$EXEDIR\game1"
  Pop $3
  uninstaller_plugin::TryDeleteDirs "$EXEDIR\game2"
  Pop $4
  !insertmacro NOTE "cleaned $3 $4"
  CreateDirectory "$EXEDIR\game1"
  FileOpen $2 "$EXEDIR\game1\fresh.txt" w
  FileWrite $2 "fresh"
  FileClose $2
  !insertmacro NOTE "installed"
  Quit
!endif
!ifdef UNINSTALL_WIZARD
!ifdef GAME_INSTDIR
  ; The script's installation lies apart from the plug-ins' temporary folder.
  StrCpy $INSTDIR "$EXEDIR\game"
!endif
  uninstaller_plugin::InitUninstPage
  !insertmacro BIND UnOnControlBindNSISScript "ckb1" OnReason
  !insertmacro BIND UnOnControlBindNSISScript "btnCancel" OnCancel
  uninstaller_plugin::UninstReasonSel 2
  uninstaller_plugin::UninstReasonSel 8
  !insertmacro NOTE "shown"
  uninstaller_plugin::UninstShowPage
!else
  uninstaller_plugin::InitDUISetup
  Pop $1
  uninstaller_plugin::add 2 40
  Pop $2
  uninstaller_plugin::FindControl "run_btn"
  Pop $3
  uninstaller_plugin::FindControl "no_such_btn"
  Pop $4
  uninstaller_plugin::GetDialogSize $1
  Pop $5
  Pop $6
  !insertmacro NOTE "window=$1 add=$2 run_btn=$3 no_such_btn=$4 size=$5x$6"
  uninstaller_plugin::GetSetupPath
  Pop $7
  !insertmacro NOTE "setup=$7"
  !insertmacro BIND OnControlBindNSISScript "install_btn_default" OnInstall
  !insertmacro BIND OnControlBindNSISScript "dir_btn_custom" OnBrowse
  !insertmacro BIND OnControlBindNSISScript "run_btn" OnRun
  !insertmacro BIND OnControlBindNSISScript "uninstall_btn" OnRemoveOld
!ifdef REINSTALL
  uninstaller_plugin::SwitchToReinstall
!else
  uninstaller_plugin::ShowInstallPage
!endif
  uninstaller_plugin::SetDirValue "C:\TolkGame"
  uninstaller_plugin::SetRequireSpaceValue 5000
  uninstaller_plugin::SetFreeSpaceValue 20480
  !insertmacro NOTE "shown"
  uninstaller_plugin::ShowPage
!endif
  !insertmacro NOTE "loop ended"
  Quit
FunctionEnd

Section
SectionEnd
