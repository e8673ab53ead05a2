# Manual pages, section 1, written by help2man from each program's --help and --version and compressed as
# Debian wants them (gzip -9n: no name or time stamp, so the page is the same on every build).
find_program(KLV_HELP2MAN help2man)
find_program(KLV_GZIP gzip)
if(CMAKE_CROSSCOMPILING OR KLV_SANITIZE OR KLV_BUILD_FUZZ)
    return() # the programs cannot run here to print their help, or the build is not one to install
endif()
if(NOT KLV_HELP2MAN OR NOT KLV_GZIP)
    message(WARNING "help2man or gzip not found: no manual pages are built (scripts/deps installs help2man)")
    return()
endif()

# klv_man_page(program component summary [extra help2man arguments])
function(klv_man_page program component summary)
    if(NOT TARGET ${program})
        return()
    endif()
    set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
    add_custom_command(OUTPUT ${page}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
        COMMAND ${KLV_HELP2MAN} --no-info --no-discard-stderr --section=1 --name=${summary} ${ARGN}
                --output=${page} $<TARGET_FILE:${program}>
        COMMAND ${KLV_GZIP} -9nf ${page}
        DEPENDS ${program} VERBATIM)
    add_custom_target(${program}_man ALL DEPENDS ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endfunction()

klv_man_page(qrfconvert runtime "convert raw files of the ZYL T7100C and T7700C into QRF files")
klv_man_page(klvj desktop "desktop converter of ZYL T7100C and T7700C raw files into QRF files")
klv_man_page(make_sample_raw runtime "write sample raw files of the ZYL T7100C and T7700C")
