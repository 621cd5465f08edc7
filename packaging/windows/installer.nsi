; SPDX-License-Identifier: GPL-3.0-or-later
; The Windows installer: the VST3 bundle into the common VST3 folder and the
; VST2 library into a folder of the user's choosing, each a component that can
; be unticked; the file converter, its help, the licences and the uninstaller
; in Program Files, registered with Windows' list of installed apps.
; packaging/windows/make-windows.sh defines VERSION, COMPANY, WEBSITE, PAYLOAD
; (the files, as in the zip), PAYLOAD_LIST (what to install and remove, file by
; file) and OUTFILE.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh
!include "${PAYLOAD_LIST}"

!define PRODUCT "Ortholume"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define SETTINGS_KEY "Software\${COMPANY}\${PRODUCT}"
!define VST3_BUNDLE "$COMMONFILES64\VST3\${PRODUCT}.vst3"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${COMPANY}\${PRODUCT}"
BrandingText "${COMPANY}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${COMPANY}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${COMPANY}, GPL-3.0-or-later"

Var Vst2Folder

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_LICENSE "${PAYLOAD}\LICENSE"
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_HEADER_TEXT "VST2 folder"
!define MUI_PAGE_HEADER_SUBTEXT "Where your host looks for VST2 plug-ins"
!define MUI_DIRECTORYPAGE_TEXT_TOP "Ortholume.dll goes into this folder. Choose the one your host scans for VST2 plug-ins."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "VST2 folder"
!define MUI_DIRECTORYPAGE_VARIABLE $Vst2Folder
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipVst2FolderUnlessChosen
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
    SetRegView 64
    ; A new version installs where the user put the one before.
    ReadRegStr $Vst2Folder HKLM "${SETTINGS_KEY}" "Vst2Folder"
    ${If} $Vst2Folder == ""
        StrCpy $Vst2Folder "$PROGRAMFILES64\VSTPlugins"
    ${EndIf}
    ; A silent install chooses the folder with /VST2DIR=...
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/VST2DIR=" $1
    ${IfNot} ${Errors}
        StrCpy $Vst2Folder $1
    ${EndIf}
FunctionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

; An earlier version goes first, through its own uninstaller, which knows its
; files: nothing of it is left beside the new one.
Section "-Earlier version"
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\Uninstall.exe"
        ExecWait '"$0\Uninstall.exe" /S _?=$0'
        Delete "$0\Uninstall.exe"
        RMDir "$0"
    ${EndIf}
    RMDir /r "${VST3_BUNDLE}"
SectionEnd

Section "VST3 plug-in" SectionVst3
    !insertmacro InstallVst3Bundle "${VST3_BUNDLE}"
SectionEnd

Section "VST2 plug-in" SectionVst2
    SetOutPath $Vst2Folder
    File "${PAYLOAD}\VST2\${PRODUCT}.dll"
    WriteRegStr HKLM "${SETTINGS_KEY}" "Vst2Folder" $Vst2Folder
SectionEnd

; The page of the VST2 folder only for those who install the VST2 plug-in.
Function SkipVst2FolderUnlessChosen
    ${IfNot} ${SectionIsSelected} ${SectionVst2}
        Abort
    ${EndIf}
FunctionEnd

Section "-Converter, licences and uninstaller"
    !insertmacro InstallDocuments "$INSTDIR"
    WriteUninstaller "$INSTDIR\Uninstall.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${WEBSITE}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

    ; "Apps & features" shows the size of everything installed, in KiB.
    ${GetSize} "$INSTDIR" "/S=0K" $3 $1 $2
    ${If} ${SectionIsSelected} ${SectionVst3}
        ${GetSize} "${VST3_BUNDLE}" "/S=0K" $0 $1 $2
        IntOp $3 $3 + $0
    ${EndIf}
    ${If} ${SectionIsSelected} ${SectionVst2}
        ${GetSize} "$Vst2Folder" "/M=${PRODUCT}.dll /S=0K /G=0" $0 $1 $2
        IntOp $3 $3 + $0
    ${EndIf}
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $3
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionVst3} "The VST3 plug-in, in the common VST3 folder every VST3 host scans."
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionVst2} "The VST2 plug-in, in a folder you choose next."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Section "Uninstall"
    ReadRegStr $0 HKLM "${SETTINGS_KEY}" "Vst2Folder"
    ${If} $0 != ""
        Delete "$0\${PRODUCT}.dll"
        RMDir "$0"
    ${EndIf}
    RMDir /r "${VST3_BUNDLE}"
    !insertmacro RemoveDocuments "$INSTDIR"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    RMDir "$PROGRAMFILES64\${COMPANY}"

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKLM "${SETTINGS_KEY}"
    DeleteRegKey /ifempty HKLM "Software\${COMPANY}"
SectionEnd
