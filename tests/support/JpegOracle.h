// Whether libjpeg-turbo, the tests' independent decoder of baseline streams, is built for this target.
// Debian has none for the cross targets (Windows, s390x): there a test that needs it skips, and
// scripts/cross compares the converted files byte for byte with the native build's output instead.
#ifndef KLV_TESTS_JPEGORACLE_H
#define KLV_TESTS_JPEGORACLE_H

#include <gtest/gtest.h>

#ifndef KLV_HAVE_LIBJPEG
#define KLV_HAVE_LIBJPEG 0
#endif

#if KLV_HAVE_LIBJPEG
#define KLV_REQUIRE_LIBJPEG() (void)0
#else
#define KLV_REQUIRE_LIBJPEG()                                                                                  \
    GTEST_SKIP() << "no libjpeg-turbo for this target; scripts/cross compares the bytes with the native build"
#endif

#endif
