# libjpeg-turbo as the tests' independent decoder of baseline streams. Debian has no libjpeg for the cross
# targets: there the tests that need it skip with that reason, and scripts/cross compares the converted
# files byte for byte with the native build's output instead.
# klv_use_jpeg_oracle(target): links libjpeg and defines KLV_HAVE_LIBJPEG=1 when it is found.
if(CMAKE_CROSSCOMPILING)
    find_package(JPEG QUIET)
else()
    find_package(JPEG REQUIRED)
endif()
function(klv_use_jpeg_oracle target)
    if(JPEG_FOUND)
        target_link_libraries(${target} PRIVATE JPEG::JPEG)
        target_compile_definitions(${target} PRIVATE KLV_HAVE_LIBJPEG=1)
    else()
        target_compile_definitions(${target} PRIVATE KLV_HAVE_LIBJPEG=0)
    endif()
endfunction()
