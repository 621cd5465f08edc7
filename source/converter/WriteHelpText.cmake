# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the Windows converter's --help to OUTPUT with Windows line endings, so
# that any Windows editor shows it as it shows on the console.
#   cmake -D WINE=... -D WINEPREFIX=... -D PROGRAM=... -D OUTPUT=... -P WriteHelpText.cmake
set (ENV{WINEPREFIX} "${WINEPREFIX}")
set (ENV{WINEDEBUG} "-all")
execute_process (COMMAND "${WINE}" "${PROGRAM}" --help
                 OUTPUT_VARIABLE help RESULT_VARIABLE status ERROR_VARIABLE errors)
if (NOT status EQUAL 0 OR help STREQUAL "")
    message (FATAL_ERROR "${PROGRAM} --help under wine failed (${status}): ${errors}")
endif()
string (REPLACE "\n" "\r\n" help "${help}")
file (WRITE "${OUTPUT}" "${help}")
