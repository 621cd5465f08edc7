# SPDX-License-Identifier: GPL-3.0-or-later
# The style check passes code in the house style and fails code out of it, or
# code without its SPDX line.
#   cmake -D CHECK=tools/check-format.sh -D SCRATCH=<folder inside the tree> -P CheckFormat.cmake
set (spdx "// SPDX-License-Identifier: GPL-3.0-or-later\n")
set (in_style_code "int twice (int x)\n{\n    return x * 2;\n}\n")
file (MAKE_DIRECTORY "${SCRATCH}")
file (WRITE "${SCRATCH}/in-style.cpp" "${spdx}${in_style_code}")
file (WRITE "${SCRATCH}/out-of-style.cpp" "${spdx}int twice(int x) {\n  return x*2;\n}\n")
file (WRITE "${SCRATCH}/no-spdx.cpp" "${in_style_code}")

execute_process (COMMAND "${CHECK}" "${SCRATCH}/in-style.cpp" RESULT_VARIABLE in_style)
execute_process (COMMAND "${CHECK}" "${SCRATCH}/out-of-style.cpp" RESULT_VARIABLE out_of_style
                 OUTPUT_QUIET ERROR_VARIABLE report)
execute_process (COMMAND "${CHECK}" "${SCRATCH}/no-spdx.cpp" RESULT_VARIABLE no_spdx
                 OUTPUT_QUIET ERROR_VARIABLE spdx_report)

if (NOT in_style EQUAL 0)
    message (FATAL_ERROR "the check refused code in the house style")
endif()
if (out_of_style EQUAL 0 OR NOT report MATCHES "out-of-style.cpp:2:")
    message (FATAL_ERROR "the check passed code out of style: ${report}")
endif()
if (no_spdx EQUAL 0 OR NOT spdx_report MATCHES "no-spdx.cpp: no SPDX")
    message (FATAL_ERROR "the check passed a file without its SPDX line: ${spdx_report}")
endif()
