# The Debian packages, made by CPack (scripts/package): klv (the programs, the library, the desktop entry,
# icons, help and manual pages) and klv-dev (the header, the link, the CMake package and klvdll.pc).
set(KLV_PACKAGE_MAINTAINER "KLV maintainers <klv-maintainers@example.org>"
    CACHE STRING "Maintainer field of the Debian packages: name <address>")
set(KLV_DEB_RELEASE 1)
set(KLV_DEB_VERSION ${PROJECT_VERSION}-${KLV_DEB_RELEASE})

if(KLV_DEBIAN_PACKAGE)
    include(${CMAKE_CURRENT_LIST_DIR}/KlvDebianDocs.cmake)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME klv)
set(CPACK_PACKAGE_VENDOR "The KLV developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KLV_PACKAGE_MAINTAINER})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KLV_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KLV_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs' own library lies in the package being built; dpkg-shlibdeps looks for it there.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_LIBDIR})
# python3-klv's extension links the same library from the klv package (its dependency on klv of this very
# version says so); dpkg-shlibdeps finds it in the build tree.
if(TARGET klv_python)
    list(APPEND CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/klvdll)
endif()
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(CPACK_DEBIAN_KLV_PACKAGE_NAME klv)
# Descriptions: the summary, then the long text; CPack indents it and turns empty lines into " .".
set(CPACK_DEBIAN_KLV_DESCRIPTION "converter of ZYL T7100C and T7700C raw files into QRF files
Converts the raw files of two older camera models (TIFF files with a lossless
JPEG sensor strip) into the maker's later raw format, QRF.

This package holds the desktop converter klvj (Japanese user interface), the
command-line batch converter qrfconvert, the sample file writer
make_sample_raw and the conversion library libKLVDLL.")
# Beyond what dpkg-shlibdeps finds from the linked libraries, klvj needs Qt's SVG icon engine and image
# plugin (libqt6svg6; loaded at run time, so no library links them) for its icons, and a Japanese font for
# its windows: without one every Japanese character is an empty box. IPAPGothic, the font klvj asks for,
# first; any other Japanese Gothic font (fonts-japanese-gothic) or Noto CJK serves through fontconfig. Qt's
# own texts (file dialog, context menus) are in Japanese with Debian's Qt translations.
if(TARGET klvj)
    set(CPACK_DEBIAN_KLV_PACKAGE_DEPENDS
        "libqt6svg6, fonts-ipafont-gothic | fonts-japanese-gothic | fonts-noto-cjk")
    set(CPACK_DEBIAN_KLV_PACKAGE_RECOMMENDS "qt6-translations-l10n")
endif()
# The library's directory is one that ldconfig caches: Debian wants the ldconfig trigger for it.
set(CPACK_DEBIAN_KLV_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_DEV_PACKAGE_NAME klv-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "klv (= ${KLV_DEB_VERSION})")
set(CPACK_DEBIAN_DEV_DESCRIPTION "development files of the QRF conversion library libKLVDLL
libKLVDLL converts one ZYL T7100C or T7700C raw file held in memory into one
QRF file held in memory (QRFConvert, FreeBuffer).

This package holds the C header KLVDLL.h, the link libKLVDLL.so, the CMake
package (find_package(KLVDLL), target KLVDLL::KLVDLL) and klvdll.pc.")

# python3-klv: the Python package, for Debian's Python 3.11 (the extension is built for its ABI), with the
# library from klv of the same version; Dask's distributed only for klv.dask.
if(TARGET klv_python)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-klv)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
        "klv (= ${KLV_DEB_VERSION}), python3 (>= ${KLV_PYTHON_VERSION}), python3 (<< ${KLV_PYTHON_NEXT_VERSION})")
    set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS python3-distributed)
    set(CPACK_DEBIAN_PYTHON_DESCRIPTION "Python 3 package for converting ZYL T7100C and T7700C raw files
The Python package klv converts raw files of two older camera models (TIFF
files with a lossless JPEG sensor strip) into QRF files: klv.convert (bytes
to bytes), klv.convert_file and klv.convert_files (files and folders, several
at once, with the checks and safe writes of qrfconvert), and klv.dask.convert
for a Dask cluster.")
endif()

include(CPack)
cpack_add_component_group(klv)
cpack_add_component_group(dev)
cpack_add_component(runtime GROUP klv)
cpack_add_component(desktop GROUP klv)
cpack_add_component(development GROUP dev)
if(TARGET klv_python)
    cpack_add_component_group(python)
    cpack_add_component(python GROUP python)
endif()
