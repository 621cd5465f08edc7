#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows installer as a user runs it, under wine in a fresh prefix: a
# silent install puts the zip's files where they belong, the project's wine
# host loads the installed VST3 and VST2 and converts a block, the installed
# converter runs, Windows' list of apps has the entry; installing again leaves
# no stale file; the uninstaller removes every file and the entry.
#   windows_installer_installs_and_uninstalls.sh SETUP ZIP WINE_HOST WINE VERSION COMPANY
set -euo pipefail
setup="$(realpath "$1")" zip="$(realpath "$2")" host="$3" wine="$4" version="$5" company="$6"
wineserver="$(dirname "$wine")/wineserver"

scratch="$(mktemp -d)"
export WINEPREFIX="$scratch/prefix" WINEDEBUG=-all
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
"$wine" wineboot --init
"$wineserver" -w

. "$(dirname "$0")/checks.sh"

run() { "$wine" "$@" && "$wineserver" -w; }
programs="$WINEPREFIX/drive_c/Program Files"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ortholume'
vst3="$programs/Common Files/VST3/Ortholume.vst3"
documents="$programs/$company/Ortholume"

# Where each file of the zip belongs once installed.
unzip -q "$zip" -d "$scratch/zip"
payload="$(echo "$scratch"/zip/*)"
mapfile -t expected < <(cd "$payload" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
installed_path()
{
    case "$1" in
        VST3/*) echo "$programs/Common Files/$1" ;;
        VST2/*) echo "$programs/VSTPlugins/${1#VST2/}" ;;
        *) echo "$documents/$1" ;;
    esac
}
all_installed()
{
    local file
    for file in "${expected[@]}"; do
        cmp -s "$payload/$file" "$(installed_path "$file")" || { echo "  not installed: $file"; return 1; }
    done
}

check "setup.exe /S installs" run "$setup" /S
check "every file of the zip is installed where it belongs" all_installed
check "the uninstaller is installed" test -f "$documents/Uninstall.exe"
check "the wine host loads the installed VST3" \
    run "$host" vst3-factory 'C:\Program Files\Common Files\VST3\Ortholume.vst3\Contents\x86_64-win\Ortholume.vst3'
check "the wine host converts a block with the installed VST2" \
    run "$host" vst2-converts-fuma-to-ambix 'C:\Program Files\VSTPlugins\Ortholume.dll'
check "the installed converter runs on its own and says its version" \
    sh -c '"$0" "$1" --version | grep -qx "ortholume-convert $2"' "$wine" "$documents/ortholume-convert.exe" "$version"

entry="$("$wine" reg query "$uninstall_key" 2>/dev/null | tr -d '\r' || true)"
echo "$entry"
listed() { grep -Eq "^ +$1 +REG_[A-Z]+ +$2\$" <<<"$entry"; }
check "Apps & features lists Ortholume" listed DisplayName Ortholume
check "with its version" listed DisplayVersion "$version"
check "its publisher" listed Publisher "$company"
check "its size" listed EstimatedSize '0x[0-9a-f]*[1-9a-f][0-9a-f]*'
check "and its uninstaller" listed UninstallString "\"C:.*\\\\Uninstall.exe\""

# A file an earlier version had in its bundle and this one has not.
touch "$vst3/Contents/Resources-of-an-earlier-version"
check "setup.exe /S installs over an earlier install" run "$setup" /S
check "that leaves no stale file in the bundle" test ! -e "$vst3/Contents/Resources-of-an-earlier-version"
check "and every file in place" all_installed

check "the uninstaller runs silently" run "$documents/Uninstall.exe" /S
none_left()
{
    local file left=0
    for file in "${expected[@]}"; do
        [ -e "$(installed_path "$file")" ] && { echo "  left: $file"; left=1; }
    done
    [ -e "$vst3" ] && { echo "  left: $vst3"; left=1; }
    [ -e "$documents" ] && { echo "  left: $documents"; left=1; }
    return $left
}
check "it removes every file" none_left
check "and the entry in Apps & features" sh -c '! "$0" reg query "$1" >/dev/null 2>&1' "$wine" "$uninstall_key"

finish_checks
