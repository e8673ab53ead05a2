// The plain difference loop and the choice of the lossless writer's kernel; the vector kernels live in
// jpgKernelsLosslessSse2.cpp and jpgKernelsLosslessAvx2.cpp.
#include "jpeg/jpgKernelsLossless.h"

#include <array>
#include <cstring>

namespace {

uint32_t sampleAt(const uint8_t *line, uint32_t i)
{
    uint16_t value;
    std::memcpy(&value, line + 2 * size_t{i}, 2); // host order, any alignment
    return value;
}

#ifdef KLV_JPEG_AVX2_KERNELS
bool processorHasAvx2()
{
    // GCC's and Clang's probe also checks that the system saves the 256-bit registers.
    return __builtin_cpu_supports("avx2") != 0;
}
#endif

struct KernelList {
    std::array<JpgNamedDifferenceKernel, 3> kernels{};
    size_t count = 0;
};

KernelList availableKernels()
{
    KernelList list;
    list.kernels[list.count++] = {"plain", jpgDifferenceIndicesPlain};
#ifdef KLV_JPEG_SSE2_KERNELS
    list.kernels[list.count++] = {"sse2", jpgDifferenceIndicesSse2};
#endif
#ifdef KLV_JPEG_AVX2_KERNELS
    if (processorHasAvx2())
        list.kernels[list.count++] = {"avx2", jpgDifferenceIndicesAvx2};
#endif
    return list;
}

const KernelList &kernelList()
{
    static const KernelList list = availableKernels(); // thread-safe, once per process
    return list;
}

} // namespace

bool jpgDifferenceIndicesPlain(const uint8_t *line, uint32_t first, uint32_t end, uint32_t nf,
                               uint16_t *index)
{
    bool beyond = false;
    for (uint32_t i = first; i < end; ++i) {
        const auto value =
            static_cast<uint16_t>(sampleAt(line, i) - sampleAt(line, i - nf) + kJpgDifferenceBias);
        index[i - first] = value;
        beyond = beyond || value >= kJpgDifferenceEntries;
    }
    return beyond;
}

std::span<const JpgNamedDifferenceKernel> jpgDifferenceKernels()
{
    const KernelList &list = kernelList();
    return {list.kernels.data(), list.count};
}

JpgDifferenceKernel jpgChooseDifferenceKernel()
{
    const KernelList &list = kernelList();
    return list.kernels[list.count - 1].kernel;
}
