; Example installer for the second title's client. Its window is the install-style window of
; the uninstaller_plugin plug-in: the one-click (default) view, the custom view with the
; install folder and the disk space, the progress view, the finish view, and the reinstall
; view that removes an older installation first. The installer puts uninstaller.exe and its
; "installer.ini" into the install folder, as the uninstall wizard expects to find them.
;
; Build it with the plug-in and the uninstaller of one architecture:
;   makensis -DTARGET=x86-unicode -DPLUGIN_DIR=<folder of uninstaller_plugin.dll>
;            -DUNINSTALLER_EXE=<uninstaller.exe> -DOUT_FILE=<setup.exe> installer.nsi
; with absolute paths (TARGET amd64-unicode with the x86-64 builds of both).
; Run it as any installer: setup.exe [/D=<install folder>]
;
; Where the calls go: in the create function of the script's only page, a custom page. The
; installer's own window exists then ($HWNDPARENT), and stays hidden: ShowPage runs the plug-in
; window's message loop from that function until the process ends, so the function never
; returns. For the same reason no section ever runs: installing, WriteUninstaller (if you use
; one) and the registry writes happen in the functions bound to the window's buttons, here
; OnInstall. makensis says so as warning 8000 ("Page instfiles not used, no sections will be
; executed!"), which is therefore switched off below.
;
; What the uninstaller (uninstaller.exe, shipped here into the install folder) removes besides
; the folder, and what this script writes for it:
; - "installer.ini" in the install folder: INSTDIR (the folder), REGISTER_KEY (the client's
;   registry key) and LNKNAME (the name of the shortcuts and of the uninstall entry).
; - Shortcuts named LNKNAME: "<Start menu programs>\<LNKNAME>\<LNKNAME>.lnk",
;   "<Start menu programs>\<LNKNAME>\卸载<LNKNAME>.lnk" and the folder, and
;   "<Desktop>\<LNKNAME>.lnk" (all users' folders first, where the file is there, else the
;   user's own).
; - The uninstall entry HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\<LNKNAME>.
; - The value "AppData" under REGISTER_KEY, when the resources it names went too. The key itself
;   and its value "GUID" stay.

Unicode true
Target ${TARGET}
!addplugindir /${TARGET} "${PLUGIN_DIR}"
OutFile "${OUT_FILE}"

!include LogicLib.nsh
!include FileFunc.nsh

!define GAME_NAME "雾岭行动2"
!define GAME_FOLDER "Tolk2"
; The client's registry key; the uninstaller reads "GUID" and "AppData" under it.
!define REGISTER_KEY "HKEY_CURRENT_USER\Software\Tolk2"
; What the game takes on disk once its resources have been downloaded, in MiB.
!define REQUIRED_MB 5000

; The name of the shortcuts and of the uninstall entry (LNKNAME in installer.ini). installer.ini
; is ANSI text: a Chinese name comes back as written only on Chinese Windows (code page 936),
; for which the client is made; elsewhere choose a name of that code page's characters.
!define LNKNAME "${GAME_NAME}"
!define UNINSTALL_ENTRY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${LNKNAME}"

Name "${GAME_NAME}"
Caption "${GAME_NAME}安装"
InstallDir "$PROGRAMFILES\${GAME_FOLDER}"
RequestExecutionLevel admin
; The plug-in's window stands in for the installer's own pages: one custom page that shows it.
Page custom ShowInstallWindow
!pragma warning disable 8000

Var window

!macro PROGRESS value
  uninstaller_plugin::SetSliderValue "installing_progress" ${value}
  Call LetWindowPaint
!macroend

!macro BIND control function
  GetFunctionAddress $0 ${function}
  uninstaller_plugin::OnControlBindNSISScript "${control}" $0
!macroend

Function ShowInstallWindow
  uninstaller_plugin::InitDUISetup
  Pop $window
  ${If} $window == -1
    MessageBox MB_OK|MB_ICONSTOP "安装程序无法创建窗口"
    Quit
  ${EndIf}

  ; The window handles its own close, minimise, view switch, consent boxes and links; these
  ; buttons are the script's. Both views' install buttons share one name.
  !insertmacro BIND install_btn_default OnInstall
  !insertmacro BIND dir_btn_custom OnBrowse
  !insertmacro BIND run_btn OnRun
  !insertmacro BIND uninstall_btn OnRemoveOld

  ; An older installation leaves its settings in the install folder.
  ${If} ${FileExists} "$INSTDIR\installer.ini"
    uninstaller_plugin::SwitchToReinstall
  ${Else}
    uninstaller_plugin::ShowInstallPage
  ${EndIf}
  uninstaller_plugin::SetDirValue "$INSTDIR"
  uninstaller_plugin::SetRequireSpaceValue ${REQUIRED_MB}
  Call ShowFreeSpace

  uninstaller_plugin::ShowPage
  ; Reached only when the window's thread is told to quit; its buttons end the process.
  Quit
FunctionEnd

; A bound function runs on the window's thread, and the window paints only from its message
; queue: without this, the progress view would never be seen. It hands the window the messages
; waiting now and, a frame later, those that follow. In the progress view no bound button is on
; screen, so no script function can start inside another; a close ends the installer, as always.
Function LetWindowPaint
  Push $0
  Push $R8
  Push $R9
  System::Alloc 64 ; a MSG of either architecture
  Pop $R9
  StrCpy $R8 0
  ${Do}
    System::Call "user32::PeekMessageW(p R9, p 0, i 0, i 0, i 1) i .r0"
    ${If} $0 <> 0
      System::Call "user32::TranslateMessage(p R9)"
      System::Call "user32::DispatchMessageW(p R9)"
    ${Else}
      IntOp $R8 $R8 + 1
      ${If} $R8 > 3
        ${ExitDo}
      ${EndIf}
      Sleep 20
    ${EndIf}
  ${Loop}
  System::Free $R9
  Pop $R9
  Pop $R8
  Pop $0
FunctionEnd

; The free space of the drive of the folder in the custom view.
Function ShowFreeSpace
  uninstaller_plugin::GetDirValue
  Pop $R0
  ${GetRoot} "$R0" $R1
  ${DriveSpace} "$R1\" "/D=F /S=M" $R2
  ${If} ${Errors}
    StrCpy $R2 0
  ${EndIf}
  uninstaller_plugin::SetFreeSpaceValue $R2
FunctionEnd

Function OnBrowse
  ; The folder dialog; the game's folder name is added to the folder chosen.
  uninstaller_plugin::SelectInstallDir "${GAME_FOLDER}"
  Pop $0
  ${If} $0 != ""
    Call ShowFreeSpace
  ${EndIf}
FunctionEnd

Function OnInstall
  uninstaller_plugin::GetPermitValue
  Pop $0
  ${If} $0 != 1
    MessageBox MB_OK|MB_ICONINFORMATION "请先阅读并同意用户协议和隐私政策"
    Return
  ${EndIf}
  uninstaller_plugin::GetDirValue
  Pop $0
  ${If} $0 == ""
    MessageBox MB_OK|MB_ICONINFORMATION "请选择安装路径"
    Return
  ${EndIf}
  StrCpy $INSTDIR $0

  uninstaller_plugin::ShowProgressPage
  uninstaller_plugin::SetSliderRange "installing_progress" 0 100
  !insertmacro PROGRESS 0
  ClearErrors
  SetOutPath "$INSTDIR"
  File "${UNINSTALLER_EXE}"
  !insertmacro PROGRESS 60
  ; What the uninstall wizard and the reinstall clean-up read (ANSI text).
  WriteINIStr "$INSTDIR\installer.ini" "Settings" "INSTDIR" "$INSTDIR"
  WriteINIStr "$INSTDIR\installer.ini" "Settings" "REGISTER_KEY" "${REGISTER_KEY}"
  WriteINIStr "$INSTDIR\installer.ini" "Settings" "LNKNAME" "${LNKNAME}"
  !insertmacro PROGRESS 80
  ; What the uninstaller removes again: the shortcuts and the uninstall entry named LNKNAME.
  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\${LNKNAME}"
  CreateShortCut "$SMPROGRAMS\${LNKNAME}\${LNKNAME}.lnk" "$INSTDIR\Korvane.exe"
  CreateShortCut "$SMPROGRAMS\${LNKNAME}\卸载${LNKNAME}.lnk" "$INSTDIR\uninstaller.exe"
  CreateShortCut "$DESKTOP\${LNKNAME}.lnk" "$INSTDIR\Korvane.exe"
  WriteRegStr HKLM "${UNINSTALL_ENTRY}" "DisplayName" "${LNKNAME}"
  WriteRegStr HKLM "${UNINSTALL_ENTRY}" "UninstallString" '"$INSTDIR\uninstaller.exe"'
  WriteRegStr HKLM "${UNINSTALL_ENTRY}" "DisplayIcon" "$INSTDIR\uninstaller.exe"
  !insertmacro PROGRESS 100
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "无法写入安装目录：$INSTDIR"
    uninstaller_plugin::ShowInstallPage
    Return
  ${EndIf}
  uninstaller_plugin::ShowFinishPage
FunctionEnd

Function OnRun
  ${If} ${FileExists} "$INSTDIR\Korvane.exe"
    Exec '"$INSTDIR\Korvane.exe"'
  ${EndIf}
  ; Ends the installer with exit code 0 (after a clean-up that still runs, if any).
  uninstaller_plugin::ExitDUISetup
FunctionEnd

Function OnRemoveOld
  ; Removes the older installation in $INSTDIR (its "installer.ini" must name that folder),
  ; keeping the downloaded resources while "reuse_res_chk" is ticked; returns when the removal
  ; has ended (the window keeps answering meanwhile) and leaves "removed", "incomplete" or
  ; "refused". Then the install view, for the same folder.
  uninstaller_plugin::TryDeleteDirs "$INSTDIR"
  Pop $0
  uninstaller_plugin::ShowInstallPage
FunctionEnd

Section
SectionEnd
