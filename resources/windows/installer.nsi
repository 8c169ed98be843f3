; SPDX-License-Identifier: GPL-3.0-or-later
; SPDX-FileCopyrightText: 2026 the カレンダー authors
; The Windows installer, made by scripts/windows pack:
;   makensis -INPUTCHARSET UTF8 -DDEFINES=build/installer.nsh -DPROGRAM=day-planner.exe -DLICENSE=LICENSE.txt
;            -DOUTFILE=day-planner-windows-x64-setup.exe installer.nsi
; For the user alone, without administrator rights: the program into %LOCALAPPDATA%\Programs\day-planner, a
; Start menu shortcut カレンダー that keeps the plans in Documents\カレンダー, and an entry in the user's list of
; installed apps whose uninstaller removes these three and the login entries that start this copy of the
; program, and nothing else. Run again, it installs over the installed program in its folder. /S installs and
; uninstalls without asking.
; A 64-bit installer for the 64-bit program: it runs where the program runs (and under Debian's 64-bit Wine).
Target amd64-unicode
!include "${DEFINES}"
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\day-planner"
; Where the program's ログイン時に起動 puts one value per plans folder, named day-planner-<folder's key>.
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define SHORTCUT "$SMPROGRAMS\${PLANNER_PRODUCT_NAME}.lnk"
; The plans folder the shortcut starts the program in; the program makes it again when it is gone (Windows
; would start a shortcut whose working folder is missing in the drive's root).
!define PLANS "$DOCUMENTS\${PLANNER_PRODUCT_NAME}"
!define PROGRAM_ARGUMENTS '--folder "${PLANS}" --make-folder'

Name "${PLANNER_PRODUCT_NAME}"
BrandingText "${PLANNER_PRODUCT_NAME} ${PLANNER_VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\day-planner"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
ManifestDPIAware true

VIProductVersion "${PLANNER_VERSION_FOUR}"
VIFileVersion "${PLANNER_VERSION_FOUR}"
VIAddVersionKey /LANG=1041 "ProductName" "${PLANNER_PRODUCT_NAME}"
VIAddVersionKey /LANG=1041 "ProductVersion" "${PLANNER_VERSION}"
VIAddVersionKey /LANG=1041 "FileVersion" "${PLANNER_VERSION}"
VIAddVersionKey /LANG=1041 "FileDescription" "${PLANNER_PRODUCT_NAME} のセットアップ"
VIAddVersionKey /LANG=1041 "CompanyName" "${PLANNER_AUTHORS}"
VIAddVersionKey /LANG=1041 "LegalCopyright" "${PLANNER_COPYRIGHT}"

!define MUI_ICON "${PLANNER_ICON}"
!define MUI_UNICON "${PLANNER_ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartFromTheShortcut
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

; A running program's file cannot be replaced or removed: the user is asked to end it (silently: the step
; fails, and so does the installer or uninstaller, with status 2).
!macro ProgramMayBeReplaced
  ${Do}
    ClearErrors
    ${IfNot} ${FileExists} "$INSTDIR\day-planner.exe"
      ${Break}
    ${EndIf}
    Delete "$INSTDIR\day-planner.exe"
    ${IfNot} ${Errors}
      ${Break}
    ${EndIf}
    ${If} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "${PLANNER_PRODUCT_NAME} が動いています。終了してから「再試行」を押してください。" /SD IDCANCEL IDCANCEL`
      Abort
    ${EndIf}
  ${Loop}
!macroend

Section
  SetOutPath "$INSTDIR"
  !insertmacro ProgramMayBeReplaced
  File "/oname=day-planner.exe" "${PROGRAM}"
  File "/oname=LICENSE.txt" "${LICENSE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The shortcut's working folder is the plans folder, made now as the program makes it at its start.
  CreateDirectory "${PLANS}"
  SetOutPath "${PLANS}"
  CreateShortCut "${SHORTCUT}" "$INSTDIR\day-planner.exe" '${PROGRAM_ARGUMENTS}' "$INSTDIR\day-planner.exe" 0 \
    SW_SHOWNORMAL "" "日ごとの予定表"
  SetOutPath "$INSTDIR"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PLANNER_PRODUCT_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${PLANNER_VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\day-planner.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PLANNER_AUTHORS}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${PLANNER_HOMEPAGE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function StartFromTheShortcut
  ExecShell "" "${SHORTCUT}"
FunctionEnd

; The login entries that start this copy of the program: once it is removed they would start nothing at every
; login, and nothing would be left to untick them. The program writes its path first, in double quotes when it
; holds a space; entries of another copy, and other programs' values, stay.
Function un.RemoveLoginEntries
  StrCpy $0 0
  ${Do}
    EnumRegValue $1 HKCU "${RUN_KEY}" $0
    ${If} $1 == ""
      ${Break}
    ${EndIf}
    ReadRegStr $2 HKCU "${RUN_KEY}" $1
    StrCpy $3 $1 12
    StrLen $4 "$INSTDIR\day-planner.exe "
    StrCpy $5 $2 $4
    StrLen $4 '"$INSTDIR\day-planner.exe" '
    StrCpy $6 $2 $4
    ${If} $3 == "day-planner-"
      ${If} $5 == "$INSTDIR\day-planner.exe "
      ${OrIf} $6 == '"$INSTDIR\day-planner.exe" '
        ; The values after it move up one: the same index is read again.
        DeleteRegValue HKCU "${RUN_KEY}" $1
        ${Continue}
      ${EndIf}
    ${EndIf}
    IntOp $0 $0 + 1
  ${Loop}
FunctionEnd

; The plans, their drafts and versions, and the settings are the user's: they stay, and so does the plans
; folder. Only the files the installer put down are removed, and the folder only when nothing else is in it.
Section "Uninstall"
  !insertmacro ProgramMayBeReplaced
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "${SHORTCUT}"
  Call un.RemoveLoginEntries
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
