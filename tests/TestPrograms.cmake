# SPDX-License-Identifier: GPL-3.0-or-later
# One test program per room of the source tree.
#   ortholume_add_test_program (NAME [TEST_FILTER GTEST_FILTER] SOURCE...)
# links the shared code, JUCE included, and sets up JUCE's message system;
#   ortholume_add_engine_test_program (NAME SOURCE...)
# links the engine and GoogleTest alone, with nothing of JUCE on its include
# path, so that an engine header that includes JUCE fails to compile there.
function (ortholume_add_test_program name)
    cmake_parse_arguments (PARSE_ARGV 1 _program "" "TEST_FILTER" "")
    if (NOT _program_TEST_FILTER)
        set (_program_TEST_FILTER "*")
    endif()

    add_executable (${name} ${PROJECT_SOURCE_DIR}/tests/TestMain.cpp ${_program_UNPARSED_ARGUMENTS})
    ortholume_link_shared_code (${name})
    target_link_libraries (${name} PRIVATE GTest::gtest)
    target_include_directories (${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    _ortholume_register_tests (${name} "${_program_TEST_FILTER}")
endfunction()

function (ortholume_add_engine_test_program name)
    add_executable (${name} ${ARGN})
    target_link_libraries (${name} PRIVATE ortholume_engine ortholume_warnings GTest::gtest_main)
    target_include_directories (${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_options (${name} PRIVATE ${ORTHOLUME_NUMERIC_FLAGS})
    _ortholume_register_tests (${name} "*")
endfunction()

# Each build configuration runs a program in its own way.
function (_ortholume_register_tests name filter)
    if (ORTHOLUME_SANITIZE STREQUAL "address")
        # Each program runs whole: one start-up and one leak report per program.
        add_test (NAME Sanitized.${name} COMMAND ${name} --gtest_filter=${filter})
        set_tests_properties (Sanitized.${name} PROPERTIES
            LABELS "sanitizer" ENVIRONMENT "${ORTHOLUME_SANITIZER_ENVIRONMENT}")
    elseif (ORTHOLUME_SANITIZE STREQUAL "thread")
        # JUCE's assertions are logged in this configuration; any of them fails the test.
        gtest_discover_tests (${name} DISCOVERY_TIMEOUT 120 TEST_FILTER "${filter}"
            PROPERTIES LABELS "sanitizer" ENVIRONMENT "${ORTHOLUME_SANITIZER_ENVIRONMENT}"
                       FAIL_REGULAR_EXPRESSION "JUCE Assertion failure")
    else()
        gtest_discover_tests (${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${filter}")
    endif()
endfunction()
