# klvj on Windows (included by klvj/CMakeLists.txt when WIN32), with the Qt that scripts/deps-qt-windows
# cross-builds from Debian's sources:
# - klvj.exe is a GUI-subsystem program (no console window) with a version resource, the program icon and a
#   manifest (long paths, Windows 10 and 11); WindowsConsole.cpp answers --help and --version on the console
#   it was started from;
# - there is no Qt SVG for Windows, so the icons are rendered from the SVG sources at build time: icon files
#   with the sizes the windows use at scale 1 and 2, and klvj.ico for the program file;
# - klvj and its tests use the MinGW runtime DLLs, as Qt's DLLs do, instead of carrying a second copy of
#   the C++ runtime (KLVDLL.dll and qrfconvert.exe stay self-contained);
# - the build's bin/ folder becomes a folder that runs as it is (Qt's DLLs and plugins, the runtime DLLs,
#   qt.conf, Qt's Japanese translations, the help page): the tests run there under Wine, and
#   scripts/package-windows takes the files listed in bin/klvj-deploy.txt from there.
string(REPLACE "-static" "" CMAKE_EXE_LINKER_FLAGS "${CMAKE_EXE_LINKER_FLAGS}")

set_target_properties(klvj PROPERTIES WIN32_EXECUTABLE ON)
target_sources(klvj PRIVATE WindowsConsole.cpp)

find_program(KLV_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(KLV_ICOTOOL icotool REQUIRED)
set(icon_dir ${CMAKE_CURRENT_BINARY_DIR}/icons)

# klv_render_png(svg size png): one rendering, added to the list klv_rendered_pngs.
function(klv_render_png svg size png)
    add_custom_command(OUTPUT ${png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
        COMMAND ${KLV_RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${svg}
        DEPENDS ${svg} VERBATIM)
    set(klv_rendered_pngs ${klv_rendered_pngs} ${png} PARENT_SCOPE)
endfunction()

# The forms ask for the icons by the SVG sources' names (:/images/convert.svg); here those names hold an
# icon file with renderings of 32 x 32 and 64 x 64 (for displays at scale 1 and 2), from which QIcon takes
# the size it draws. Qt reads the images by their content (the ico plugin), so the suffix does not matter
# without an SVG plugin.
set(klv_rendered_pngs)
set(klv_icon_files)
set(qrc_lines "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n <qresource prefix=\"/images\">\n")
foreach(name klvj convert convert_disabled folder folder_disabled)
    set(svg ${CMAKE_CURRENT_SOURCE_DIR}/images/${name}.svg)
    klv_render_png(${svg} 32 ${icon_dir}/${name}-32.png)
    klv_render_png(${svg} 64 ${icon_dir}/${name}-64.png)
    add_custom_command(OUTPUT ${icon_dir}/${name}-forms.ico
        COMMAND ${KLV_ICOTOOL} --create --output=${icon_dir}/${name}-forms.ico --bit-depth=32
                ${icon_dir}/${name}-32.png ${icon_dir}/${name}-64.png
        DEPENDS ${icon_dir}/${name}-32.png ${icon_dir}/${name}-64.png VERBATIM)
    list(APPEND klv_icon_files ${icon_dir}/${name}-forms.ico)
    string(APPEND qrc_lines "  <file alias=\"${name}.svg\">icons/${name}-forms.ico</file>\n")
endforeach()
string(APPEND qrc_lines " </qresource>\n</RCC>\n")
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/klvj_png.qrc CONTENT "${qrc_lines}")

# The program icon: the sizes Explorer, the taskbar and the window switcher ask for.
set(ico_pngs)
foreach(size 16 24 32 48 64 128 256)
    klv_render_png(${CMAKE_CURRENT_SOURCE_DIR}/images/klvj.svg ${size} ${icon_dir}/klvj-ico-${size}.png)
    list(APPEND ico_pngs ${icon_dir}/klvj-ico-${size}.png)
endforeach()
# 256 x 256 is stored as PNG inside the .ico (as Windows does), the smaller sizes as 32-bit bitmaps (an
# alpha channel, not a palette).
list(REMOVE_ITEM ico_pngs ${icon_dir}/klvj-ico-256.png)
add_custom_command(OUTPUT ${icon_dir}/klvj.ico
    COMMAND ${KLV_ICOTOOL} --create --output=${icon_dir}/klvj.ico --bit-depth=32 ${ico_pngs} --raw=${icon_dir}/klvj-ico-256.png
    DEPENDS ${ico_pngs} ${icon_dir}/klvj-ico-256.png VERBATIM)
add_custom_target(klvj_rendered_icons DEPENDS ${klv_rendered_pngs} ${klv_icon_files} ${icon_dir}/klvj.ico)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/klvj_png.qrc PROPERTIES OBJECT_DEPENDS
    "${klv_icon_files}")
target_sources(klvj_forms PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/klvj_png.qrc)
# The host's rcc would compress with zstd, which this Qt for Windows is built without.
set_target_properties(klvj_forms PROPERTIES AUTORCC_OPTIONS "--compress-algo;zlib")
add_dependencies(klvj_forms klvj_rendered_icons)

# Version resource, icon and manifest of klvj.exe.
set(KLV_ICON_FILE ${icon_dir}/klvj.ico)
set(KLV_MANIFEST_FILE ${CMAKE_CURRENT_SOURCE_DIR}/klvj.manifest)
configure_file(${PROJECT_SOURCE_DIR}/cmake/klvj.rc.in ${CMAKE_CURRENT_BINARY_DIR}/klvj.rc @ONLY)
target_sources(klvj PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/klvj.rc)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/klvj.rc PROPERTIES OBJECT_DEPENDS
    "${icon_dir}/klvj.ico;${KLV_MANIFEST_FILE}")
add_dependencies(klvj klvj_rendered_icons)
target_link_libraries(klvj_forms PUBLIC user32 shell32 ole32)
target_link_libraries(klvj PRIVATE shell32)

# The runnable folder: what klvj.exe needs beside it, copied from Qt's prefix and the compiler's runtime.
set(bin ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set(runtime_dlls)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll} OUTPUT_VARIABLE path
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(path ${path} REALPATH)
    if(NOT EXISTS ${path})
        message(FATAL_ERROR "The MinGW runtime ${dll} was not found (g++-mingw-w64-x86-64-posix)")
    endif()
    list(APPEND runtime_dlls ${path})
endforeach()
# Qt's Japanese texts: qt_ja.qm is a catalogue that loads qtbase_ja.qm and qtmultimedia_ja.qm beside it
# (Debian's qt6-translations-l10n; .qm files are the same on every system).
set(KLV_QT_TRANSLATIONS_DIR /usr/share/qt6/translations CACHE PATH "Qt's translations (qt_ja.qm and the rest)")
set(translations)
foreach(qm qt_ja.qm qtbase_ja.qm qtmultimedia_ja.qm)
    if(NOT EXISTS ${KLV_QT_TRANSLATIONS_DIR}/${qm})
        message(FATAL_ERROR "${KLV_QT_TRANSLATIONS_DIR}/${qm} is missing (qt6-translations-l10n)")
    endif()
    list(APPEND translations ${KLV_QT_TRANSLATIONS_DIR}/${qm})
endforeach()

# "destination-folder|file" pairs: the deployed files (klvj-deploy.txt) and, after them, the ones the
# tests need in the build tree only.
set(deploy
    ".|$<TARGET_FILE:Qt6::Core>" ".|$<TARGET_FILE:Qt6::Gui>" ".|$<TARGET_FILE:Qt6::Widgets>"
    ".|$<TARGET_FILE:Qt6::Network>"
    "platforms|$<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>"
    "styles|$<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>"
    "imageformats|$<TARGET_FILE:Qt6::QICOPlugin>")
foreach(path ${runtime_dlls})
    list(APPEND deploy ".|${path}")
endforeach()
foreach(path ${translations})
    list(APPEND deploy "translations|${path}")
endforeach()
# F1's page, looked for in help/ beside the program.
foreach(path ${klvj_help_files})
    list(APPEND deploy "help|${path}")
endforeach()
set(test_only ".|$<TARGET_FILE:Qt6::Test>" "platforms|$<TARGET_FILE:Qt6::QOffscreenIntegrationPlugin>")

set(copy_commands)
set(deploy_lines "")
foreach(entry ${deploy} ${test_only})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 folder)
    list(GET parts 1 file)
    list(APPEND copy_commands COMMAND ${CMAKE_COMMAND} -E make_directory ${bin}/${folder}
                              COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${bin}/${folder}/)
endforeach()
foreach(entry ${deploy})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 folder)
    list(GET parts 1 file)
    string(APPEND deploy_lines "${folder}/$<PATH:GET_FILENAME,${file}>\n")
endforeach()
string(APPEND deploy_lines "./qt.conf\n")
file(GENERATE OUTPUT ${bin}/klvj-deploy.txt CONTENT "${deploy_lines}")
# Qt looks for its plugins and translations beside the program, not in the prefix it was built for.
file(WRITE ${bin}/qt.conf "[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n")
add_custom_target(klvj_windows_runtime ALL ${copy_commands} VERBATIM)
add_dependencies(klvj klvj_windows_runtime)
if(TARGET klvj_screenshots)
    add_dependencies(klvj_screenshots klvj_windows_runtime)
endif()
