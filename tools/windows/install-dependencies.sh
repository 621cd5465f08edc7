#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what the Windows cross-build needs, from Debian's archive: MinGW-w64,
# its zlib, wine, NSIS, and the source packages that tools/windows/third-party.sh
# builds: libpng1.6 and libjpeg-turbo for the plug-ins; libogg, flac, libvorbis,
# opus and libsndfile for the converter.
set -euo pipefail

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

# apt-get source needs deb-src entries; add them beside Debian's deb822 list if there are none.
if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
        | $sudo tee /etc/apt/sources.list.d/ortholume-deb-src.sources >/dev/null
fi

packages=(
    cmake ninja-build make dpkg-dev
    # libvorbis's build asks pkg-config for libogg (it finds it without, too).
    pkgconf
    juce-modules-source
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
    libz-mingw-w64-dev
    wine64
    # The installer and the zip.
    nsis zip unzip
)

$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${packages[@]}"
