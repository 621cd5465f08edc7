#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Packages what a finished build holds, without building anything: a Linux build
# (build/) gives the Debian package and the archive, a Windows build
# (build-windows/) the installer and the zip.
#   tools/package.sh BUILD_DIR OUTPUT_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
. packaging/common.sh

[ $# -eq 2 ] || die "usage: tools/package.sh BUILD_DIR OUTPUT_DIR"
load_artefacts "$1"

case "$ORTHOLUME_PLATFORM" in
    linux)
        packaging/deb/make-deb.sh "$1" "$2"
        packaging/linux/make-archive.sh "$1" "$2"
        ;;
    windows)
        packaging/windows/make-windows.sh "$1" "$2"
        ;;
    *) die "$1 is a build for $ORTHOLUME_PLATFORM, which has no packages" ;;
esac
