# Install rules in three components: runtime (the programs and libKLVDLL.so.N), development (KLVDLL.h, the
# libKLVDLL.so link, the CMake package and klvdll.pc) and desktop (klvj's menu entry, icons, help and manual
# pages). Paths follow GNUInstallDirs, so `cmake --install build --prefix DIR` gives a tree that runs in place.
include(CMakePackageConfigHelpers)

option(KLV_INSTALL_RPATH "Give the installed programs a relative run path to the installed library" ON)
option(KLV_DEBIAN_PACKAGE "Install the Debian changelog and copyright of each package (scripts/package)" OFF)

# The library: its SONAME carries the major version (libKLVDLL.so.1); libKLVDLL.so is the link for builds.
if(NOT WIN32)
    set_target_properties(KLVDLL PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
endif()
install(TARGETS KLVDLL EXPORT KLVDLLTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/klvdll/include/KLVDLL.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

# The programs find the library through a run path relative to themselves, whatever the prefix; a Debian
# package installs the library into the system's directory and needs none.
file(RELATIVE_PATH klv_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
foreach(program qrfconvert klvj make_sample_raw)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
        if(KLV_INSTALL_RPATH AND NOT WIN32)
            set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/${klv_bin_to_lib}")
        endif()
    endif()
endforeach()

# The Python extension likewise, from the Python module path (see python/CMakeLists.txt).
if(TARGET klv_python AND KLV_INSTALL_RPATH)
    file(RELATIVE_PATH klv_python_to_lib ${CMAKE_INSTALL_PREFIX}/${KLV_INSTALL_PYTHONDIR}/klv
         ${CMAKE_INSTALL_FULL_LIBDIR})
    set_target_properties(klv_python PROPERTIES INSTALL_RPATH "$ORIGIN/${klv_python_to_lib}")
endif()

# The CMake package: find_package(KLVDLL) gives KLVDLL::KLVDLL; any 1.x satisfies a request for 1.y <= x.
set(klv_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/KLVDLL)
install(EXPORT KLVDLLTargets NAMESPACE KLVDLL:: DESTINATION ${klv_cmake_dir} COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/KLVDLLConfig.cmake.in
    ${PROJECT_BINARY_DIR}/package/KLVDLLConfig.cmake INSTALL_DESTINATION ${klv_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/KLVDLLConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/KLVDLLConfig.cmake ${PROJECT_BINARY_DIR}/package/KLVDLLConfigVersion.cmake
    DESTINATION ${klv_cmake_dir} COMPONENT development)

# pkg-config: the prefix is found from the file's own place, so the tree can be installed anywhere. In the
# system's own /usr (the Debian package) it is written as it is: pkg-config leaves out -I/usr/include and
# -L/usr/lib/<multiarch> only when they are spelled so.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(klv_pc_prefix /usr)
else()
    file(RELATIVE_PATH klv_pc_to_prefix ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
    string(REGEX REPLACE "/$" "" klv_pc_to_prefix "${klv_pc_to_prefix}")
    set(klv_pc_prefix "\${pcfiledir}/${klv_pc_to_prefix}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/klvdll.pc.in ${PROJECT_BINARY_DIR}/package/klvdll.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/klvdll.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# The documentation folder is named after the package (klv), not the CMake project.
set(KLV_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/klv)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${KLV_INSTALL_DOCDIR} COMPONENT runtime)
# The pictures the README shows (![text](path)), beside it where its links expect them; a changed README
# configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
file(READ ${PROJECT_SOURCE_DIR}/README.md klv_readme)
string(REGEX MATCHALL "!\\[[^]]*\\]\\([^):]+\\)" klv_readme_pictures "${klv_readme}")
foreach(link IN LISTS klv_readme_pictures)
    string(REGEX REPLACE ".*\\(([^)]+)\\)$" "\\1" picture "${link}")
    get_filename_component(folder ${picture} DIRECTORY)
    install(FILES ${PROJECT_SOURCE_DIR}/${picture} DESTINATION ${KLV_INSTALL_DOCDIR}/${folder} COMPONENT runtime)
endforeach()
# The notes it links to in docs/ (performance, reliability, development), so that its links lead somewhere.
string(REGEX MATCHALL "\\]\\(docs/[^):#]+\\.md\\)" klv_readme_notes "${klv_readme}")
list(TRANSFORM klv_readme_notes REPLACE "^\\]\\((.*)\\)$" "${PROJECT_SOURCE_DIR}/\\1")
list(REMOVE_DUPLICATES klv_readme_notes)
install(FILES ${klv_readme_notes} DESTINATION ${KLV_INSTALL_DOCDIR}/docs COMPONENT runtime)

if(UNIX AND NOT APPLE)
    include(${CMAKE_CURRENT_LIST_DIR}/KlvDesktop.cmake)
    include(${CMAKE_CURRENT_LIST_DIR}/KlvManPages.cmake)
endif()
