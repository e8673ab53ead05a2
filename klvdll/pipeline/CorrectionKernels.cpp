// The plain correction loop and the choice of the row kernel; the vector kernels live in
// CorrectionKernelsSse2.cpp and CorrectionKernelsAvx2.cpp.
#include "pipeline/CorrectionKernels.h"

#include "pipeline/RawCorrection.h"

#include <algorithm>
#include <array>

namespace {

struct KernelList {
    std::array<NamedCorrectionKernel, 3> kernels{};
    size_t count = 0;
};

KernelList AvailableKernels()
{
    KernelList list;
    list.kernels[list.count++] = {"plain", CorrectRowPlain};
#ifdef KLV_CORRECTION_SSE2
    list.kernels[list.count++] = {"sse2", CorrectRowSse2};
#endif
#ifdef KLV_CORRECTION_AVX2
    // GCC's and Clang's probe also checks that the system saves the 256-bit registers.
    if (__builtin_cpu_supports("avx2") != 0)
        list.kernels[list.count++] = {"avx2", CorrectRowAvx2};
#endif
    return list;
}

const KernelList &KernelsOfThisProcessor()
{
    static const KernelList list = AvailableKernels(); // thread-safe, once per process
    return list;
}

} // namespace

bool CorrectRowPlain(uint16_t *row, uint32_t width, const CorrectionRowTables &t)
{
    const uint16_t *curve = t.curve;
    const uint16_t rowOffset = t.rowOffset; // a local: a store into the row could otherwise alias it
    uint16_t largest = 0;
    uint16_t curved[kCorrectionChunk];
    for (uint32_t x = 0; x < width;) {
        const size_t chunk = std::min(kCorrectionChunk, width - x);
        // Pointers to the chunk, so that the compiler sees plain consecutive indices in the loops below.
        uint16_t *samples = row + x;
        const uint16_t *columns = t.columns + x;
        const uint16_t *gains = t.gains + x;
        for (size_t i = 0; i < chunk; ++i) {
            const uint16_t raw = samples[i];
            largest = std::max(largest, raw);
            curved[i] = curve[std::min(raw, kMaxRawSample)];
        }
        // A loop without table loads, which the compiler turns into vector code where it can.
        for (size_t i = 0; i < chunk; ++i) {
            // The sum wraps like 16-bit arithmetic before the clamp, as the camera's tables expect.
            const auto sum = static_cast<int16_t>(columns[i] + rowOffset + curved[i]);
            const int clamped = std::clamp<int>(sum, 0, kMaxOffsetSample);
            // Gain 128 is unity; the clamped value is not negative, so the shift needs no sign care.
            samples[i] = static_cast<uint16_t>((gains[i] * clamped + 64) >> 7);
        }
        x += static_cast<uint32_t>(chunk);
    }
    return largest <= kMaxRawSample;
}

std::span<const NamedCorrectionKernel> CorrectionKernels()
{
    const KernelList &list = KernelsOfThisProcessor();
    return {list.kernels.data(), list.count};
}

CorrectionRowKernel ChooseCorrectionKernel()
{
    const KernelList &list = KernelsOfThisProcessor();
    return list.kernels[list.count - 1].kernel;
}
