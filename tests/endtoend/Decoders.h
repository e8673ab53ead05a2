// Decoding the QRF file's JPEG images in tests: baseline streams with libjpeg-turbo (an independent
// decoder), the lossless raw image with the library's own reader.
#ifndef KLV_TESTS_DECODERS_H
#define KLV_TESTS_DECODERS_H

#include "support/JpegOracle.h"

#include <cstdint>
#include <span>
#include <vector>

struct DecodedPicture {
    int width = 0;
    int height = 0;
    int components = 0;
    std::vector<uint8_t> rgb;
};

// false when libjpeg-turbo rejects the stream (always where it is not built for the target: callers
// start with KLV_REQUIRE_LIBJPEG()).
bool DecodeBaseline(std::span<const uint8_t> jpeg, DecodedPicture &picture);

struct DecodedLossless {
    int32_t x = 0, y = 0, p = 0, nf = 0;
    std::vector<uint16_t> samples; // Y lines of Nf x X samples
};

// false when the library's reader rejects the stream or it is not lossless.
bool DecodeLossless(std::span<const uint8_t> jpeg, DecodedLossless &image);

// Peak signal-to-noise ratio of two equally long byte images, in dB (1000 for identical ones).
double Psnr(std::span<const uint8_t> a, std::span<const uint8_t> b);

#endif
