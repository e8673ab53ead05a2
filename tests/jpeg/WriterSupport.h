// Helpers of the writer tests: whole encodings through the public calls, with optional forcing of
// the predictor or of the transform kernels through the context.
#ifndef KLV_TESTS_JPEG_WRITERSUPPORT_H
#define KLV_TESTS_JPEG_WRITERSUPPORT_H

#include "jpeg/jpg.h"
#include "jpeg/jpgKernels.h"

#include <cstdint>
#include <vector>

// A rect over a caller's buffer of whole lines.
JpgRect MakeRect(std::vector<uint8_t> &pixels, int width, int height, int channels, int bits);

// Ends the encoding and returns the stream (empty when the epilog fails).
std::vector<uint8_t> FinishEncoding(JpgHandle handle);

// Lossless stream of samples (two bytes per sample when bits > 8), split into calls of the given line
// counts (one call for all lines when empty).
std::vector<uint8_t> EncodeLossless(std::vector<uint8_t> &samples, int width, int height, int channels,
                                    int bits, int predictor = 1, const std::vector<int> &split = {});

// Baseline stream of 8-bit pixels (grey, or blue-green-red), optionally with forced kernels.
std::vector<uint8_t> EncodeBaseline(std::vector<uint8_t> &pixels, int width, int height, int channels,
                                    const JpgWriterKernels *kernels = nullptr,
                                    const std::vector<int> &split = {});

// Samples of a test picture: smooth gradients with some texture, as a natural picture has.
std::vector<uint8_t> MakePicture(int width, int height, int channels);

#endif
