#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the archive for Linux distributions other than Debian's: the plug-in
# bundles, the app, the converter and their manual pages, the licences, a README
# and install.sh, laid out as install.sh expects them.
#   packaging/linux/make-archive.sh BUILD_DIR OUTPUT_DIR
set -euo pipefail
. "$(dirname "$0")/../common.sh"

begin_packaging "$@"

name="$ORTHOLUME_NAME-$ORTHOLUME_VERSION-linux-x86_64"
tree="$work/$name"

mkdir -p "$tree/vst3" "$tree/lv2" "$tree/vst" "$tree/bin" "$tree/share/man/man1" \
         "$tree/share/applications" "$tree/share/icons/hicolor/256x256/apps"
cp -R "$VST3" "$tree/vst3/"
cp -R "$LV2" "$tree/lv2/"
cp "$VST2" "$tree/vst/"
cp "$STANDALONE" "$tree/bin/ortholume"
cp "$CONVERTER" "$tree/bin/ortholume-convert"
cp "$CONVERTER_MANUAL" "$packaging_dir/desktop/ortholume.1" "$tree/share/man/man1/"
cp "$packaging_dir/desktop/ortholume.desktop" "$tree/share/applications/"
cp "$packaging_dir/desktop/ortholume.png" "$tree/share/icons/hicolor/256x256/apps/"
copy_licences "$tree"
cp "$packaging_dir/linux/install.sh" "$tree/"
sed -e "s/@VERSION@/$ORTHOLUME_VERSION/" -e "s/@COMPANY@/$ORTHOLUME_COMPANY/" "$packaging_dir/linux/README" >"$tree/README"

unset_executable_on_libraries "$tree"
strip_elf $(find "$tree/vst3" "$tree/lv2" "$tree/vst" "$tree/bin" -type f \( -name '*.so' -o -perm /u+x \))
settle_tree "$tree"

mkdir -p "$output"
reproducible_tar_gz "$work" "$name" "$output/$name.tar.gz"
echo "$output/$name.tar.gz"
