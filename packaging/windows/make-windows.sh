#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Windows zip and, from the same files, the installer, from a
# finished build of the windows configuration.
#   packaging/windows/make-windows.sh BUILD_DIR OUTPUT_DIR
set -euo pipefail
. "$(dirname "$0")/../common.sh"

begin_packaging "$@"

name="$ORTHOLUME_NAME-$ORTHOLUME_VERSION-windows-x64"
payload="$work/$name"

mkdir -p "$payload/VST3" "$payload/VST2"
cp -R "$VST3" "$payload/VST3/"
cp "$VST2" "$payload/VST2/"
cp "$CONVERTER" "$CONVERTER_HELP" "$payload/"
copy_licences "$payload"
# Notepad before Windows 10 shows a text without carriage returns on one line.
sed -e "s/@VERSION@/$ORTHOLUME_VERSION/" -e "s/@COMPANY@/$ORTHOLUME_COMPANY/" -e 's/$/\r/' \
    "$packaging_dir/windows/README.txt" >"$payload/README.txt"

x86_64-w64-mingw32-strip --strip-unneeded $(find "$payload" -type f \( -name '*.dll' -o -name '*.vst3' -o -name '*.exe' \))
settle_tree "$payload"

mkdir -p "$output"
reproducible_zip "$work" "$name" "$output/$name.zip"

# The installer takes its files one by one, in a fixed order (a folder's listing
# order changes from machine to machine), and its uninstaller removes exactly those.
# A macro that installs the files named on standard input (relative to FOLDER) under TARGET.
install_macro()
{
    local macro="$1" folder="$2" current="" relative directory
    echo "!macro $macro TARGET"
    while IFS= read -r relative; do
        directory="$(dirname "$relative")"
        if [ "$directory" != "$current" ]; then
            [ "$directory" = . ] && echo '    SetOutPath "${TARGET}"' \
                || echo "    SetOutPath \"\${TARGET}\\${directory//\//\\}\""
            current="$directory"
        fi
        echo "    File \"$folder/$relative\""
    done
    echo "!macroend"
}

files_in() { (cd "$1" && find . "${@:2}" -type f -print | sed 's|^\./||' | LC_ALL=C sort); }

list="$work/payload.nsh"
{
    files_in "$payload/VST3/Ortholume.vst3" | install_macro InstallVst3Bundle "$payload/VST3/Ortholume.vst3"
    files_in "$payload" -path ./VST3 -prune -o -path ./VST2 -prune -o | install_macro InstallDocuments "$payload"
    echo "!macro RemoveDocuments TARGET"
    files_in "$payload" -path ./VST3 -prune -o -path ./VST2 -prune -o | while IFS= read -r relative; do
        echo "    Delete \"\${TARGET}\\${relative//\//\\}\""
    done
    echo '    RMDir "${TARGET}\licenses"'
    echo "!macroend"
} >"$list"

setup="$output/$name-setup.exe"
makensis -V2 -INPUTCHARSET UTF8 \
    "-DVERSION=$ORTHOLUME_VERSION" "-DCOMPANY=$ORTHOLUME_COMPANY" "-DWEBSITE=$ORTHOLUME_WEBSITE" \
    "-DPAYLOAD=$payload" "-DPAYLOAD_LIST=$list" "-DOUTFILE=$setup" \
    "$packaging_dir/windows/installer.nsi" >"$work/makensis.log" || { cat "$work/makensis.log" >&2; exit 1; }
touch -d "@$SOURCE_DATE_EPOCH" "$setup"
echo "$output/$name.zip"
echo "$setup"
