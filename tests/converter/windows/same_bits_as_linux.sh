#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows converter, under wine, against the Linux one: given the same
# files (4, 9 and 16 channels; 16, 24, 32-bit integer, float and double; WAV,
# .amb, W64, RF64, CAF, AIFF and FLAC; one cut off; seconds of sines for FLAC's
# encoder), each batch run writes the same files, byte for byte, and --inspect
# and --inspect --json print the same text. Both run in one folder with the
# same relative names.
#   same_bits_as_linux.sh LINUX_CONVERTER WINE WINDOWS_CONVERTER
set -euo pipefail

fail()
{
    echo "same_bits_as_linux.sh: $*" >&2
    exit 1
}

[ $# -eq 3 ] || fail "usage: same_bits_as_linux.sh LINUX_CONVERTER WINE WINDOWS_CONVERTER"
linux="$(realpath "$1")" wine="$2" windows="$(realpath "$3")"
[ -x "$linux" ] || fail "no Linux converter at $1: build the default preset's (cmake --build build --target ortholume-convert)"
[ -f "$windows" ] || fail "no Windows converter at $3"
here="$(dirname "$(realpath "$0")")"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
mkdir in

. "$here/../../packaging/checks.sh"

# Seeds of deterministic noise in 64-bit float, each order as loud as W (as
# SN3D has a diffuse field, so that --inspect finds AmbiX), with a title for
# the metadata paths.
python3 - <<'PYTHON'
import random, struct
for channels in (4, 9, 16):
    frames, rate, noise = 4800, 48000, random.Random(channels)
    gains = [0.7 / (2 * int(c ** 0.5) + 1) ** 0.5 for c in range(channels)]
    data = b"".join(struct.pack("<%dd" % channels, *(g * noise.uniform(-1, 1) for g in gains)) for _ in range(frames))
    fmt = struct.pack("<HHIIHHH", 3, channels, rate, rate * 8 * channels, 8 * channels, 64, 0)
    title = b"seed %02d\0" % channels
    info = b"INFO" + b"INAM" + struct.pack("<I", len(title)) + title
    chunks = (b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"LIST" + struct.pack("<I", len(info)) + info
              + b"fact" + struct.pack("<II", 4, frames) + b"data" + struct.pack("<I", len(data)) + data)
    open("seed%d.wav" % channels, "wb").write(b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks)
PYTHON

# derive OUTPUT OPTION...: the Linux converter writes OUTPUT; warnings (what a
# container cannot hold) are shown only if it fails.
derive()
{
    local output="$1"
    shift
    "$linux" -q -o "$output" "$@" 2>derive.log || fail "could not make $output: $(cat derive.log)"
}
for channels in 4 9 16; do
    for bits in 16 24 32 float double; do
        for extension in wav w64 rf64 caf aiff; do
            derive "in/c$channels-$bits-$extension.$extension" --from ambix --to ambix -b "$bits" "seed$channels.wav"
        done
        derive "in/c$channels-$bits-amb.amb" --from ambix --to fuma -b "$bits" "seed$channels.wav"
    done
done
for bits in 16 24; do
    derive "in/c4-$bits-flac.flac" --from ambix --to ambix -b "$bits" seed4.wav
done
# A recording cut off mid-frame: its header claims more audio than it holds.
head -c -1001 in/c4-24-wav.wav >in/c4-24-cut.wav
# Seven seconds of sines: long enough that FLAC's encoder weighs its choices
# with cosf and log, whose last bits MinGW's own versions round otherwise
# (this file then came out different before libFLAC was given glibc's).
sox -R -n -r 48000 -c 4 -b 24 -t wavpcm sines.wav synth 7 sine 220 sine 330 sine 440 sine 550 vol 0.25
derive in/c4-24-sines.flac --from ambix --to ambix sines.wav

# run_all NAME COMMAND...: the batch runs and inspections, into out-NAME with
# each run's exit status.
run_all()
{
    local out="out-$1"
    shift
    mkdir -p "$out/fuma" "$out/ambix" "$out/flac"
    # A run that fails is recorded, not fatal: the comparison names it.
    set +e
    "$@" -q --to fuma --output-dir "$out/fuma" in/*.wav in/*.w64 in/*.rf64 in/*.caf in/*.aiff in/*.flac
    echo "to fuma: $?" >>"$out/status"
    "$@" -q --to ambix --output-dir "$out/ambix" in/*.amb
    echo "to ambix: $?" >>"$out/status"
    # Every channel scaled, mirrored, into another writer (the names tell the
    # inputs' containers apart, as the outputs all are .flac).
    "$@" -q --from ambix --to n3d --gain -4.5 --mirror y -f flac -b 24 --output-dir "$out/flac" \
        in/c4-*.wav in/c4-*.w64 in/c4-*.rf64 in/c4-*.caf in/c4-*.aiff in/c4-*.flac
    echo "to flac: $?" >>"$out/status"
    "$@" --inspect in/* >"$out/inspect.txt"
    echo "inspect: $?" >>"$out/status"
    "$@" --inspect --json in/* >"$out/inspect.json"
    echo "inspect --json: $?" >>"$out/status"
    set -e
}

# same_files A B: the same names under both folders, each file the same bytes.
same_files()
{
    local names_a names_b name status=0
    names_a="$(cd "$1" && find . -type f | LC_ALL=C sort)"
    names_b="$(cd "$2" && find . -type f | LC_ALL=C sort)"
    if [ "$names_a" != "$names_b" ]; then
        echo "  not the same files:"
        diff <(echo "$names_a") <(echo "$names_b") | sed 's/^/    /' || true
        status=1
    fi
    while read -r name; do
        [ -f "$2/$name" ] || continue
        cmp -s "$1/$name" "$2/$name" && continue
        status=1
        case "$name" in
            *.txt | *.json | */status)
                echo "  $name differs:"
                diff "$1/$name" "$2/$name" | head -n 20 | sed 's/^/    /' || true
                ;;
            *)
                echo "  $name differs (offset, octal bytes):"
                cmp -l "$1/$name" "$2/$name" | head -n 5 | sed 's/^/    /' || true
                ;;
        esac
    done <<<"$names_a"
    return $status
}

echo "$(find in -type f | wc -l) inputs"
run_all linux "$linux"
run_all windows "$wine" "$windows"

expected_status="to fuma: 0
to ambix: 0
to flac: 0
inspect: 0
inspect --json: 0"
all_succeeded() { [ "$(cat out-linux/status)" = "$expected_status" ] || { cat out-linux/status; return 1; }; }
check "the Linux converter converts and inspects every input" all_succeeded
check "$(find out-linux -type f | wc -l) files the same from both converters" same_files out-linux out-windows

finish_checks
