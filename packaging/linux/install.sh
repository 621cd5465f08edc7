#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs Ortholume from this folder: for you alone into ~/.vst3, ~/.lv2, ~/.vst
# and ~/.local, or, run as root, for everyone into /usr/local. It writes down
# every file and folder it adds, and --uninstall removes exactly those.
#   ./install.sh [--user | --system] [--uninstall]
set -eu

here="$(cd "$(dirname "$0")" && pwd)"
scope=""
action=install

for argument in "$@"; do
    case "$argument" in
        --user) scope=user ;;
        --system) scope=system ;;
        --uninstall) action=uninstall ;;
        -h | --help)
            sed -n '3,6s/^# \{0,1\}//p' "$0"
            exit 0
            ;;
        *)
            echo "install.sh: unknown option $argument (try --help)" >&2
            exit 2
            ;;
    esac
done

if [ -z "$scope" ]; then
    if [ "$(id -u)" -eq 0 ]; then scope=system; else scope=user; fi
fi

if [ "$scope" = system ]; then
    vst3=/usr/local/lib/vst3 lv2=/usr/local/lib/lv2 vst=/usr/local/lib/vst
    bin=/usr/local/bin share=/usr/local/share
else
    vst3="$HOME/.vst3" lv2="$HOME/.lv2" vst="$HOME/.vst"
    bin="$HOME/.local/bin" share="${XDG_DATA_HOME:-$HOME/.local/share}"
fi
record="$share/ortholume/installed"

# Files first, then the folders we made, deepest first and only once empty:
# whatever was there before us, or was put there since, stays.
uninstall()
{
    sed -n 's/^f //p' "$record" | while IFS= read -r path; do rm -f "$path"; done
    folders="$(sed -n 's/^d //p' "$record" | sort -r)"
    rm -f "$record"
    printf '%s\n' "$folders" | while IFS= read -r path; do rmdir "$path" 2>/dev/null || true; done
}

# Makes FOLDER and the parents it lacks, writing down each one it made.
make_folder()
{
    missing=""
    folder="$1"
    while [ ! -d "$folder" ]; do
        missing="$folder
$missing"
        folder="$(dirname "$folder")"
    done
    printf '%s' "$missing" | while IFS= read -r path; do
        mkdir "$path"
        echo "d $path" >>"$record"
    done
}

# Copies FILE to TARGET (a path), writing it down.
put()
{
    make_folder "$(dirname "$2")"
    rm -rf "$2"
    cp "$1" "$2"
    echo "f $2" >>"$record"
}

# Copies the folder SOURCE to TARGET, file by file.
put_folder()
{
    (cd "$1" && find . -type f) | sort | while IFS= read -r file; do
        put "$1/$file" "$2/${file#./}"
    done
}

if [ "$action" = uninstall ]; then
    if [ ! -f "$record" ]; then
        echo "install.sh: nothing to uninstall: $record is missing" >&2
        exit 1
    fi
    uninstall
    echo "Ortholume is uninstalled."
    exit 0
fi

# Installing over an earlier install first takes away what that one put in place.
if [ -f "$record" ]; then
    uninstall
fi

# The record goes first, so that even its own folders are written down.
recordFolders="$(
    folder="$(dirname "$record")"
    while [ ! -d "$folder" ]; do
        echo "$folder"
        folder="$(dirname "$folder")"
    done
)"
mkdir -p "$(dirname "$record")"
: >"$record"
printf '%s\n' "$recordFolders" | sed '/^$/d; s/^/d /' >>"$record"

rm -rf "$vst3/Ortholume.vst3" "$lv2/Ortholume.lv2"
put_folder "$here/vst3/Ortholume.vst3" "$vst3/Ortholume.vst3"
put_folder "$here/lv2/Ortholume.lv2" "$lv2/Ortholume.lv2"
put "$here/vst/Ortholume.so" "$vst/Ortholume.so"
put "$here/bin/ortholume" "$bin/ortholume"
put "$here/bin/ortholume-convert" "$bin/ortholume-convert"
put "$here/share/man/man1/ortholume.1" "$share/man/man1/ortholume.1"
put "$here/share/man/man1/ortholume-convert.1" "$share/man/man1/ortholume-convert.1"
put "$here/share/icons/hicolor/256x256/apps/ortholume.png" "$share/icons/hicolor/256x256/apps/ortholume.png"
# Desktop sessions may not have ~/.local/bin on their PATH: the menu entry names the program in full.
make_folder "$share/applications"
sed "s|^Exec=ortholume\$|Exec=$bin/ortholume|" "$here/share/applications/ortholume.desktop" \
    >"$share/applications/ortholume.desktop"
echo "f $share/applications/ortholume.desktop" >>"$record"

echo "Ortholume is installed:"
echo "  VST3 $vst3/Ortholume.vst3, LV2 $lv2/Ortholume.lv2, VST2 $vst/Ortholume.so"
echo "  the app $bin/ortholume, the converter $bin/ortholume-convert (man ortholume-convert)"
case ":$PATH:" in
    *":$bin:"*) ;;
    *) echo "  $bin is not on your PATH yet: it is from your next login on most distributions" ;;
esac
echo "To remove it: $0 --uninstall"
