# What Debian asks of every binary package: /usr/share/doc/<package>/ with the copyright and the
# compressed Debian changelog (gzip -9n). The date honours SOURCE_DATE_EPOCH for reproducible packages.
find_program(KLV_GZIP gzip REQUIRED)
string(TIMESTAMP KLV_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(KLV_DEB_SOURCE klv)
# package:component
set(klv_deb_packages klv:runtime klv-dev:development)
if(TARGET klv_python)
    list(APPEND klv_deb_packages python3-klv:python)
endif()
foreach(package_component IN LISTS klv_deb_packages)
    string(REPLACE ":" ";" package_component ${package_component})
    list(GET package_component 0 package)
    list(GET package_component 1 component)
    set(dir ${PROJECT_BINARY_DIR}/debian/${package})
    configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.Debian.in ${dir}/changelog.Debian @ONLY)
    execute_process(COMMAND ${KLV_GZIP} -9nf ${dir}/changelog.Debian COMMAND_ERROR_IS_FATAL ANY)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${dir}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()
