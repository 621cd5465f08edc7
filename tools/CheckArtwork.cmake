# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the artwork generator into a scratch folder and compares its files with
# the committed ones. Arguments: GENERATOR, FONT, RESOURCES, OUTPUT, ICON (the
# committed desktop icon).

file (REMOVE_RECURSE "${OUTPUT}")

# The icon goes into a subfolder, out of the glob of embedded files below.
set (drawn_icon "${OUTPUT}/desktop/icon.png")
execute_process (COMMAND "${GENERATOR}" "${FONT}" "${OUTPUT}" --icon "${drawn_icon}" RESULT_VARIABLE result)

if (NOT result EQUAL 0)
    message (FATAL_ERROR "the artwork generator failed: ${result}")
endif()

file (GLOB drawn RELATIVE "${OUTPUT}" "${OUTPUT}/*.png")
file (GLOB committed RELATIVE "${RESOURCES}" "${RESOURCES}/*.png")

if (NOT drawn STREQUAL committed)
    message (FATAL_ERROR "drawn files (${drawn}) are not the committed ones (${committed})")
endif()

set (differing "")

foreach (file IN LISTS drawn)
    execute_process (COMMAND ${CMAKE_COMMAND} -E compare_files "${OUTPUT}/${file}" "${RESOURCES}/${file}"
                     RESULT_VARIABLE same)

    if (NOT same EQUAL 0)
        list (APPEND differing "${file}")
    endif()
endforeach()

if (differing)
    message (FATAL_ERROR "redrawn artwork differs from resources/: ${differing}")
endif()

execute_process (COMMAND ${CMAKE_COMMAND} -E compare_files "${drawn_icon}" "${ICON}" RESULT_VARIABLE same)

if (NOT same EQUAL 0)
    message (FATAL_ERROR "redrawn desktop icon differs from ${ICON}")
endif()

list (LENGTH drawn count)
message (STATUS "${count} images and the desktop icon reproduce byte for byte")
