// The library writes nothing to standard output or standard error (a program such as qrfconvert owns
// them, and its --json report goes to standard output): a failing codec writer call is named in the result
// instead, and failing conversions of every kind stay silent.
#include "Conversion.h"
#include "HostileFile.h"

#include "KLVDLL.h"
#include "pipeline/JpegWrappers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

namespace {

struct Captured {
    std::string out;
    std::string err;
};

template <class F> Captured Capture(F &&f)
{
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    f();
    std::fflush(stdout);
    std::fflush(stderr);
    Captured c;
    c.out = ::testing::internal::GetCapturedStdout();
    c.err = ::testing::internal::GetCapturedStderr();
    return c;
}

TEST(QuietLibrary, FailingWriterCallIsNamedInTheResultNotPrinted)
{
    const std::vector<uint16_t> samples(16, 100);
    JpegBitstream stream;
    bool encoded = true;
    // Five components: more than a lossless frame may have, refused by the writer's frame call.
    const Captured c = Capture([&] { encoded = EncodeLosslessJpeg(samples.data(), 2, 1, 12, 5, stream); });
    EXPECT_FALSE(encoded);
    EXPECT_EQ(stream.data, nullptr);
    ASSERT_NE(stream.failedCall, nullptr);
    EXPECT_STREQ(stream.failedCall, "jpgWriteSpatialFromRect");
    EXPECT_EQ(stream.failure, JPG_ERR_INVALID_PARAMETER);
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(c.err, "");
}

TEST(QuietLibrary, FailingConversionsPrintNothing)
{
    const Bytes &sample = DefaultInput(1).file;
    Bytes truncated(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(sample.size() / 2));
    Bytes noCurve = sample;
    SetCount(noCurve, RawIfd(noCurve), 291, 10);
    Bytes strayStrip = sample;
    SetField(strayStrip, RawIfd(strayStrip), 273, 16); // the raw strip's offset on the file's IFD area
    const Bytes empty;
    for (const Bytes *input :
         std::initializer_list<const Bytes *>{&empty, &truncated, &noCurve, &strayStrip}) {
        ConversionResult result;
        const Captured c = Capture([&] { result = Convert(*input); });
        EXPECT_NE(result.code, KLV_OK);
        EXPECT_EQ(c.out, "");
        EXPECT_EQ(c.err, "");
    }
}

} // namespace
