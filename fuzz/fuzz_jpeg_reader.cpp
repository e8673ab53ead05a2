// The JPEG reader on arbitrary bytes: open (each EOI search mode), every query, then the frame's lines
// into a rectangle sized from the frame, in two calls so that continuation is exercised too.
#include "jpeg/jpg.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Frames larger than this are opened and queried but not decoded, to keep each run short.
constexpr int64_t kMaxSamples = 4 * 1024 * 1024;

void DecodeLines(JpgHandle handle)
{
    int32_t channels = 0, bits = 0, width = 0, height = 0;
    uint32_t process = 0;
    jpgReadGetProcess(handle, &process);
    if (jpgReadGetNumberOfChannels(handle, &channels) != JPG_OK ||
        jpgReadGetBitsPerSample(handle, &bits) != JPG_OK ||
        jpgReadGetImageSize(handle, &width, &height) != JPG_OK)
        return;
    if (channels < 1 || channels > 4 || bits < 1 || bits > 16 || width < 1 || height < 1 ||
        int64_t(width) * height * channels > kMaxSamples)
        return;
    const int32_t sampleBytes = bits > 8 ? 2 : 1;
    JpgRect rect{};
    rect.width = width;
    rect.height = height;
    rect.channels = channels;
    rect.bitsPerSample = bits;
    rect.bitsPerPixel = channels * sampleBytes * 8;
    rect.bytesPerLine = width * channels * sampleBytes;
    std::vector<uint8_t> samples(size_t(rect.bytesPerLine) * size_t(height));
    rect.data = samples.data();
    rect.dataSize = static_cast<int32_t>(samples.size());
    const int32_t first = height / 2;
    if (first > 0 && jpgReadSpatialToRect(handle, &rect, first) != JPG_OK)
        return;
    rect.data = samples.data() + size_t(first) * size_t(rect.bytesPerLine);
    rect.dataSize = static_cast<int32_t>(samples.size() - size_t(first) * size_t(rect.bytesPerLine));
    jpgReadSpatialToRect(handle, &rect, height - first);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > INT32_MAX)
        return 0;
    // The first byte picks the EOI search mode; the rest is the stream.
    static constexpr uint32_t kFlags[] = {0, 2, 4};
    const uint32_t flags = kFlags[data[0] % 3];
    JpgHandle handle = nullptr;
    if (jpgReadPrologFromMemory(data + 1, static_cast<int32_t>(size - 1), flags, &handle) != JPG_OK)
        return 0;
    DecodeLines(handle);
    jpgReadEpilog(handle);
    return 0;
}
