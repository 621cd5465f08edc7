#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# From a clean clone: installs what the build needs, builds the Linux and the
# Windows plug-ins and programs from scratch, and writes the release into dist/:
# the Debian package, the Linux archive, the Windows installer and zip, and
# SHA256SUMS. The same commit gives the same bytes in any folder: every time
# stamp is the last commit's, and no path of the checkout reaches a binary.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-dependencies.sh
tools/windows/install-dependencies.sh
export ORTHOLUME_MINGW_CACHE="${ORTHOLUME_MINGW_CACHE:-$HOME/.cache/ortholume/mingw}"
tools/windows/third-party.sh "$ORTHOLUME_MINGW_CACHE"

SOURCE_DATE_EPOCH="$(git log -1 --format=%ct)"
export SOURCE_DATE_EPOCH

# Folders of their own, emptied first: a release never takes what a developer's build left.
rm -rf build-release build-release-windows dist
tools/build.sh release Ortholume_All ortholume-convert ortholume-convert-manual
tools/build.sh release-windows Ortholume_All ortholume-convert ortholume-convert-help

tools/package.sh build-release dist
tools/package.sh build-release-windows dist
(cd dist && sha256sum -- *.deb *.tar.gz *.exe *.zip >SHA256SUMS)
echo
ls -l dist
