; The Windows program's per-user installer, built by scripts/package-windows.sh
; with makensis (Debian's nsis):
;   makensis -INPUTCHARSET UTF8 -DIDENTITY=<build>/packaging/windows/identity.nsh
;            -DFILES=<folder of mokran.exe, LICENSE.txt and README.txt>
;            -DOUTFILE=<setup.exe> packaging/windows/installer.nsi
;
; It installs for the user who runs it alone, asking for no elevation, into
; %LOCALAPPDATA%\Programs\<product>: a folder that user may write, since the
; program keeps its settings (MOKRAN.cfg) beside mokran.exe. It adds a Start
; menu shortcut and the uninstall entry of Apps > Installed apps (HKCU). An
; install over an earlier one replaces the program and keeps MOKRAN.cfg; the
; uninstaller removes what was installed and keeps MOKRAN.cfg unless the user
; says to remove it (a silent uninstall, /S, keeps it).

Unicode true
Target amd64-unicode

!include "${IDENTITY}"
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_ID}"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT_NAME}.lnk"

Name "${PRODUCT_NAME}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT_NAME}"
; An earlier install moved elsewhere with /D= is updated where it is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
ManifestDPIAware true
BrandingText "${PRODUCT_NAME} ${PRODUCT_VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

!define MUI_ICON "${PROGRAM_ICON}"
!define MUI_UNICON "${PROGRAM_ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\mokran.exe"

!insertmacro MUI_PAGE_LICENSE "${FILES}\LICENSE.txt"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The program's two languages; the installer speaks the one of Windows'
; display language (English for any other).
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "French"

LangString RemoveSettings ${LANG_ENGLISH} "Also remove your settings (MOKRAN.cfg: the language you chose)?"
LangString RemoveSettings ${LANG_FRENCH} "Supprimer aussi vos réglages (MOKRAN.cfg : la langue choisie) ?"

; The installer's own version information, as Explorer shows it.
VIProductVersion "${PRODUCT_VERSION_DOTTED}"
VIFileVersion "${PRODUCT_VERSION_DOTTED}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${PRODUCT_VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT_NAME} Setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${PRODUCT_VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "${LEGAL_COPYRIGHT}"

Section
    SetShellVarContext current
    SetOutPath "$INSTDIR"
    ; MOKRAN.cfg is not among them: an earlier install's stays as it is.
    File "${FILES}\mokran.exe"
    File "${FILES}\LICENSE.txt"
    File "${FILES}\README.txt"
    WriteUninstaller "$INSTDIR\Uninstall.exe"

    CreateShortcut "${SHORTCUT}" "$INSTDIR\mokran.exe" "" "$INSTDIR\mokran.exe" 0

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${PRODUCT_VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\mokran.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ; The size Apps > Installed apps shows, in KiB.
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
    SetShellVarContext current
    Delete "$INSTDIR\mokran.exe"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\README.txt"
    Delete "${SHORTCUT}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ${If} ${FileExists} "$INSTDIR\MOKRAN.cfg"
        MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "$(RemoveSettings)" /SD IDNO IDNO keep_settings
        Delete "$INSTDIR\MOKRAN.cfg"
        keep_settings:
    ${EndIf}
    Delete "$INSTDIR\Uninstall.exe"
    ; Only when nothing else is left in it.
    RMDir "$INSTDIR"
SectionEnd
