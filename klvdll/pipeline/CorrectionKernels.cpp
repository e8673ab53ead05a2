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
    uint16_t largest = 0;
    for (uint32_t x = 0; x < width; ++x) {
        const uint16_t raw = row[x];
        largest = std::max(largest, raw);
        const auto curved = static_cast<uint16_t>(t.curve[std::min(raw, kMaxRawSample)]);
        // The sum wraps like 16-bit arithmetic before the clamp, as the camera's tables expect.
        const auto sum = static_cast<int16_t>(t.columns[x] + t.rowOffset + curved);
        const int clamped = std::clamp<int>(sum, 0, kMaxOffsetSample);
        // Gain 128 is unity; the clamped value is not negative, so the shift needs no sign care.
        row[x] = static_cast<uint16_t>((t.gains[x] * clamped + 64) >> 7);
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
