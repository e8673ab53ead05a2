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

# Replaces the discovery (which would run every program at build time under the emulator) by one test per
# program, named after it. Accepts and ignores discovery's own options.
function(gtest_discover_tests target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "DISCOVERY_TIMEOUT" "PROPERTIES")
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
    set(timeout 900)
    if(arg_PROPERTIES)
        set_tests_properties(${target} PROPERTIES ${arg_PROPERTIES})
    else()
        set_tests_properties(${target} PROPERTIES TIMEOUT ${timeout})
    endif()
endfunction()
