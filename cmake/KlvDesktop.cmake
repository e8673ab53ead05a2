# klvj on the desktop: its menu entry, its icon in the hicolor theme (the SVG as drawn and PNG renderings of
# it), and its help pages, which klvj finds at <program folder>/../share/klvj/help. The icon and the help
# are installed when their sources are present.
if(NOT TARGET klvj)
    return()
endif()

install(FILES ${PROJECT_SOURCE_DIR}/packaging/klvj.desktop
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications COMPONENT desktop)

set(klv_icon_svg ${PROJECT_SOURCE_DIR}/klvj/images/klvj.svg)
set(klv_icon_dir ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor)
# The sizes that menus, docks and the window switcher ask for.
set(KLV_ICON_SIZES 16 24 32 48 64 128 256)
if(EXISTS ${klv_icon_svg})
    install(FILES ${klv_icon_svg} DESTINATION ${klv_icon_dir}/scalable/apps COMPONENT desktop)
    find_program(KLV_RSVG_CONVERT rsvg-convert)
    if(KLV_RSVG_CONVERT)
        set(pngs)
        foreach(size IN LISTS KLV_ICON_SIZES)
            set(png ${PROJECT_BINARY_DIR}/icons/${size}x${size}/klvj.png)
            add_custom_command(OUTPUT ${png}
                COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/icons/${size}x${size}
                COMMAND ${KLV_RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${klv_icon_svg}
                DEPENDS ${klv_icon_svg} VERBATIM)
            list(APPEND pngs ${png})
            install(FILES ${png} DESTINATION ${klv_icon_dir}/${size}x${size}/apps COMPONENT desktop)
        endforeach()
        add_custom_target(klvj_icons ALL DEPENDS ${pngs})
    else()
        message(WARNING "rsvg-convert not found (librsvg2-bin): klvj's icon is installed as SVG only")
    endif()
else()
    # Until the drawn icon exists, the program's own 32 x 32 picture serves the menu.
    install(FILES ${PROJECT_SOURCE_DIR}/klvj/images/klvj.xpm
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/pixmaps COMPONENT desktop)
endif()

if(EXISTS ${PROJECT_SOURCE_DIR}/klvj/help/index.html)
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/klvj/help/
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/klvj/help COMPONENT desktop)
endif()
