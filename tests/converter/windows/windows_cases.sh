#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What is Windows' own in the converter, run under wine: names in Unicode and
# with spaces, read and written and printed; wildcards; a path longer than 300
# characters; an existing output refused without --overwrite and replaced with
# it; damaged inputs leaving no output and no temporary file beside it; a batch
# with one bad file tallied; the progress bar on a console only; Ctrl-C
# stopping a conversion and leaving nothing; and an executable that needs only
# Windows' DLLs.
#   windows_cases.sh WINE WINDOWS_CONVERTER
set -euo pipefail

fail()
{
    echo "windows_cases.sh: $*" >&2
    exit 1
}

[ $# -eq 2 ] || fail "usage: windows_cases.sh WINE WINDOWS_CONVERTER"
wine="$1" exe="$(realpath "$2")"
[ -f "$exe" ] || fail "no Windows converter at $2"
here="$(dirname "$(realpath "$0")")"
# wine hands the program its arguments decoded from this locale's encoding.
export LANG=C.UTF-8

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

. "$here/../../packaging/checks.sh"

# convert OPTION...: the Windows converter; its output goes to out.log, its
# exit status to $status.
status=0
convert()
{
    status=0
    "$wine" "$exe" "$@" >out.log 2>&1 || status=$?
    sed 's/^/  | /' out.log
}
exited() { [ "$status" -eq "$1" ] || { echo "  exit status $status, not $1"; return 1; }; }
same() { cmp "$1" "$2"; }
# holds DIR NAME...: DIR holds exactly these files, hidden ones included.
holds()
{
    local found wanted
    found="$(cd "$1" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort)"
    wanted="$(shift && printf '%s\n' "$@" | sed '/^$/d' | LC_ALL=C sort)"
    [ "$found" = "$wanted" ] || { echo "  $1 holds:" $found; return 1; }
}

# One input of noise in many names; sox marks no loudspeakers in a FLAC.
mkdir in
sox -R -n -r 48000 -c 4 -b 16 in/noise.flac synth 0.2 whitenoise vol 0.5
names=("café é.flac" "漢字.flac" "🎧.flac" "with spaces.flac")
for name in "${names[@]}"; do cp in/noise.flac "in/$name"; done
# Its audio damaged past the header, so that the output is begun before the
# damage is found; and a WAV cut off in its header.
python3 -c '
import sys
data = bytearray(open("in/noise.flac", "rb").read())
data[len(data) // 2:len(data) // 2 + 4000] = bytes(4000)
open("in/damaged.flac", "wb").write(data)'
sox -R -n -r 48000 -c 4 -b 16 whole.wav synth 0.1 whitenoise
head -c 30 whole.wav >in/cut.wav

unicode="out é 漢字 🎧"
mkdir "$unicode"
convert --from n3d --to ambix --output-dir "$unicode" in/noise.flac "${names[@]/#/in/}"
check "Unicode and spaced names convert into a Unicode folder" exited 0
for name in "${names[@]}"; do
    check "\"$name\" is written under its name, as noise.flac is" same "$unicode/noise.flac" "$unicode/$name"
    check "and its name is printed" grep -qF "$name" out.log
done

# cmd.exe leaves wildcards to the program, which expands them as a shell would.
mkdir wild wild-in
cp in/noise.flac "wild-in/a é.flac"
cp in/noise.flac wild-in/b.flac
convert --from n3d --to ambix --output-dir wild 'wild-in/*.flac'
check "a wildcard is expanded by the converter" exited 0
check "into every file it matches" holds wild "a é.flac" b.flac

amb="résumé 漢字 🎧.amb"
convert --from n3d --to fuma -o "$amb" "in/🎧.flac"
check "-o writes a Unicode name" exited 0
check "found under it" test -s "$amb"

long="$scratch/long"
while [ ${#long} -le 300 ]; do long="$long/a-folder-in-a-chain-of-them"; done
mkdir -p "$long"
cp in/noise.flac "$long/in.flac"
convert --from n3d --to fuma -o "$long/out.amb" "$long/in.flac"
check "a path of ${#long} characters converts" exited 0
check "to what a short one gets" same "$amb" "$long/out.amb"

echo "an earlier file" >existing.amb
cp existing.amb earlier
convert --from n3d --to fuma -o existing.amb in/noise.flac
check "an existing output is refused without --overwrite" exited 1
check "and left as it was" same earlier existing.amb
convert --overwrite --from n3d --to fuma -o existing.amb in/noise.flac
check "and replaced with it" exited 0
check "by the conversion" same "$amb" existing.amb

mkdir damaged
convert --from n3d --to ambix -o damaged/out.flac in/damaged.flac
check "a damaged input fails" exited 1
check "leaving nothing in the output's folder" holds damaged
convert --from n3d --to ambix -o damaged/out.wav in/cut.wav
check "an input cut in its header fails" exited 1
check "leaving nothing in the output's folder" holds damaged

mkdir batch
convert --from n3d --to ambix --output-dir batch in/noise.flac "in/漢字.flac" "in/with spaces.flac" in/damaged.flac
check "a batch with one damaged input fails" exited 1
check "and says how many did what" grep -qx "3 converted, 1 failed" out.log
check "with the others converted and nothing else left" holds batch noise.flac "漢字.flac" "with spaces.flac"

# The progress bar: drawn on a console (script gives wine a terminal, which it
# makes the program's console; its own escape sequences taken out), never into
# a file.
script -qfec "$(printf '%q ' "$wine" "$exe" --from n3d --to ambix --overwrite --output-dir batch in/noise.flac)" \
    /dev/null | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' >console.log 2>&1
bar='\[[.#]{30}\]'
check "on a console the progress bar is drawn" grep -Eq "$bar" console.log
convert --from n3d --to ambix --overwrite --output-dir batch in/noise.flac
check "but not into a file" sh -c '! grep -Eq "$0" out.log' "$bar"

# Ctrl-C, which wine gives the program as the console's event for SIGINT. The
# input: silence made 1 GiB by a sparse tail, its data's size left "unknown"
# (so it is read to the end), long enough to be stopped once its output is begun.
mkdir stopped
sox -R -n -r 48000 -c 4 -b 24 -t wavpcm long.wav trim 0 0.01
python3 -c '
import os
with open("long.wav", "r+b") as f:
    header = f.read(64)
    f.seek(header.index(b"data") + 4)
    f.write(b"\xff" * 4)
os.truncate("long.wav", 1 << 30)'
"$wine" "$exe" --from ambix --to fuma -o stopped/out.wav long.wav >out.log 2>&1 &
converter=$!
for _ in $(seq 1000); do
    compgen -G "stopped/.out.wav.*.part" >/dev/null && break
    sleep 0.01
done
kill -INT "$converter"
status=0
wait "$converter" || status=$?
sed 's/^/  | /' out.log
# wine ends with the low byte of Windows' status for Ctrl-C, 0xC000013A.
check "Ctrl-C stops a conversion with Windows' status for it" exited $((0xC000013A & 0xFF))
check "and says so" grep -qx "ortholume-convert: interrupted by Ctrl-C; unfinished outputs were removed" out.log
check "leaving nothing in the output's folder" holds stopped

# Any other DLL (the compiler's runtime, a codec's) would have to be shipped
# beside the program.
windows_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
only_windows_dlls()
{
    local dll imports bad=0
    imports="$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')"
    [ -n "$imports" ] || { echo "  no imports found"; return 1; }
    for dll in $imports; do
        case "${dll,,}" in
            libgcc* | libstdc++* | libwinpthread* | libsndfile* | libflac* | libogg* | libvorbis* | libopus*)
                echo "  imports $dll"; bad=1; continue ;;
        esac
        if [ -n "$(find "$windows_dlls" -maxdepth 1 -iname "$dll" -print -quit)" ]; then
            echo "  imports $dll (Windows')"
        else
            echo "  imports $dll, which Windows does not have"
            bad=1
        fi
    done
    return $bad
}
check "the converter imports only Windows' own DLLs" only_windows_dlls

finish_checks
