// Peak memory of one conversion: the input's size plus a fixed amount, for valid and hostile inputs alike.
// Each case runs in a forked child, which builds its input, converts it and measures its own peak resident
// size with getrusage; the parent reads the figures through a pipe. The input's own pages count once (it
// is the caller's buffer); everything the library adds must stay under the bound.
#include "Conversion.h"
#include "HostileFile.h"

#include "KLVDLL.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KLV_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KLV_UNDER_SANITIZER 1
#endif
#endif

// Under a sanitizer the resident size would measure its shadow memory and quarantine, not the library.
#if defined(__linux__) && !defined(KLV_UNDER_SANITIZER)
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#define KLV_CAN_MEASURE_PEAK 1
#endif

namespace {

// What a conversion may add to its input: the mosaic and the images of a model-2 file with room to spare.
constexpr uint64_t kFixedBound = 64ull << 20;
constexpr uint32_t kPadding = 320u << 20;

struct MemoryCase {
    const char *name;
    std::function<Bytes()> make; // runs in the child
    int32_t code;                // the conversion's result
};

// A model-1 file followed by kPadding zero bytes; IFD0's Make, Software, DateTime and Artist become
// UNDEFINED values the size of the padding that lie in it, each at its own offset (the TIFF reader once
// copied such values up to twice the file's length).
Bytes PaddedWithEntriesIntoPadding()
{
    const Bytes &sample = DefaultInput(1).file;
    Bytes f;
    f.reserve(sample.size() + kPadding + 2); // one allocation: a growing vector would count twice
    f = sample;
    const uint32_t padding = Append(f, {});
    f.resize(padding + size_t{kPadding}, 0);
    const uint16_t tags[] = {271, 305, 306, 315};
    for (int i = 0; i < 4; ++i) {
        const size_t entry = EntryPosition(f, Ifd0(f), tags[i]);
        if (entry == 0)
            throw std::runtime_error("sample file lacks a text tag");
        f[entry + 2] = 7; // UNDEFINED
        f[entry + 3] = 0;
        PutLe32(f, entry + 4, kPadding - 4096u * i);
        PutLe32(f, entry + 8, padding + 4096u * i);
    }
    return f;
}

// The same padding behind the calibration tables: counts that claim the padding as their values.
Bytes PaddedWithTablesIntoPadding()
{
    Bytes f = PaddedWithEntriesIntoPadding();
    const uint32_t padding = static_cast<uint32_t>(DefaultInput(1).file.size() + 1) & ~1u;
    SetCount(f, RawIfd(f), 291, kPadding / 2); // GrayResponseCurve of zeros: converts
    SetField(f, RawIfd(f), 291, padding);
    SetCount(f, PrivateIfd(f), 2408, kPadding / 4); // BlockGains: gains of 0, but a large table
    SetField(f, PrivateIfd(f), 2408, padding + 8192);
    return f;
}

struct Measured {
    long peakKiB = 0;     // after the conversion
    long baselineKiB = 0; // with the input built, before the conversion
    uint64_t inputBytes = 0;
    int32_t code = -1;
};

#ifdef KLV_CAN_MEASURE_PEAK
long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Current resident size (not the peak): the base the conversion starts from.
long ResidentKiB()
{
    long pages = 0, resident = 0;
    FILE *statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return 0;
    const int read = std::fscanf(statm, "%ld %ld", &pages, &resident);
    std::fclose(statm);
    return read == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

Measured MeasureInChild(const MemoryCase &c)
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe");
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        Measured m;
        const Bytes input = c.make();
        m.inputBytes = input.size();
        // Heap the parent freed but kept would otherwise be reused unseen by the conversion.
        malloc_trim(0);
        m.baselineKiB = ResidentKiB();
        uint8_t *out = nullptr;
        uint32_t outSize = 0;
        m.code = QRFConvert(input.data(), static_cast<uint32_t>(input.size()), &out, &outSize);
        FreeBuffer(out);
        m.peakKiB = PeakKiB();
        const bool written = write(fds[1], &m, sizeof m) == static_cast<ssize_t>(sizeof m);
        _exit(written ? 0 : 1);
    }
    close(fds[1]);
    Measured m;
    const bool read = ::read(fds[0], &m, sizeof m) == static_cast<ssize_t>(sizeof m);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the measuring child failed");
    return m;
}
#endif

class MemoryBound : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(MemoryBound, PeakStaysUnderInputSizePlusFixedAmount)
{
#if !defined(KLV_CAN_MEASURE_PEAK)
    GTEST_SKIP() << "peak resident size is measured on Linux, without a sanitizer";
#else
    // Made once in the parent, so that the children find the sample ready and fork from one state.
    DefaultInput(1);
    DefaultInput(2);
    const Measured m = MeasureInChild(GetParam());
    EXPECT_EQ(m.code, GetParam().code);
    const uint64_t peak = uint64_t(m.peakKiB) * 1024;
    const uint64_t base = uint64_t(m.baselineKiB) * 1024;
    std::printf("[ measured ] %s: input %llu MiB, resident before the conversion %llu MiB, peak %llu MiB\n",
                GetParam().name, static_cast<unsigned long long>(m.inputBytes >> 20),
                static_cast<unsigned long long>(base >> 20), static_cast<unsigned long long>(peak >> 20));
    // The baseline already holds the input: what the conversion adds must stay under the fixed bound.
    EXPECT_LE(peak, base + kFixedBound)
        << GetParam().name << ": input " << (m.inputBytes >> 20) << " MiB, resident before " << (base >> 20)
        << " MiB, peak " << (peak >> 20) << " MiB";
    EXPECT_GE(base, m.inputBytes) << "the input's pages should be resident before the conversion";
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Table, MemoryBound,
    ::testing::Values(MemoryCase{"Model2Sample", [] { return DefaultInput(2).file; }, KLV_OK},
                      MemoryCase{"PaddedModel1FourEntriesIntoPadding", PaddedWithEntriesIntoPadding, KLV_OK},
                      MemoryCase{"PaddedModel1TablesIntoPadding", PaddedWithTablesIntoPadding,
                                 KLV_NOT_CONVERTED}),
    [](const ::testing::TestParamInfo<MemoryCase> &info) { return std::string(info.param.name); });

} // namespace
