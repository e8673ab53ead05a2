// A small, slow, deliberately plain decoder of lossless JPEG (T.81 Annex H, Huffman, SOF3) used as an
// oracle for the writer: every step is written out the way the standard describes it.
#ifndef KLV_TESTS_JPEG_LOSSLESSREFERENCE_H
#define KLV_TESTS_JPEG_LOSSLESSREFERENCE_H

#include <cstdint>
#include <string>
#include <vector>

struct ReferenceLosslessImage {
    int width = 0;
    int height = 0;
    int precision = 0;
    int components = 0;
    int predictor = 0;
    std::vector<uint16_t> samples; // height x width x components, interleaved
};

// Decodes a whole stream; returns an empty string on success or what went wrong.
std::string DecodeLosslessReference(const uint8_t *data, size_t size, ReferenceLosslessImage &image);

#endif
