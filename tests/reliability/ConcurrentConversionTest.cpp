// Several conversions at once on several threads, as qrfconvert -j runs them: each output must equal the
// output of the same file converted alone. scripts/test runs this under ThreadSanitizer as well.
#include "Conversion.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

std::vector<uint8_t> MakeInput(uint32_t seed, bool bigEndian)
{
    SampleRawOptions options;
    options.model = 1;
    options.seed = seed;
    options.bigEndian = bigEndian;
    options.shot.whiteBalance = seed % 2 ? "Daylight" : "Tungsten";
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(MakeSampleRaw(options, file, error)) << error;
    return file;
}

TEST(ConcurrentConversions, GiveTheBytesOfSingleThreadedRuns)
{
    const std::vector<std::vector<uint8_t>> inputs{MakeInput(3, false), MakeInput(4, true),
                                                   MakeInput(5, false), MakeInput(6, true)};
    std::vector<std::vector<uint8_t>> alone;
    for (const auto &input : inputs) {
        ConversionResult r = Convert(input);
        ASSERT_EQ(r.code, 0);
        alone.push_back(std::move(r.qrf));
    }

    std::vector<ConversionResult> together(inputs.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < inputs.size(); ++i)
        threads.emplace_back([&, i] { together[i] = Convert(inputs[i]); });
    for (auto &t : threads)
        t.join();

    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(together[i].code, 0);
        EXPECT_TRUE(together[i].qrf == alone[i]);
    }
}

} // namespace
