# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the release files' tests: each check says what it found and the
# test goes on, so that one run names every failure; finish_checks decides.

failures=0

# check DESCRIPTION COMMAND...: runs COMMAND, prints ok or FAILED with DESCRIPTION.
check()
{
    local what="$1"
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what"
        failures=$((failures + 1))
    fi
}

finish_checks()
{
    if [ "$failures" -ne 0 ]; then
        echo "$failures checks failed"
        exit 1
    fi
}
