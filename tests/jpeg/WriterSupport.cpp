/*
 * Builds whole JPEG encodings in memory for the writer tests and the 8-bit pictures they encode.
 * MakeRect wraps a caller's vector as a JpgRect without copying it, and the anonymous encode feeds
 * that rect to a write call in chunks of lines, moving the data pointer on by whole lines after
 * each call. FinishEncoding then writes the epilog, copies the stream out and frees the buffer the
 * library gave. EncodeLossless and EncodeBaseline open a memory prolog and set fields on the
 * handle before the first write.
 */
#include "WriterSupport.h"

#include "jpeg/jpgShare.h"

#include <cmath>
#include <gtest/gtest.h>

JpgRect MakeRect(std::vector<uint8_t> &pixels, int width, int height, int channels, int bits)
{
    // Samples up to 8 bits take one byte and wider ones two, so 12 bits, width 10 and 3 channels
    // give 60 bytes a line.
    const int bytesPerSample = bits <= 8 ? 1 : 2;
    JpgRect rect{};
    rect.width = width;
    rect.height = height;
    rect.channels = channels;
    rect.bitsPerSample = bits;
    // Counts the bits stored, not the significant ones: 12-bit samples in 3 channels give 48.
    rect.bitsPerPixel = channels * 8 * bytesPerSample;
    rect.bytesPerLine = width * channels * bytesPerSample;
    rect.data = pixels.data();
    rect.dataSize = static_cast<int32_t>(pixels.size());
    return rect;
}

std::vector<uint8_t> FinishEncoding(JpgHandle handle)
{
    uint8_t *buffer = nullptr;
    uint32_t size = 0;
    const JpgStatus status = jpgWriteEpilogToMemory(handle, &buffer, &size);
    std::vector<uint8_t> stream;
    // The stream is copied only when the epilog succeeded and returned a buffer, so a failure
    // yields an empty vector.
    if (status == JPG_OK && buffer != nullptr)
        stream.assign(buffer, buffer + size);
    // The library's buffer is freed whenever one came back, even on a failed status, after its
    // bytes were copied.
    if (buffer != nullptr) {
        EXPECT_EQ(JPG_OK, jpgWriteFreeBitstream(buffer));
    }
    EXPECT_EQ(JPG_OK, status);
    return stream;
}

namespace {

template <typename WriteCall>
std::vector<uint8_t> encode(JpgHandle handle, JpgRect rect, int height, const std::vector<int> &split,
                            WriteCall write)
{
    // An empty split means one call for all lines; the counts given are not checked against
    // height.
    std::vector<int> calls = split.empty() ? std::vector<int>{height} : split;
    for (int lines : calls) {
        EXPECT_EQ(JPG_OK, write(handle, &rect, lines));
        // For split {3, 5} and 60 bytes a line, the second call starts 180 bytes in with dataSize
        // 180 smaller.
        rect.data += static_cast<size_t>(lines) * static_cast<size_t>(rect.bytesPerLine);
        rect.dataSize -= lines * rect.bytesPerLine;
    }
    return FinishEncoding(handle);
}

} // namespace

std::vector<uint8_t> EncodeLossless(std::vector<uint8_t> &samples, int width, int height, int channels,
                                    int bits, int predictor, const std::vector<int> &split)
{
    JpgHandle handle = nullptr;
    EXPECT_EQ(JPG_OK, jpgWritePrologToMemory(0, &handle));
    // The predictor is stored on the handle before any lines are written.
    handle->ss = static_cast<uint32_t>(predictor);
    return encode(handle, MakeRect(samples, width, height, channels, bits), height, split,
                  jpgWriteSpatialFromRect);
}

std::vector<uint8_t> EncodeBaseline(std::vector<uint8_t> &pixels, int width, int height, int channels,
                                    const JpgWriterKernels *kernels, const std::vector<int> &split)
{
    JpgHandle handle = nullptr;
    EXPECT_EQ(JPG_OK, jpgWritePrologToMemory(0, &handle));
    // Channels are set before the first write; the kernels are replaced only when given, otherwise
    // the handle keeps what the prolog set.
    EXPECT_EQ(JPG_OK, jpgWriteSetNumberOfChannels(handle, channels));
    if (kernels != nullptr)
        handle->kernels = kernels;
    return encode(handle, MakeRect(pixels, width, height, channels, 8), height, split, jpgWriteFromRect);
}

std::vector<uint8_t> MakePicture(int width, int height, int channels)
{
    // Luminance carries the detail (gradients, texture, a little noise); colour varies slowly, as in
    // photographs, where 4:2:0 sampling loses little.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) *
                                static_cast<size_t>(channels));
    size_t i = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Luma centres on 120, with a slow swing of 60, a finer ripple of 20 and 0 to 4 added
            // by the modulo.
            const double luma = 120 + 60 * std::sin(x * 0.07) * std::cos(y * 0.05) +
                                20 * std::sin((x + 2 * y) * 0.3) + ((x * 7 + y * 13) % 5);
            for (int c = 0; c < channels; ++c) {
                // Grey gets no tint; each colour channel gets up to 25 either way, its phase
                // shifted by the channel index.
                const double tint =
                    channels == 1 ? 0 : 25 * std::sin(x * 0.02 + 2 * c) * std::cos(y * 0.03 - c);
                const double v = luma + tint;
                // Clamped to 0..255 before the cast, which drops the fraction.
                pixels[i++] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        }
    return pixels;
}
