; setup-Darvel.exe: installs Darvel into Program Files\Darvel, with a Start-menu entry and an
; entry in Installed apps. An upgrade replaces the program's own files only; neither an upgrade
; nor the uninstaller ever touches the data folder (%LOCALAPPDATA%\Darvel) or any file the
; program did not bring. /S installs (or uninstalls) silently.
;
;   makensis -DVERSION=2.3 -DSTAGE=<installed tree> -DFILES=<files.nsh> -DOUTFILE=<setup-Darvel.exe> \
;            -DICON=<darvel.ico> setup-Darvel.nsi
; files.nsh defines the macros InstallFiles and RemoveFiles, one line a file (made by tools/windows/package).

Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"
!include "${FILES}"

!define PRODUCT "دارول"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Darvel"

Name "${PRODUCT}"
Caption "نصب ${PRODUCT} ${VERSION}"
UninstallCaption "حذف ${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Darvel"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1065 "ProductName" "Darvel"
VIAddVersionKey /LANG=1065 "FileDescription" "${PRODUCT}"
VIAddVersionKey /LANG=1065 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1065 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1065 "LegalCopyright" "Darvel"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TITLE "نصب ${PRODUCT} ${VERSION}"
!define MUI_WELCOMEPAGE_TEXT "این برنامه ${PRODUCT} را روی رایانه نصب می‌کند.$\r$\n$\r$\nاگر ${PRODUCT} از پیش نصب شده باشد، به نسخهٔ ${VERSION} به‌روز می‌شود و همهٔ پرونده‌ها و داده‌ها سر جای خود می‌مانند.$\r$\n$\r$\nبرای ادامه «بعدی» را بزنید."
!define MUI_FINISHPAGE_RUN "$INSTDIR\Darvel.exe"
!define MUI_FINISHPAGE_RUN_TEXT "اجرای ${PRODUCT}"

!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipDirectoryOnUpgrade
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Farsi"

Var upgrade

; An upgrade installs where the previous one did: the directory page is not shown.
Function SkipDirectoryOnUpgrade
    ${If} $upgrade == 1
        Abort
    ${EndIf}
FunctionEnd

; The updater starts this setup and then ends; the program's own files may still be held for a
; moment by a Darvel or updater that is closing. Wait for them, then ask.
!macro WaitForRelease FILE
    StrCpy $1 0
    ${Do}
        ${IfNot} ${FileExists} "${FILE}"
            ${Break}
        ${EndIf}
        ClearErrors
        FileOpen $0 "${FILE}" a
        ${IfNot} ${Errors}
            FileClose $0
            ${Break}
        ${EndIf}
        IntOp $1 $1 + 1
        ${If} $1 > 40
            MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION|MB_RTLREADING \
                "پروندهٔ ${U+2066}${FILE}${U+2069} هنوز در دست برنامهٔ دیگری است. ${PRODUCT} را ببندید و «تلاش دوباره» را بزنید." \
                /SD IDCANCEL IDRETRY +2
            Abort "پروندهٔ ${FILE} در دست برنامهٔ دیگری است؛ چیزی تغییر نکرد."
            StrCpy $1 0
        ${EndIf}
        Sleep 250
    ${Loop}
!macroend

Function .onInit
    SetRegView 64
    SetShellVarContext all
    StrCpy $upgrade 0
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\Darvel.exe"
        StrCpy $INSTDIR $0
        StrCpy $upgrade 1
    ${EndIf}
FunctionEnd

Section "Darvel" SecMain
    SectionIn RO
    SetRegView 64
    SetShellVarContext all
    !insertmacro WaitForRelease "$INSTDIR\Darvel.exe"
    !insertmacro WaitForRelease "$INSTDIR\Darvelshupdate.exe"
    !insertmacro WaitForRelease "$INSTDIR\logostore.exe"
    SetOverwrite on
    ; The previous version's program files go first, so that none it had and this one has not is
    ; left behind; nothing else in the folder is touched.
    ${If} $upgrade == 1
    ${AndIf} ${FileExists} "$INSTDIR\installed-files.txt"
        Push $INSTDIR
        Call RemovePreviousFiles
    ${EndIf}
    !insertmacro InstallFiles
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\Darvel.exe" "" "$INSTDIR\Darvel.exe" 0

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Darvel.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Darvel"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

; Removes the files listed in installed-files.txt (one path relative to the folder a line,
; CR LF), the list the previous version's setup left there.
Function RemovePreviousFiles
    Exch $R0
    Push $R1
    Push $R2
    FileOpen $R1 "$R0\installed-files.txt" r
    ${Do}
        ClearErrors
        FileRead $R1 $R2
        ${If} ${Errors}
            ${Break}
        ${EndIf}
        StrCpy $R2 $R2 -2
        ${If} $R2 != ""
            Delete "$R0\$R2"
        ${EndIf}
    ${Loop}
    FileClose $R1
    Pop $R2
    Pop $R1
    Pop $R0
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "Uninstall"
    SetRegView 64
    SetShellVarContext all
    !insertmacro WaitForRelease "$INSTDIR\Darvel.exe"
    !insertmacro RemoveFiles
    Delete "$INSTDIR\uninstall.exe"
    ; Only empty folders go: a data file someone keeps beside the program stays with its folder.
    !insertmacro RemoveFolders
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
