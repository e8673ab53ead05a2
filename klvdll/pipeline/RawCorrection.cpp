// Correction passes over the sensor mosaic. Each is one plain sweep; tables are validated up front so the
// inner loops index without checks.
#include "pipeline/RawCorrection.h"

#include "pipeline/CameraModel.h"

#include <algorithm>

bool ApplyResponseCurve(std::span<uint16_t> samples, std::span<const uint16_t> curve)
{
    if (curve.size() <= kMaxRawSample) {
        return false;
    }
    // Fold the range check into one flag so the loop stays branch-free for the common (valid) case.
    uint16_t largest = 0;
    for (uint16_t& s : samples) {
        const uint16_t v = s;
        largest = std::max(largest, v);
        s = curve[std::min<uint16_t>(v, kMaxRawSample)];
    }
    return largest <= kMaxRawSample;
}

bool ApplyLineOffsets(std::span<uint16_t> mosaic, uint32_t width, uint32_t height,
                      std::span<const uint16_t> columnOffsets, std::span<const uint16_t> rowOffsets)
{
    if (columnOffsets.size() != width || rowOffsets.size() != height ||
        mosaic.size() != uint64_t{width} * height) {
        return false;
    }
    uint16_t* line = mosaic.data();
    for (uint32_t y = 0; y < height; ++y, line += width) {
        const uint16_t rowOffset = rowOffsets[y];
        for (uint32_t x = 0; x < width; ++x) {
            // The sum wraps like 16-bit arithmetic before the clamp, as the camera's tables expect.
            const int16_t sum = static_cast<int16_t>(columnOffsets[x] + rowOffset + line[x]);
            line[x] = static_cast<uint16_t>(std::clamp<int>(sum, 0, kMaxOffsetSample));
        }
    }
    return true;
}

namespace {

inline uint16_t ScaleByGain(uint16_t sample, uint8_t gain)
{
    // Gain 128 is unity; the sample is read as signed 16-bit and the shift is arithmetic.
    return static_cast<uint16_t>((gain * static_cast<int16_t>(sample) + 64) >> 7);
}

} // namespace

bool ApplyBlockGains(std::span<uint16_t> mosaic, uint32_t width, uint32_t height, std::span<const uint8_t> gains)
{
    const CameraGeometry& g = *FindCameraGeometry(gains.size() == kModel1BlockGainsSize ? 1 : 2);
    if (g.width != width || g.height != height || mosaic.size() != uint64_t{width} * height || width % 2 != 0) {
        return false;
    }
    const size_t planeSize = gains.size() / 3;
    const size_t blockRowsNeeded = (height + g.gainBlockRows - 1) / g.gainBlockRows;
    if (planeSize < blockRowsNeeded * g.gainsPerRow || (width + 3) / 4 > g.gainsPerRow) {
        return false;
    }
    const uint8_t* planeA = gains.data();
    const uint8_t* planeB = planeA + planeSize;
    const uint8_t* planeC = planeB + planeSize;

    uint16_t* line = mosaic.data();
    for (uint32_t y = 0; y < height; ++y, line += width) {
        const size_t blockBase = size_t{g.gainsPerRow} * (y / g.gainBlockRows);
        // Even rows hold B at even and A at odd columns; odd rows C at even and B at odd columns.
        const uint8_t* evenPlane = (y % 2 == 0 ? planeB : planeC) + blockBase;
        const uint8_t* oddPlane = (y % 2 == 0 ? planeA : planeB) + blockBase;
        for (uint32_t x = 0; x < width; x += 2) {
            line[x] = ScaleByGain(line[x], evenPlane[x / 4]);
            line[x + 1] = ScaleByGain(line[x + 1], oddPlane[x / 4]);
        }
    }
    return true;
}
