#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# From a clean clone: cross-build the 64-bit Windows plug-ins and converter with
# MinGW-w64 and test them under wine (no display needed). The artefacts land in
# build-windows/plugin/Ortholume_artefacts/Release/{VST,VST3}/ and
# build-windows/source/converter/. The static libraries they need are built
# once into ~/.cache/ortholume/mingw (or $ORTHOLUME_MINGW_CACHE) and reused.
# The converter is compared with the Linux one, built here when tools/test.sh
# has not built it already.
set -euo pipefail
cd "$(dirname "$0")/.."
export ORTHOLUME_MINGW_CACHE="${ORTHOLUME_MINGW_CACHE:-$HOME/.cache/ortholume/mingw}"

tools/windows/install-dependencies.sh
tools/windows/third-party.sh "$ORTHOLUME_MINGW_CACHE"

tools/build.sh windows
if [ ! -x build/source/converter/ortholume-convert ]; then
    tools/install-dependencies.sh
    tools/build.sh default ortholume-convert
fi
ctest --preset windows
