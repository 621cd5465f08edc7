#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails, naming each place, when C++ code of ours is not in the house style of
# .clang-format, or when a source file of ours lacks its SPDX line in its first
# two lines. With no arguments it checks every such file git tracks.
#   tools/check-format.sh [FILE...]
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -gt 0 ]; then
    files=("$@")
else
    # The seed corpus is fuzzer input, not source.
    mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*CMakeLists.txt' '*.cmake' '*.sh' .ci/run '*.py' '*.lua' \
                             plugin/windows/VersionInfo.rc.in ':!tests/fuzz/corpus*')
fi

status=0
for file in "${files[@]}"; do
    if ! head -n 2 "$file" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later'; then
        echo "$file: no SPDX-License-Identifier line in its first two lines" >&2
        status=1
    fi
done

cxx=()
for file in "${files[@]}"; do
    case "$file" in *.cpp | *.h) cxx+=("$file") ;; esac
done
if [ ${#cxx[@]} -gt 0 ]; then
    clang-format-14 --dry-run -Werror "${cxx[@]}" || status=1
fi
exit $status
