# Test support for cross builds (Windows under Wine, s390x under qemu), included by tests/CMakeLists.txt.
# GoogleTest is built from Debian's sources for the target (there is no packaged target library), and each
# test program is one ctest run through the emulator: starting Wine or qemu costs seconds, so one process
# per test case would multiply that by hundreds.
set(KLV_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
if(NOT TARGET GTest::gtest)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(${KLV_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
include(GoogleTest)

# Tests that start the built programs themselves (qrfconvert's end-to-end tests) run them through the same
# emulator, named with an absolute path in KLV_TEST_EMULATOR (qemu-user for s390x; Windows programs under
# Wine are started by the Windows test programs directly).
set(klv_test_environment "")
if(CMAKE_CROSSCOMPILING_EMULATOR AND NOT WIN32)
    list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 klv_emulator_program)
    find_program(KLV_EMULATOR_PATH ${klv_emulator_program} REQUIRED NO_CMAKE_FIND_ROOT_PATH)
    set(klv_emulator_words ${CMAKE_CROSSCOMPILING_EMULATOR})
    list(REMOVE_AT klv_emulator_words 0)
    list(JOIN klv_emulator_words " " klv_emulator_arguments)
    set(klv_test_environment "KLV_TEST_EMULATOR=${KLV_EMULATOR_PATH} ${klv_emulator_arguments}")
endif()

# Replaces the discovery (which would run every program at build time under the emulator) by one test per
# program, named after it. Discovery's PROPERTIES apply to that test; its other options are ignored.
function(gtest_discover_tests target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "DISCOVERY_TIMEOUT" "PROPERTIES")
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
    if(klv_test_environment)
        set_tests_properties(${target} PROPERTIES ENVIRONMENT "${klv_test_environment}")
    endif()
    set(timeout 900)
    if(arg_PROPERTIES)
        set_tests_properties(${target} PROPERTIES ${arg_PROPERTIES})
    else()
        set_tests_properties(${target} PROPERTIES TIMEOUT ${timeout})
    endif()
endfunction()
