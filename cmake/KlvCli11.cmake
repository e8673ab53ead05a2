# CLI11, qrfconvert's header-only command-line parser, as the target CLI11::CLI11. Debian's libcli11-dev puts
# its headers in /usr/include: a cross build must not search the host's /usr/include (its C library headers
# would shadow the target's), so the CLI folder alone is linked into a folder of its own in the build tree.
find_package(CLI11 CONFIG QUIET)
if(NOT TARGET CLI11::CLI11)
    find_path(KLV_CLI11_INCLUDE_DIR CLI/CLI.hpp PATHS /usr/include /usr/local/include NO_DEFAULT_PATH
              NO_CMAKE_FIND_ROOT_PATH)
    if(NOT KLV_CLI11_INCLUDE_DIR)
        message(FATAL_ERROR "qrfconvert needs CLI11: install libcli11-dev (scripts/deps does)")
    endif()
    set(cli11_staging ${CMAKE_BINARY_DIR}/cli11-include)
    file(MAKE_DIRECTORY ${cli11_staging})
    file(CREATE_LINK ${KLV_CLI11_INCLUDE_DIR}/CLI ${cli11_staging}/CLI SYMBOLIC)
    add_library(CLI11::CLI11 INTERFACE IMPORTED)
    set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${cli11_staging})
endif()
