// Shared helpers of the end-to-end tests: generated inputs (cached per model, since a model-2 file takes a
// while to make), QRFConvert around std::vector, the corrected mosaic worked out from the generator's
// tables, and the image data a QRF file's IFDs point to.
#ifndef KLV_TESTS_CONVERSION_H
#define KLV_TESTS_CONVERSION_H

#include "QrfWalk.h"
#include "SampleRaw.h"

#include <cstdint>
#include <span>
#include <vector>

struct GeneratedInput {
    SampleRawOptions options;
    SampleContent content;
    std::vector<uint8_t> file;
};

// The default sample of a model, little-endian, made once per test program.
const GeneratedInput &DefaultInput(int model);

struct ConversionResult {
    int32_t code = -1;
    bool outputNull = false;
    std::vector<uint8_t> qrf;
};
ConversionResult Convert(std::span<const uint8_t> input);

// The three correction passes applied to the generator's raw mosaic, written out plainly.
std::vector<uint16_t> ExpectedCorrectedMosaic(const SampleContent &content);

// The bytes of image 0..3 of a QRF file, through the offsets and counts of its IFDs.
std::span<const uint8_t> ImageBytes(std::span<const uint8_t> qrf, int index);

#endif
