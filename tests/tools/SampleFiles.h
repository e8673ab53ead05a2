// Sample raw files for the end-to-end tests, made by the make_sample_raw program, and whether the
// library converts them yet.
#ifndef KLV_TESTS_SAMPLEFILES_H
#define KLV_TESTS_SAMPLEFILES_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Writes a sample raw file of model 1 (ZYL T7100C) or 2 (ZYL T7700C); false with a reason.
bool MakeSampleRaw(int model, uint32_t seed, const std::filesystem::path& file, std::string& error);

// A sample whose Model text is changed to that of a camera the library does not know.
bool MakeOtherCameraFile(const std::filesystem::path& file, std::string& error);

// Empty when samples of both models can be made and QRFConvert converts them; otherwise why not.
const std::string& WhyNoGoodSamples();

// Skips the calling test, with the reason, when no convertible samples can be had.
#define SKIP_WITHOUT_GOOD_SAMPLES()                                                                         \
    do {                                                                                                    \
        if (!WhyNoGoodSamples().empty())                                                                    \
            GTEST_SKIP() << WhyNoGoodSamples();                                                             \
    } while (0)

#endif
