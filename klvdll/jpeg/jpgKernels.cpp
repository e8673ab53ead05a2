// The kernel tables and their installation; the kernels themselves live in jpgKernelsMatrix.cpp,
// jpgKernelsMatrixSse2.cpp and jpgKernelsGeneric.cpp.
#include "jpeg/jpgKernels.h"

#include "jpeg/jpg.h"

#include <atomic>

namespace {
// Process-wide table of the installed kernels. Every prolog stores the choice for the same feature
// word, so concurrent writers only ever store identical values.
std::atomic<const JpgWriterKernels *> gWriterKernels{nullptr};
} // namespace

const JpgWriterKernels *jpgChooseWriterKernels(uint32_t features, bool x86Processor)
{
#ifdef KLV_JPEG_SSE2_WRITER_KERNELS
    if (x86Processor && (features & JPG_CPU_SSE2) != 0)
        return &kJpgMatrixSse2Kernels;
#endif
    // The generic transform is for x86 processors with none of these sets: one that reports SSE2 takes the
    // matrix form even where this build has no SSE2 kernels (a build for older processors).
    if (!x86Processor || (features & (JPG_CPU_SSE | JPG_CPU_MMX | JPG_CPU_SSE2)) != 0)
        return &kJpgMatrixKernels;
    return &kJpgGenericKernels;
}

const JpgWriterKernels *jpgInstallWriterKernels(uint32_t features)
{
    const JpgWriterKernels *kernels = jpgChooseWriterKernels(features, kJpgX86Processor);
    gWriterKernels.store(kernels, std::memory_order_release);
    return kernels;
}
