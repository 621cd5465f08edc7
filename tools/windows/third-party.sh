#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds static libpng and libjpeg-turbo (for the plug-ins: Debian's JUCE removed
# the copies it bundles) and libsndfile with libogg, libFLAC, libvorbis and opus
# (for the converter) for 64-bit Windows from Debian's own source packages.
# Installs into CACHE_DIR/prefix; a library already there is not built again.
# Usage: tools/windows/third-party.sh CACHE_DIR
set -euo pipefail
cache="$(realpath -m "$1")"
prefix="$cache/prefix"
toolchain="$(cd "$(dirname "$0")/../.." && pwd)/cmake/MinGW64Toolchain.cmake"
mkdir -p "$cache/src" "$prefix"
# The libraries' CMake scripts also ask pkg-config; it must not offer the build
# machine's Linux libraries.
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
export PKG_CONFIG_PATH=""

# apt-get source wants the newest version the index lists; a security update's
# files are sometimes not on the mirror yet, so older listed versions are tried too.
fetch_source()
{
    local package="$1" version
    for version in $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -rVu); do
        if (cd "$cache/src" && apt-get source -qq --download-only "$package=$version" >/dev/null 2>&1); then
            echo "$cache/src/${package}_${version#*:}.dsc"
            return 0
        fi
    done
    echo "no source of $package could be fetched" >&2
    return 1
}

unpack()
{
    local dsc="$1" dir="$2"
    rm -rf "$dir"
    dpkg-source --no-check -x "$dsc" "$dir" >/dev/null
}

build_cmake()
{
    local source="$1" build="$2"
    shift 2
    cmake -S "$source" -B "$build" -G "Unix Makefiles" --no-warn-unused-cli -Wno-deprecated \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_POSITION_INDEPENDENT_CODE=ON "$@" >/dev/null
    # build_target, if set, limits the build to the library where a source builds
    # programs it has no option for.
    cmake --build "$build" --parallel "$(nproc)" ${build_target:+--target "$build_target"} >/dev/null
    cmake --install "$build" >/dev/null
}

if [ ! -f "$prefix/lib/libpng16.a" ]; then
    echo "Building libpng for MinGW into $prefix"
    unpack "$(fetch_source libpng1.6)" "$cache/src/libpng"
    build_cmake "$cache/src/libpng" "$cache/build/libpng" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include \
        -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a
fi

if [ ! -f "$prefix/lib/libjpeg.a" ]; then
    echo "Building libjpeg-turbo for MinGW into $prefix"
    unpack "$(fetch_source libjpeg-turbo)" "$cache/src/libjpeg-turbo"
    # Without the SIMD code: it needs nasm, and JUCE only decodes a few images.
    build_cmake "$cache/src/libjpeg-turbo" "$cache/build/libjpeg-turbo" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
    # JUCE compiles with JPEG_INTERNALS, which includes this private header.
    cp "$cache/src/libjpeg-turbo/jpegint.h" "$prefix/include/"
fi

# The converter's audio libraries. Each installs a CMake package that the next
# one (and the converter) finds in the prefix.
# Their compiler warnings are not ours to act on. -O2, as Debian builds them:
# libFLAC is compiled with -fassociative-math, and at CMake's -O3 GCC sums its
# floats in another order, which changes the encoder's choices and its files.
common=(-DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF -DORTHOLUME_MINGW_PREFIX="$prefix" -DCMAKE_C_FLAGS=-w
        -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG")

if [ ! -f "$prefix/lib/libogg.a" ]; then
    echo "Building libogg for MinGW into $prefix"
    unpack "$(fetch_source libogg)" "$cache/src/libogg"
    build_cmake "$cache/src/libogg" "$cache/build/libogg" "${common[@]}" -DINSTALL_DOCS=OFF
fi

# libFLAC's encoder chooses its predictors with cosf (its apodization
# windows), log (its estimates of a residual's bits) and exp (the gauss
# window). MinGW's versions differ from glibc's in the last bit now and then,
# which changes the encoder's choices: the Windows converter would write other
# 24-bit FLAC files than the Linux one, which uses Debian's libFLAC with glibc.
# So libFLAC calls glibc's own code for them instead, from Debian's glibc
# source, compiled as glibc compiles it (its flags; once per processor build
# that glibc chooses among, see tools/windows/glibc-math.c) and appended to
# libFLAC.a, so that whoever links libFLAC gets it without asking.
build_glibc_math()
{
    local glibc="$cache/src/glibc" out="$cache/build/glibc-math" tools
    tools="$(cd "$(dirname "$0")" && pwd)"
    unpack "$(fetch_source glibc)" "$glibc"
    rm -rf "$out"
    mkdir -p "$out/include"
    # The headers of glibc's own build that these sources include: its symbol
    # aliases, which are not wanted here, and its x86 choices of the rest.
    local header
    for header in math_private.h math-svid-compat.h libm-alias-finite.h libm-alias-double.h libm-alias-float.h; do
        : >"$out/include/$header"
    done
    echo '#include <sysdeps/x86/fpu/math-barriers.h>' >"$out/include/math-barriers.h"
    echo '#include <sysdeps/x86/fpu/sincosf_poly.h>' >"$out/include/sincosf_poly.h"
    echo '#include <sysdeps/ieee754/flt-32/s_sincosf.h>' >"$out/include/s_sincosf.h"
    echo '#include <sysdeps/generic/nan-high-order-bit.h>' >"$out/include/nan-high-order-bit.h"
    echo '#include <include/math-narrow-eval.h>' >"$out/include/math-narrow-eval.h"
    local cc=(x86_64-w64-mingw32-gcc-posix -c -w -O2)
    # glibc's flags for libm (Makeconfig; -O2 as Debian builds it). It leaves
    # GCC to contract a * b + c into fma in the FMA builds, as GCC 12 does here.
    local flags=(-std=gnu11 -fgnu89-inline -fmerge-all-constants -frounding-math -fno-math-errno
                 -include "$tools/glibc-math.h" -I "$out/include" -I "$glibc")
    local dbl="$glibc/sysdeps/ieee754/dbl-64" flt="$glibc/sysdeps/ieee754/flt-32" name
    # The processor builds with sysdeps/x86_64/fpu/multiarch/Makefile's flags.
    for name in exp log; do
        "${cc[@]}" "${flags[@]}" -mfma -mavx2 -D__$name=ortholume_glibc_${name}_fma "$dbl/e_$name.c" -o "$out/${name}_fma.o"
        "${cc[@]}" "${flags[@]}" -mfma4 -D__$name=ortholume_glibc_${name}_fma4 "$dbl/e_$name.c" -o "$out/${name}_fma4.o"
        "${cc[@]}" "${flags[@]}" -D__$name=ortholume_glibc_${name}_sse2 "$dbl/e_$name.c" -o "$out/${name}_sse2.o"
        "${cc[@]}" "${flags[@]}" "$dbl/e_${name}_data.c" -o "$out/${name}_data.o"
    done
    "${cc[@]}" "${flags[@]}" -mfma -mavx2 -DCOSF=ortholume_glibc_cosf_fma "$flt/s_cosf.c" -o "$out/cosf_fma.o"
    "${cc[@]}" "${flags[@]}" -DCOSF=ortholume_glibc_cosf_sse2 "$flt/s_cosf.c" -o "$out/cosf_sse2.o"
    "${cc[@]}" "${flags[@]}" "$glibc/sysdeps/x86/fpu/s_sincosf_data.c" -o "$out/sincosf_data.o"
    "${cc[@]}" "${flags[@]}" "$dbl/math_err.c" -o "$out/math_err.o"
    "${cc[@]}" "${flags[@]}" "$flt/math_errf.c" -o "$out/math_errf.o"
    "${cc[@]}" "$tools/glibc-math.c" -o "$out/glibc-math.o"
}

if [ ! -f "$prefix/lib/libFLAC.a" ]; then
    echo "Building libFLAC for MinGW into $prefix"
    build_glibc_math
    unpack "$(fetch_source flac)" "$cache/src/flac"
    # Stack protection would need libssp, which a static consumer does not know
    # to link; the FLAC target alone skips the benchmark program. Its calls of
    # cosf, exp and log go to glibc's versions (see build_glibc_math).
    build_target=FLAC build_cmake "$cache/src/flac" "$cache/build/flac" "${common[@]}" \
        -DCMAKE_C_FLAGS="-w -Dcosf=ortholume_glibc_cosf -Dexp=ortholume_glibc_exp -Dlog=ortholume_glibc_log" \
        -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF \
        -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF
    x86_64-w64-mingw32-ar rs "$prefix/lib/libFLAC.a" "$cache/build/glibc-math"/*.o
    # Its CMake package tells consumers of the static library to define
    # FLAC__NO_DLL, but its pkg-config file does not: without it the headers
    # declare the functions as imported from a DLL.
    sed -i 's/^Cflags: .*/& -DFLAC__NO_DLL/' "$prefix/lib/pkgconfig/flac.pc"
fi

if [ ! -f "$prefix/lib/libvorbisenc.a" ]; then
    echo "Building libvorbis for MinGW into $prefix"
    unpack "$(fetch_source libvorbis)" "$cache/src/libvorbis"
    build_cmake "$cache/src/libvorbis" "$cache/build/libvorbis" "${common[@]}"
fi

if [ ! -f "$prefix/lib/libopus.a" ]; then
    echo "Building opus for MinGW into $prefix"
    unpack "$(fetch_source opus)" "$cache/src/opus"
    # The release tarball lacks this file, which only picks a default build
    # type; and without git the version comes from the tarball's package_version,
    # not from whatever repository the script is run in.
    echo "# The build type is given on the command line." >"$cache/src/opus/opus_buildtype.cmake"
    # This version's CMake build compiles the whole library with -mavx and
    # -msse4.1 once the compiler knows them, so that it would fail on processors
    # without them; its SSE4.1 sources also come with its SSE option. Only the
    # SSE2 code, which every 64-bit processor runs, is kept. Its messages name
    # their source files: by their place in the source, not in this cache, so
    # that the converter is the same bytes whoever builds it.
    build_cmake "$cache/src/opus" "$cache/build/opus" "${common[@]}" \
        -DCMAKE_C_FLAGS="-w -ffile-prefix-map=$cache/src/opus/=" -DOPUS_BUILD_PROGRAMS=OFF -DOPUS_STACK_PROTECTOR=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Git=ON \
        -DAVX_SUPPORTED=0 -DSSE4_1_SUPPORTED=0 -DOPUS_X86_MAY_HAVE_SSE=OFF
fi

if [ ! -f "$prefix/lib/libsndfile.a" ]; then
    echo "Building libsndfile for MinGW into $prefix"
    unpack "$(fetch_source libsndfile)" "$cache/src/libsndfile"
    # The codecs' own CMake packages rather than its find modules: only they
    # carry FLAC__NO_DLL, without which FLAC's headers declare its functions as
    # imported from a DLL. Without MPEG: MP3 holds at most two channels, so
    # ambisonic files never come as MPEG.
    build_cmake "$cache/src/libsndfile" "$cache/build/libsndfile" "${common[@]}" \
        -DCMAKE_FIND_PACKAGE_PREFER_CONFIG=ON -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=OFF \
        -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DENABLE_CPACK=OFF \
        -DCMAKE_INSTALL_DOCDIR="$cache/build/libsndfile/doc"
    # It quietly drops FLAC, Vorbis and Opus if it misses one of them.
    if ! grep -q '^#define HAVE_EXTERNAL_XIPH_LIBS 1' "$cache/build/libsndfile/src/config.h"; then
        rm -f "$prefix/lib/libsndfile.a"
        echo "libsndfile was built without FLAC, Vorbis and Opus" >&2
        exit 1
    fi
fi
