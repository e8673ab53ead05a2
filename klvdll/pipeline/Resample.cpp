// Bilinear enlargement of the input's small picture for the thumbnail. The position counters keep the
// precisions the thumbnail was always made with (single-precision rows, double-precision columns), so
// the resampled bytes do not drift from earlier conversions.
#include "pipeline/Resample.h"

#include <algorithm>
#include <cstring>

void ResampleBilinearRgb8(std::span<uint8_t> destination, uint32_t dstWidth, uint32_t dstHeight,
                          std::span<const uint8_t> source, uint32_t srcWidth, uint32_t srcHeight)
{
    // The product is taken in 64 bits so that width times height cannot overflow; a source with
    // zero width or zero height gives 0 here and is refused on the next line.
    const uint64_t srcPixels = uint64_t{srcWidth} * srcHeight;
    // A zero dstHeight passes this check, but the row loop below then writes nothing.
    if (dstWidth == 0 || srcPixels == 0 || destination.size() < uint64_t{dstWidth} * dstHeight * 3 ||
        source.size() < srcPixels * 3) {
        return;
    }
    const float scale = static_cast<float>(srcWidth) / static_cast<float>(dstWidth);
    const uint64_t lastPixel = srcPixels - 1;
    // Indices are clamped to the last source pixel. At a row's end, index + 1 is the next row's
    // first pixel, because neighbours are counted along the row-major sequence.
    const auto pixel = [&](uint64_t index) { return source.data() + 3 * std::min(index, lastPixel); };

    uint8_t *out = destination.data();
    float y = 0.0f;
    for (uint32_t row = 0; row < dstHeight; ++row) {
        const auto iy = static_cast<uint64_t>(y);
        const float fy = static_cast<float>(y - static_cast<float>(iy));
        double x = 0.0;
        for (uint32_t column = 0; column < dstWidth; ++column) {
            const auto ix = static_cast<uint64_t>(x);
            const double fx = x - static_cast<double>(ix);
            const uint64_t index = iy * srcWidth + ix;
            const uint8_t *p00 = pixel(index);
            const uint8_t *p01 = pixel(index + 1);
            const uint8_t *p10 = pixel(index + srcWidth);
            const uint8_t *p11 = pixel(index + srcWidth + 1);
            for (int c = 0; c < 3; ++c) {
                // This expands p00 + (p01-p00)fx + (p10-p00)fy + (p11-p01-p10+p00)fx·fy, with fy
                // applied separately. For the thumbnail, the scale is 156/160 = 0.975, so column 1
                // has ix 0 and fx 0.975.
                double a = (p11[c] - p01[c] - p10[c] + p00[c]) * fx + (p10[c] - p00[c]);
                a = a * fy;
                const double v = a + (p01[c] - p00[c]) * fx + p00[c];
                *out++ = static_cast<uint8_t>(std::clamp(static_cast<int>(v), 0, 255));
            }
            x += scale;
        }
        // y is rounded back to float at every step. On the thumbnail's last row, y is about 105 ×
        // 0.975 = 102.375, so iy is 102 and its lower neighbours lie in row 103 of the 104.
        y = static_cast<float>(y + scale);
    }
}

bool BuildThumbnailCanvas(std::span<const uint8_t> picture, std::span<uint8_t> canvas)
{
    if (picture.size() < kPictureBytes || canvas.size() < kThumbnailBytes) {
        return false;
    }
    // With the header's constants, the band is 160 × 7 × 3 = 3360 bytes and the picture is 160 ×
    // 106 × 3 = 50880 bytes.
    const size_t bandBytes = size_t{kThumbnailWidth} * kThumbnailTopRows * 3;
    const size_t pictureBytes = size_t{kThumbnailWidth} * kThumbnailPictureHeight * 3;
    std::memset(canvas.data(), 0, bandBytes);
    ResampleBilinearRgb8(canvas.subspan(bandBytes, pictureBytes), kThumbnailWidth, kThumbnailPictureHeight,
                         picture, kPictureWidth, kPictureHeight);
    // The rest is 57600 − 3360 − 50880 = 3360 bytes, which is the seven black rows at the bottom.
    std::memset(canvas.data() + bandBytes + pictureBytes, 0, kThumbnailBytes - bandBytes - pictureBytes);
    return true;
}
