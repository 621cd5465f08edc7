#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package from a finished Linux build: the plug-ins where
# Debian's hosts look, the app and the converter in /usr/bin with their manual
# pages, the desktop entry and icon, the copyright and changelog.
#   packaging/deb/make-deb.sh BUILD_DIR OUTPUT_DIR
set -euo pipefail
. "$(dirname "$0")/../common.sh"

begin_packaging "$@"

# Debian's revision of our release: the packaging of this version, first time.
deb_version="$ORTHOLUME_VERSION-1"
maintainer="$ORTHOLUME_COMPANY <support@${ORTHOLUME_WEBSITE#https://}>"
package="ortholume_${deb_version}_amd64.deb"

root="$work/root"
docs="$root/usr/share/doc/ortholume"

mkdir -p "$root/usr/lib/vst3" "$root/usr/lib/lv2" "$root/usr/lib/vst" "$root/usr/bin" \
         "$root/usr/share/man/man1" "$root/usr/share/applications" \
         "$root/usr/share/icons/hicolor/256x256/apps" "$docs" "$root/DEBIAN"

cp -R "$VST3" "$root/usr/lib/vst3/"
cp -R "$LV2" "$root/usr/lib/lv2/"
cp "$VST2" "$root/usr/lib/vst/"
cp "$STANDALONE" "$root/usr/bin/ortholume"
cp "$CONVERTER" "$root/usr/bin/ortholume-convert"
gzip -9n <"$CONVERTER_MANUAL" >"$root/usr/share/man/man1/ortholume-convert.1.gz"
gzip -9n <"$packaging_dir/desktop/ortholume.1" >"$root/usr/share/man/man1/ortholume.1.gz"
cp "$packaging_dir/desktop/ortholume.desktop" "$root/usr/share/applications/"
cp "$packaging_dir/desktop/ortholume.png" "$root/usr/share/icons/hicolor/256x256/apps/"
cp "$packaging_dir/deb/copyright" "$docs/copyright"

cat >"$work/changelog" <<CHANGELOG
ortholume ($deb_version) bookworm; urgency=medium

  * Ortholume $ORTHOLUME_VERSION.

 -- $maintainer  $(LC_ALL=C date -u -R -d "@$SOURCE_DATE_EPOCH")
CHANGELOG
gzip -9n <"$work/changelog" >"$docs/changelog.Debian.gz"

unset_executable_on_libraries "$root/usr/lib"
mapfile -t binaries < <(find "$root/usr/lib" "$root/usr/bin" -type f \( -name '*.so' -o -perm /u+x \) | LC_ALL=C sort)
strip_elf "${binaries[@]}"

# dpkg-shlibdeps reads the package's name from a control file of the source.
mkdir -p "$work/debian"
printf 'Source: ortholume\n\nPackage: ortholume\nArchitecture: amd64\n' >"$work/debian/control"
shlibs="$(cd "$work" && dpkg-shlibdeps -O "${binaries[@]}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')"
[ -n "$shlibs" ] || die "dpkg-shlibdeps found no dependencies"
# The editor's window libraries are opened at run time, so no linker sees them.
depends="$shlibs, libx11-6, libxext6"

settle_tree "$root/usr"
# In KiB, from the files alone: a folder's own size depends on the file system it is staged on.
installed_size="$(find "$root/usr" -type f -printf '%s\n' | awk '{ total += int (($1 + 1023) / 1024) } END { print total }')"
sed -e "s|@DEB_VERSION@|$deb_version|" -e "s|@MAINTAINER@|$maintainer|" -e "s|@WEBSITE@|$ORTHOLUME_WEBSITE|" \
    -e "s|@INSTALLED_SIZE@|$installed_size|" -e "s|@DEPENDS@|$depends|" \
    "$packaging_dir/deb/control.in" >"$root/DEBIAN/control"
(cd "$root" && find usr -type f | LC_ALL=C sort | xargs md5sum) >"$root/DEBIAN/md5sums"
settle_tree "$root/DEBIAN"

mkdir -p "$output"
dpkg-deb --root-owner-group -Zxz --build "$root" "$output/$package" >/dev/null
echo "$output/$package"
