#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package as a user gets it: lintian finds no error, dpkg installs
# it, hosts no one here wrote find the plug-ins where it put them, the programs,
# manual pages and desktop entry work; then a purge leaves no file of ours.
#   deb_installs_and_purges.sh PACKAGE LV2_URI SCAN_WITH_ARDOUR_CMAKE
set -euo pipefail
package="$(realpath "$1")" uri="$2" scan_vst2="$3"

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: installing a package needs root"
    exit 77
fi
if dpkg-query -W -f='${Status}' ortholume 2>/dev/null | grep -q ' installed'; then
    echo "SKIPPED: Ortholume's package is installed on this machine; the test leaves it alone"
    exit 77
fi

. "$(dirname "$0")/checks.sh"

# lintian refuses to run as root unless told; its warnings are the README's to explain.
check "lintian reports no error" lintian --allow-root --fail-on error "$package"

mapfile -t files < <(dpkg-deb --fsys-tarfile "$package" | tar -t | sed -n 's|^\./|/|p' | grep -v '/$')
trap 'dpkg --purge ortholume >/dev/null 2>&1 || true' EXIT
check "dpkg installs the package" dpkg -i "$package"

scratch="$(mktemp -d)"
trap 'dpkg --purge ortholume >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
export HOME="$scratch" XDG_CACHE_HOME="$scratch/cache" XDG_CONFIG_HOME="$scratch/config"

lv2_listed() { lv2ls | grep -qxF "$uri"; }
check "lv2ls lists $uri" lv2_listed

vst3_scanned()
{
    LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner --force --quiet /usr/lib/vst3/Ortholume.vst3 \
        && grep -q 'name="Ortholume" vendor="Brackenfold".* n_inputs="4" n_outputs="4"' "$XDG_CACHE_HOME"/ardour7/vst/*.v3i
}
check "Ardour's VST3 scanner reads /usr/lib/vst3/Ortholume.vst3" vst3_scanned
vst2_scanned() { (cd "$scratch" && cmake -D LIBRARY=/usr/lib/vst/Ortholume.so -P "$scan_vst2" >/dev/null); }
check "Ardour's VST2 scanner reads /usr/lib/vst/Ortholume.so" vst2_scanned

# By their installed paths: a developer's machine may have another copy in /usr/local.
check "ortholume-convert --help" sh -c '/usr/bin/ortholume-convert --help >/dev/null'
check "man finds ortholume-convert" sh -c 'man -aw ortholume-convert | grep -qx /usr/share/man/man1/ortholume-convert.1.gz'
check "man finds ortholume" sh -c 'man -aw ortholume | grep -qx /usr/share/man/man1/ortholume.1.gz'
check "the desktop entry validates" desktop-file-validate /usr/share/applications/ortholume.desktop
check "the desktop entry's program is installed" test -x "/usr/bin/$(sed -n 's/^Exec=//p' /usr/share/applications/ortholume.desktop)"

check "dpkg purges the package" dpkg --purge ortholume
left=()
for file in "${files[@]}" /usr/lib/vst3/Ortholume.vst3 /usr/lib/lv2/Ortholume.lv2 /usr/share/doc/ortholume; do
    [ -e "$file" ] && left+=("$file")
done
check "the purge leaves no file of ours (${left[*]:-none left})" test ${#left[@]} -eq 0

finish_checks
