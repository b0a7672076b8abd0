; The Windows program's per-user installer, built by scripts/package-windows.sh
; with makensis (Debian's nsis):
;   makensis -INPUTCHARSET UTF8 -DIDENTITY=<build>/packaging/windows/identity.nsh
;            -DFILES=<folder of mokran.exe, LICENSE.txt and README.txt>
;            -DARTWORK=<folder of wizard.bmp and header.bmp>
;            [-DSIGN=<packaging/windows/sign-file.sh>] -DOUTFILE=<setup.exe>
;            packaging/windows/installer.nsi
;
; It installs for the user who runs it alone, asking for no elevation, into
; %LOCALAPPDATA%\Programs\<product> unless the user picks another folder: one
; that user may write, since the program keeps its settings (MOKRAN.cfg) beside
; mokran.exe. It adds a Start menu shortcut and the uninstall entry of Apps >
; Installed apps (HKCU), and offers to start the program at the end. It
; recognises an installed copy by that entry: the same version is repaired, an
; older one upgraded in its folder (the window says from which version), and a
; newer one replaced only when the user says so (never by a silent install).
; Either way MOKRAN.cfg is kept. The uninstaller removes what was installed and
; keeps MOKRAN.cfg unless the user says to remove it (a silent uninstall, /S,
; keeps it), and then says where it is.
; With SIGN, the uninstaller is signed as it is built in (the installer itself
; is signed by scripts/package-windows.sh once made).

Unicode true
Target amd64-unicode

!include "${IDENTITY}"
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include WordFunc.nsh
!include WinMessages.nsh

!ifdef SIGN
    !uninstfinalize '"${SIGN}" "%1"' = 0
!endif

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
; The program's own artwork in place of the installer tool's.
!define MUI_WELCOMEFINISHPAGE_BITMAP "${ARTWORK}\wizard.bmp"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${ARTWORK}\wizard.bmp"
!define MUI_HEADERIMAGE
!define MUI_HEADERIMAGE_RIGHT
!define MUI_HEADERIMAGE_BITMAP "${ARTWORK}\header.bmp"
!define MUI_HEADERIMAGE_UNBITMAP "${ARTWORK}\header.bmp"

; An installed copy, from its uninstall entry: its version, and what this
; installer does to it (install, repair, upgrade or downgrade).
Var installedVersion
Var mode
Var whatItDoes

; Each page's title says what the installer does (the window sets its own as
; each page comes up).
!define MUI_PAGE_CUSTOMFUNCTION_SHOW ShowWhatItDoes
!define MUI_WELCOMEPAGE_TEXT "$(WelcomeText)"
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_SHOW ShowWhatItDoes
!insertmacro MUI_PAGE_LICENSE "${FILES}\LICENSE.txt"
; The folder is chosen once: a repair or an upgrade stays where the program is.
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipFolderWhenInstalled
!insertmacro MUI_PAGE_DIRECTORY
!define MUI_PAGE_CUSTOMFUNCTION_SHOW ShowWhatItDoes
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_SHOW ShowWhatItDoes
!define MUI_FINISHPAGE_TEXT "$(FinishText)"
!define MUI_FINISHPAGE_RUN "$INSTDIR\mokran.exe"
!define MUI_FINISHPAGE_RUN_TEXT "$(StartNow)"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The program's two languages; the installer speaks the one of Windows'
; display language (English for any other).
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "French"

LangString Installing ${LANG_ENGLISH} "This installs ${PRODUCT_NAME} ${PRODUCT_VERSION} for you alone, without administrator rights."
LangString Installing ${LANG_FRENCH} "Ceci installe ${PRODUCT_NAME} ${PRODUCT_VERSION} pour vous seul, sans droits d'administrateur."
LangString Repairing ${LANG_ENGLISH} "${PRODUCT_NAME} ${PRODUCT_VERSION} is already installed in $INSTDIR. Installing it again repairs it; your settings are kept."
LangString Repairing ${LANG_FRENCH} "${PRODUCT_NAME} ${PRODUCT_VERSION} est déjà installé dans $INSTDIR. L'installer à nouveau le répare ; vos réglages sont gardés."
LangString Upgrading ${LANG_ENGLISH} "${PRODUCT_NAME} $installedVersion is installed in $INSTDIR. This upgrades it from $installedVersion to ${PRODUCT_VERSION}; your settings are kept."
LangString Upgrading ${LANG_FRENCH} "${PRODUCT_NAME} $installedVersion est installé dans $INSTDIR. Ceci le met à jour de la version $installedVersion à la version ${PRODUCT_VERSION} ; vos réglages sont gardés."
LangString Downgrading ${LANG_ENGLISH} "${PRODUCT_NAME} $installedVersion, a newer version, is installed in $INSTDIR. This replaces it with the older ${PRODUCT_VERSION}; your settings are kept."
LangString Downgrading ${LANG_FRENCH} "${PRODUCT_NAME} $installedVersion, une version plus récente, est installé dans $INSTDIR. Ceci le remplace par la version ${PRODUCT_VERSION}, plus ancienne ; vos réglages sont gardés."
LangString WelcomeText ${LANG_ENGLISH} "$whatItDoes$\r$\n$\r$\nClick Next to continue."
LangString WelcomeText ${LANG_FRENCH} "$whatItDoes$\r$\n$\r$\nCliquez sur Suivant pour continuer."
; The window's title says it too, on every page.
LangString CaptionRepair ${LANG_ENGLISH} "${PRODUCT_NAME} ${PRODUCT_VERSION} Setup: repair"
LangString CaptionRepair ${LANG_FRENCH} "Installation de ${PRODUCT_NAME} ${PRODUCT_VERSION} : réparation"
LangString CaptionUpgrade ${LANG_ENGLISH} "${PRODUCT_NAME} ${PRODUCT_VERSION} Setup: upgrade from $installedVersion"
LangString CaptionUpgrade ${LANG_FRENCH} "Installation de ${PRODUCT_NAME} ${PRODUCT_VERSION} : mise à jour depuis $installedVersion"
LangString CaptionDowngrade ${LANG_ENGLISH} "${PRODUCT_NAME} ${PRODUCT_VERSION} Setup: back from $installedVersion"
LangString CaptionDowngrade ${LANG_FRENCH} "Installation de ${PRODUCT_NAME} ${PRODUCT_VERSION} : retour depuis $installedVersion"
LangString AskDowngrade ${LANG_ENGLISH} "A newer version of ${PRODUCT_NAME}, $installedVersion, is installed in $INSTDIR.$\r$\n$\r$\nReplace it with the older version ${PRODUCT_VERSION}?"
LangString AskDowngrade ${LANG_FRENCH} "Une version plus récente de ${PRODUCT_NAME}, la $installedVersion, est installée dans $INSTDIR.$\r$\n$\r$\nLa remplacer par la version ${PRODUCT_VERSION}, plus ancienne ?"
LangString FinishText ${LANG_ENGLISH} "${PRODUCT_NAME} ${PRODUCT_VERSION} is installed in $INSTDIR, with an entry in the Start menu. Your settings (MOKRAN.cfg) are kept in that folder."
LangString FinishText ${LANG_FRENCH} "${PRODUCT_NAME} ${PRODUCT_VERSION} est installé dans $INSTDIR, avec une entrée dans le menu Démarrer. Vos réglages (MOKRAN.cfg) sont gardés dans ce dossier."
LangString StartNow ${LANG_ENGLISH} "&Start ${PRODUCT_NAME} now"
LangString StartNow ${LANG_FRENCH} "&Lancer ${PRODUCT_NAME} maintenant"
LangString SettingsKept ${LANG_ENGLISH} "Your settings (MOKRAN.cfg) are kept in $INSTDIR.$\r$\n$\r$\nDelete that folder to remove them too."
LangString SettingsKept ${LANG_FRENCH} "Vos réglages (MOKRAN.cfg) sont gardés dans $INSTDIR.$\r$\n$\r$\nSupprimez ce dossier pour les enlever aussi."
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

Function .onInit
    StrCpy $mode install
    StrCpy $whatItDoes "$(Installing)"
    ReadRegStr $installedVersion HKCU "${UNINSTALL_KEY}" "DisplayVersion"
    ${If} $installedVersion == ""
        Return
    ${EndIf}
    ; 0: the same version, 1: the installed one is newer, 2: this one is.
    ${VersionCompare} "$installedVersion" "${PRODUCT_VERSION}" $0
    ${If} $0 == 0
        StrCpy $mode repair
        StrCpy $whatItDoes "$(Repairing)"
    ${ElseIf} $0 == 2
        StrCpy $mode upgrade
        StrCpy $whatItDoes "$(Upgrading)"
    ${Else}
        ; Going back to an older version is the user's choice alone.
        MessageBox MB_YESNO|MB_ICONEXCLAMATION|MB_DEFBUTTON2 "$(AskDowngrade)" /SD IDNO IDYES downgrade
        Abort
        downgrade:
        StrCpy $mode downgrade
        StrCpy $whatItDoes "$(Downgrading)"
    ${EndIf}
FunctionEnd

Function ShowWhatItDoes
    ${If} $mode == repair
        SendMessage $HWNDPARENT ${WM_SETTEXT} 0 "STR:$(CaptionRepair)"
    ${ElseIf} $mode == upgrade
        SendMessage $HWNDPARENT ${WM_SETTEXT} 0 "STR:$(CaptionUpgrade)"
    ${ElseIf} $mode == downgrade
        SendMessage $HWNDPARENT ${WM_SETTEXT} 0 "STR:$(CaptionDowngrade)"
    ${EndIf}
FunctionEnd

Function SkipFolderWhenInstalled
    ${If} $mode != install
        Abort
    ${EndIf}
FunctionEnd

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
    !if "${HOMEPAGE}" != ""
        WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
    !endif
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
        Goto settings_done
        keep_settings:
        MessageBox MB_OK|MB_ICONINFORMATION "$(SettingsKept)" /SD IDOK
        settings_done:
    ${EndIf}
    Delete "$INSTDIR\Uninstall.exe"
    ; Only when nothing else is left in it.
    RMDir "$INSTDIR"
SectionEnd
