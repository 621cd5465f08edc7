#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Linux archive as a user gets it: install.sh into an empty home puts each
# piece where hosts and shells look, the project's hosting test host loads the
# installed VST3 and converts with it, installing again over it is harmless,
# and --uninstall leaves the home as it was.
#   archive_installs_and_uninstalls.sh ARCHIVE HOSTING_TESTS_PROGRAM
set -euo pipefail
archive="$(realpath "$1")" host="$2"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
home="$scratch/home"
mkdir "$home"
tar -xzf "$archive" -C "$scratch"
installer="$(echo "$scratch"/Ortholume-*/install.sh)"

. "$(dirname "$0")/checks.sh"

listing() { (cd "$home" && find . | LC_ALL=C sort); }
before="$(listing)"

# --user: CI runs as root, where install.sh would otherwise go to /usr/local.
as_user() { env -u XDG_DATA_HOME HOME="$home" "$@"; }
check "install.sh installs" as_user "$installer" --user
for file in .vst3/Ortholume.vst3/Contents/x86_64-linux/Ortholume.so .lv2/Ortholume.lv2/manifest.ttl .vst/Ortholume.so \
            .local/bin/ortholume .local/bin/ortholume-convert .local/share/man/man1/ortholume-convert.1 \
            .local/share/applications/ortholume.desktop .local/share/icons/hicolor/256x256/apps/ortholume.png; do
    check "$file is installed" test -s "$home/$file"
done
check "the installed converter runs" as_user sh -c '"$HOME/.local/bin/ortholume-convert" --help >/dev/null'
check "the hosting test host loads the installed VST3 and converts" \
    as_user env ORTHOLUME_INSTALLED_VST3="$home/.vst3/Ortholume.vst3" \
    "$host" --gtest_brief=1 --gtest_filter=HostedFormats.Vst3LoadsAndConvertsFumaToAmbix

check "install.sh installs again over itself" as_user "$installer" --user
check "install.sh --uninstall" as_user "$installer" --user --uninstall
after="$(listing)"
check "the home is as it was" test "$before" = "$after"
[ "$before" = "$after" ] || diff <(echo "$before") <(echo "$after") || true

finish_checks
