# klv_version: the generated header KlvVersion.h with the project version, the one place that
# qrfconvert --version, klvj --version and the about dialog take it from.
configure_file(${CMAKE_CURRENT_LIST_DIR}/KlvVersion.h.in ${PROJECT_BINARY_DIR}/generated/KlvVersion.h @ONLY)
add_library(klv_version INTERFACE)
target_include_directories(klv_version INTERFACE ${PROJECT_BINARY_DIR}/generated)

# The version as Windows version resources want it: four numbers separated by commas (1,0,0,6), and text.
string(REPLACE "." ";" klv_version_parts "${PROJECT_VERSION}.0.0.0")
list(SUBLIST klv_version_parts 0 4 klv_version_parts)
list(JOIN klv_version_parts "," KLV_VERSION_COMMAS)
set(KLV_VERSION_TEXT "${PROJECT_VERSION}")
