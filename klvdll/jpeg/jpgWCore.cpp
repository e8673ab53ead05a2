// The writer calls that open and close every encoding, and the processor-feature probe.
#include "jpeg/jpgKernels.h"
#include "jpeg/jpgShare.h"
#include "jpeg/jpgTables.h"
#include "jpeg/jpgWVLC.h"

#include <atomic>

#if defined(KLV_JPEG_X86) && defined(_MSC_VER)
#include <intrin.h>
#elif defined(KLV_JPEG_X86)
#include <cpuid.h>
#endif

namespace {

// Process-wide: the feature word and the mark that the probe ran. Racing probes store the same values.
std::atomic<uint32_t> gCpuFeatures{0};
std::atomic<bool> gCpuProbed{false};

#ifdef KLV_JPEG_X86
// CPUID leaf into eax, ebx, ecx, edx; false where the processor has no CPUID instruction or not that leaf.
bool cpuidLeaf(unsigned leaf, unsigned &eax, unsigned &ebx, unsigned &ecx, unsigned &edx)
{
#if defined(_MSC_VER)
    // Every processor that MSVC's code runs on has CPUID; leaf 0 gives the highest leaf.
    int regs[4];
    __cpuid(regs, 0);
    if (static_cast<unsigned>(regs[0]) < leaf)
        return false;
    __cpuid(regs, static_cast<int>(leaf));
    eax = static_cast<unsigned>(regs[0]);
    ebx = static_cast<unsigned>(regs[1]);
    ecx = static_cast<unsigned>(regs[2]);
    edx = static_cast<unsigned>(regs[3]);
    return true;
#else
    // __get_cpuid checks that CPUID exists (on i386) and that the leaf is supported.
    return __get_cpuid(leaf, &eax, &ebx, &ecx, &edx) != 0;
#endif
}
#endif

uint32_t probeCpuFeatures(bool &probed)
{
    probed = false;
#ifdef KLV_JPEG_X86
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!cpuidLeaf(0, eax, ebx, ecx, edx))
        return 0;
    probed = true;
    if (eax < 1 || !cpuidLeaf(1, eax, ebx, ecx, edx))
        return 0;
    // The operating systems this runs on save the MMX/SSE state (x86-64 guarantees SSE2 outright), so the
    // CPUID bits are taken as they are; no trial instruction is executed.
    uint32_t features = 0;
    if (edx & (1u << 23))
        features |= JPG_CPU_MMX;
    if (edx & (1u << 25))
        features |= JPG_CPU_SSE;
    if (edx & (1u << 26))
        features |= JPG_CPU_SSE2;
    return features;
#else
    probed = true;
    return 0;
#endif
}

// Defaults of a writer (quality, sampling, predictor, tables) and the SOI that opens the stream.
JpgStatus initialiseWriter(JpgContext *context)
{
    context->kernels = jpgInstallWriterKernels(jpgGetCpuFeatures());
    jpgStreamOpenSink(&context->stream);
    jpgStreamPutByte(&context->stream, 0xFF);
    jpgStreamPutByte(&context->stream, 0xD8);
    context->quality = 90;
    context->restartInterval = 0;
    context->samplingFactors = 0x221111;
    context->ss = 1;
    context->linesWritten = 0;
    context->components = 0;
    context->restartCounter = 0;
    context->flags = kJpgFlagInitial;
    context->frameMarker = kJpgSOF0;
    context->precision = 8;
    for (uint32_t i = 0; i < 3; ++i)
        context->comp[i].ci = i + 1;
    context->quantTables = 2;
    context->quantPrecision = 0;
    for (int k = 0; k < 64; ++k) {
        context->quant[0][k] = kJpgLuminanceQuant[static_cast<size_t>(k)];
        context->quant[1][k] = kJpgChrominanceQuant[static_cast<size_t>(k)];
    }
    return context->stream.error != 0 ? JPG_ERR_WRITE : JPG_OK;
}

} // namespace

uint32_t jpgGetCpuFeatures()
{
    if (gCpuProbed.load(std::memory_order_acquire))
        return gCpuFeatures.load(std::memory_order_relaxed);
    bool probed = false;
    const uint32_t features = probeCpuFeatures(probed);
    if (!probed)
        return gCpuFeatures.load(std::memory_order_relaxed);
    gCpuFeatures.store(features, std::memory_order_relaxed);
    gCpuProbed.store(true, std::memory_order_release);
    return features;
}

JpgStatus jpgWritePrologToMemory(uint32_t options, JpgHandle *outHandle)
{
    if (outHandle == nullptr)
        return JPG_ERR_INVALID_POINTER;
    *outHandle = nullptr;
    JpgContext *context = jpgCreateContext();
    if (context == nullptr)
        return JPG_ERR_NO_MEMORY;
    context->stream.mode = kJpgStreamMemory;
    const JpgStatus status = initialiseWriter(context);
    if (status != JPG_OK) {
        jpgDestroyContext(context);
        return status;
    }
    context->flags |= (options & kJpgFlagOptionBit1) | kJpgFlagPrologDone;
    *outHandle = context;
    return JPG_OK;
}

JpgStatus jpgWriteSetNumberOfChannels(JpgHandle handle, int32_t channels)
{
    JpgContext *context = jpgValidateContext(handle);
    if (context == nullptr)
        return JPG_ERR_INVALID_POINTER;
    if (channels < 1 || channels > 4)
        return JPG_ERR_INVALID_PARAMETER;
    context->components = static_cast<uint32_t>(channels);
    return JPG_OK;
}

namespace {

// DNL when the frame header left the line count open, then EOI after the coded data, then the flush.
JpgStatus finishStream(JpgContext *context)
{
    JpgStream *stream = &context->stream;
    if (stream->error != 0)
        return JPG_ERR_WRITE;
    if (context->lines == 0) {
        uint8_t count[2];
        jpgPutBigEndian(count, context->linesWritten, 2);
        const JpgStatus status = jpgWriteSegment(context, kJpgDNL, count, 2);
        if (status != JPG_OK)
            return status;
    }
    const JpgStatus status = jpgPutMarker(context, kJpgEOI);
    if (status != JPG_OK)
        return status;
    return jpgStreamFlush(stream);
}

} // namespace

JpgStatus jpgWriteEpilogToMemory(JpgHandle handle, uint8_t **outBuffer, uint32_t *outSize)
{
    JpgContext *context = jpgValidateContext(handle);
    if (context == nullptr || outBuffer == nullptr || outSize == nullptr)
        return JPG_ERR_INVALID_POINTER;
    const JpgStatus finished = finishStream(context);
    *outBuffer = context->stream.buffer;
    *outSize = static_cast<uint32_t>(context->stream.size);
    context->stream.buffer = nullptr;
    const JpgStatus destroyed = jpgDestroyContext(context);
    return finished != JPG_OK ? finished : destroyed;
}

JpgStatus jpgWriteFreeBitstream(uint8_t *buffer)
{
    if (buffer == nullptr)
        return JPG_ERR_INVALID_POINTER;
    return jpgFree(buffer);
}
