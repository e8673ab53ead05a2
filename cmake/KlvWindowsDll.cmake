# The Windows form of the KLVDLL target (included by klvdll/CMakeLists.txt when WIN32):
# - the file is KLVDLL.dll (host programs load it by that name; CMake's MinGW default would be libKLVDLL.dll);
# - exactly two exports, QRFConvert @1 and FreeBuffer @2, from KLVDLL.def;
# - the C and C++ runtimes, libgcc and winpthread linked in, so that it imports only Windows system DLLs;
# - no link timestamp, so that the same sources give the same bytes;
# - a version resource with the project's version.
set_target_properties(KLVDLL PROPERTIES PREFIX "" OUTPUT_NAME KLVDLL IMPORT_PREFIX "" IMPORT_SUFFIX ".lib")
target_sources(KLVDLL PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/KLVDLL.def)

configure_file(${PROJECT_SOURCE_DIR}/cmake/KLVDLL.rc.in ${CMAKE_CURRENT_BINARY_DIR}/KLVDLL.rc @ONLY)
target_sources(KLVDLL PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/KLVDLL.rc)

if(MINGW)
    target_link_options(KLVDLL PRIVATE -static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp)
elseif(MSVC)
    target_link_options(KLVDLL PRIVATE /Brepro)
    set_target_properties(KLVDLL PROPERTIES MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
endif()
