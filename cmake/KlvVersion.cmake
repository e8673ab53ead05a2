# klv_version: the generated header KlvVersion.h with the project version, the one place that
# qrfconvert --version, klvj --version and the about dialog take it from.
configure_file(${CMAKE_CURRENT_LIST_DIR}/KlvVersion.h.in ${PROJECT_BINARY_DIR}/generated/KlvVersion.h @ONLY)
add_library(klv_version INTERFACE)
target_include_directories(klv_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
