// klv_bench: Google Benchmark timings of the conversion's expensive steps on model-2-sized data made from
// the sample-raw generator's files: lossless decode and encode in both stream layouts, raw decoding with
// its three correction passes, each pass alone, the binning, the two baseline encodes and the baseline
// writer's kernels, and whole conversions of each model. Run with --benchmark_repetitions=N for medians.
#include "KlvCodec.h"
#include "RawStrip.h"
#include "SampleInputs.h"

#include "../tools/common/ReuseHeapPages.h"
#include "KLVDLL.h"
#include "jpeg/jpgKernels.h"
#include "jpeg/jpgTables.h"
#include "jpeg/jpgWVLC.h"
#include "pipeline/Binning.h"
#include "pipeline/CameraModel.h"
#include "pipeline/JpegWrappers.h"
#include "pipeline/RawCorrection.h"
#include "pipeline/RawDecoder.h"
#include "pipeline/RawFileView.h"
#include "pipeline/Resample.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace klvbench;

namespace {

// Everything the benchmarks read, made once.
struct Inputs {
    std::vector<uint8_t> file1, file2;       // sample raw files of model 1 and 2
    std::vector<uint8_t> noisy1, noisy2;     // the same with a noisy sensor (about 11 bits a sample)
    std::vector<uint16_t> rawSamples;        // model 2's raw strip decoded: samples 0..1024
    std::vector<uint16_t> corrected;         // model 2's corrected mosaic (DecodeRawData)
    std::vector<uint16_t> corrected1;        // model 1's corrected mosaic
    std::vector<uint8_t> stream2c, stream1c; // rawSamples coded by our writer: 2 x 1524 and 1 x 3048
    // Two layouts of the same rawSamples, both at precision 12. They have equal SampleCount, so
    // one decode buffer fits either stream.
    LosslessFrame frame2c, frame1c;
};

// Ends the whole process, because every benchmark depends on inputs that could not be built.
[[noreturn]] void Fail(const char *what)
{
    std::fprintf(stderr, "klv_bench: %s\n", what);
    std::exit(1);
}

// Decodes a whole sample file into a mosaic of camera width x height, zero-filled first. It
// returns false for a model without geometry or for a file whose IFD0 offset cannot be read. The
// geometry that DecodeRawData fills in is discarded.
bool Corrected(const std::vector<uint8_t> &file, int model, std::vector<uint16_t> &mosaic)
{
    const CameraGeometry *camera = FindCameraGeometry(model);
    // Only the first byte is checked to choose the byte order.
    const bool bigEndian = file.size() >= 2 && file[0] == 'M';
    const RawFileView view(file, bigEndian);
    const auto ifd0 = view.U32(4);
    if (camera == nullptr || !ifd0)
        return false;
    mosaic.assign(static_cast<std::size_t>(camera->width) * camera->height, 0);
    RawGeometry geometry;
    // FindRawStrip gives an empty span for a file it cannot walk, and that span is passed on
    // unchanged.
    return DecodeRawData(view, FindRawStrip(file), mosaic, *ifd0, *camera, geometry);
}

const Inputs &GetInputs()
{
    // A function-local static, so the inputs are built once, on the first benchmark that asks for
    // them, and the time spent building them falls outside every measured span. Any failure ends
    // the process.
    static const Inputs inputs = [] {
        klvtools::ReuseHeapPages(); // as qrfconvert does, before the first measurement
        Inputs in;
        // A generator failure gives an empty file. For model 2 this turns into an empty strip
        // below and so into Fail.
        in.file1 = MakeSampleFile(1);
        in.file2 = MakeSampleFile(2);
        in.noisy1 = MakeSampleFile(1, 0, Noise::Noisy);
        in.noisy2 = MakeSampleFile(2, 0, Noise::Noisy);
        const std::span<const uint8_t> strip = FindRawStrip(in.file2);
        LosslessFrame frame;
        Elapsed elapsed;
        if (strip.empty() || !KlvReadFrame(strip, frame))
            Fail("the model-2 sample has no readable raw strip");
        in.rawSamples.resize(frame.SampleCount());
        if (!KlvDecode(strip, in.rawSamples, elapsed))
            Fail("the model-2 raw strip does not decode");
        // The photosites of one mosaic row. For the 2 x 1524 layout this is 3048, which frame2c
        // splits back into 1524 samples of 2 components and frame1c keeps as 3048 samples of 1
        // component.
        const int32_t width = frame.samplesPerLine * frame.components;
        // The precision is fixed at 12, whatever the strip declared. KlvEncode requires more than
        // 8.
        in.frame2c = {width / 2, frame.lines, 12, 2};
        in.frame1c = {width, frame.lines, 12, 1};
        // The encode times are thrown away; only the streams are kept.
        if (!KlvEncode(in.rawSamples, in.frame2c, in.stream2c, elapsed) ||
            !KlvEncode(in.rawSamples, in.frame1c, in.stream1c, elapsed))
            Fail("our writer cannot code the model-2 samples");
        if (!Corrected(in.file2, 2, in.corrected) || !Corrected(in.file1, 1, in.corrected1))
            Fail("DecodeRawData fails on a sample file");
        return in;
    }();
    return inputs;
}

// Reports the samples handled per run, so the output shows throughput as iterations times samples.
void SetSamplesProcessed(benchmark::State &state, std::size_t samples)
{
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * samples));
}

// The output buffer is allocated once, outside the loop. Each iteration times a full KlvDecode,
// from opening the reader to closing it.
void LosslessDecode(benchmark::State &state, bool twoComponents)
{
    const Inputs &in = GetInputs();
    const std::vector<uint8_t> &stream = twoComponents ? in.stream2c : in.stream1c;
    std::vector<uint16_t> out(in.rawSamples.size());
    for (auto _ : state) {
        Elapsed elapsed;
        if (!KlvDecode(stream, out, elapsed))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(out.data());
    }
    SetSamplesProcessed(state, out.size());
}
BENCHMARK_CAPTURE(LosslessDecode, model2_2x1524x2016, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LosslessDecode, model2_1x3048x2016, false)->Unit(benchmark::kMillisecond);

void LosslessEncode(benchmark::State &state, bool twoComponents)
{
    const Inputs &in = GetInputs();
    const LosslessFrame &frame = twoComponents ? in.frame2c : in.frame1c;
    std::vector<uint8_t> stream;
    for (auto _ : state) {
        Elapsed elapsed;
        // The stream vector is reused across iterations; each success replaces its contents.
        if (!KlvEncode(in.rawSamples, frame, stream, elapsed))
            state.SkipWithError("encode failed");
        benchmark::DoNotOptimize(stream.data());
    }
    SetSamplesProcessed(state, in.rawSamples.size());
}
BENCHMARK_CAPTURE(LosslessEncode, model2_2x1524x2016, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LosslessEncode, model2_1x3048x2016, false)->Unit(benchmark::kMillisecond);

// The lossless writer as the raw image calls it: EncodeLosslessJpeg copies the mosaic into its rectangle.
void RawImageEncode(benchmark::State &state)
{
    const Inputs &in = GetInputs();
    for (auto _ : state) {
        JpegBitstream out;
        // The corrected model-2 mosaic is coded with the two-component layout at 12 bits.
        if (!EncodeLosslessJpeg(in.corrected.data(), in.frame2c.samplesPerLine, in.frame2c.lines, 12, 2, out))
            state.SkipWithError("EncodeLosslessJpeg failed");
        // Freeing the bitstream happens inside the timed loop, so its cost is part of each
        // iteration.
        FreeJpegBitstream(out.data);
    }
    SetSamplesProcessed(state, in.corrected.size());
}
BENCHMARK(RawImageEncode)
    ->Name("EncodeLosslessJpeg/model2_corrected_2x1524x2016")
    ->Unit(benchmark::kMillisecond);

void DecodeRawDataModel(benchmark::State &state, int model)
{
    const Inputs &in = GetInputs();
    const std::vector<uint8_t> &file = model == 1 ? in.file1 : in.file2;
    std::vector<uint16_t> mosaic;
    for (auto _ : state) {
        // Each iteration repeats all of Corrected: walking the header, zero-filling the mosaic and
        // decoding with all corrections.
        if (!Corrected(file, model, mosaic))
            state.SkipWithError("DecodeRawData failed");
        benchmark::DoNotOptimize(mosaic.data());
    }
    SetSamplesProcessed(state, mosaic.size());
}
BENCHMARK_CAPTURE(DecodeRawDataModel, model2, 2)->Name("DecodeRawData/model2")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeRawDataModel, model1, 1)->Name("DecodeRawData/model1")->Unit(benchmark::kMillisecond);

// The passes work in place, so each iteration starts from a fresh copy made outside the timed span.
template <class Pass> void InPlacePass(benchmark::State &state, const std::vector<uint16_t> &input, Pass pass)
{
    // Allocated once. Only the copy from `input` is repeated, and it is left out of the timing.
    std::vector<uint16_t> work(input.size());
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.data(), input.data(), input.size() * sizeof(uint16_t));
        state.ResumeTiming();
        // A false result marks the benchmark as failed but does not stop the loop.
        if (!pass(work))
            state.SkipWithError("pass failed");
        benchmark::DoNotOptimize(work.data());
    }
    SetSamplesProcessed(state, input.size());
}

void ResponseCurve(benchmark::State &state)
{
    // An increasing table: entry i holds 4i - i*i/512 (integer division). For example, i = 512
    // gives 2048 - 512 = 1536, and i = 1024 gives 2048.
    std::vector<uint16_t> curve(kMaxRawSample + 1);
    for (std::size_t i = 0; i < curve.size(); ++i)
        curve[i] = static_cast<uint16_t>(i * 4 - i * i / 512);
    // This pass runs on the raw decoded samples, while the other two passes run on the corrected
    // mosaic.
    InPlacePass(state, GetInputs().rawSamples,
                [&](std::vector<uint16_t> &m) { return ApplyResponseCurve(m, curve); });
}
BENCHMARK(ResponseCurve)->Name("ApplyResponseCurve/model2")->Unit(benchmark::kMillisecond);

void LineOffsets(benchmark::State &state)
{
    const CameraGeometry &g = *FindCameraGeometry(2);
    std::vector<uint16_t> columns(g.width), rows(g.height);
    // The offsets -3..3 are stored as uint16_t, so negative values wrap: x = 0 gives -3, stored as
    // 65533.
    for (std::size_t x = 0; x < columns.size(); ++x)
        columns[x] = static_cast<uint16_t>(static_cast<int>(x % 7) - 3);
    // The row offsets cycle through -2..2 in the same wrapped form.
    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = static_cast<uint16_t>(static_cast<int>(y % 5) - 2);
    InPlacePass(state, GetInputs().corrected, [&](std::vector<uint16_t> &m) {
        return ApplyLineOffsets(m, g.width, g.height, columns, rows);
    });
}
BENCHMARK(LineOffsets)->Name("ApplyLineOffsets/model2")->Unit(benchmark::kMillisecond);

void BlockGains(benchmark::State &state)
{
    const CameraGeometry &g = *FindCameraGeometry(2);
    // The number of gain rows is the ceiling of height / gainBlockRows. For example, 10 rows in
    // blocks of 4 give 3.
    const std::size_t plane =
        std::size_t{g.gainsPerRow} * ((g.height + g.gainBlockRows - 1) / g.gainBlockRows);
    // Three planes of gains, with values cycling from 120 to 136.
    std::vector<uint8_t> gains(3 * plane);
    for (std::size_t i = 0; i < gains.size(); ++i)
        gains[i] = static_cast<uint8_t>(120 + i % 17);
    InPlacePass(state, GetInputs().corrected,
                [&](std::vector<uint16_t> &m) { return ApplyBlockGains(m, g.width, g.height, gains); });
}
BENCHMARK(BlockGains)->Name("ApplyBlockGains/model2")->Unit(benchmark::kMillisecond);

void Binning(benchmark::State &state, int model)
{
    const Inputs &in = GetInputs();
    // A missing parameter set does not stop the benchmark; every iteration skips with an error
    // instead.
    const BinningParameters *p = FindBinningParameters(model);
    const std::vector<uint16_t> &mosaic = model == 1 ? in.corrected1 : in.corrected;
    std::vector<uint16_t> rgb(std::size_t{kRgbWidth} * kRgbHeight * 3);
    for (auto _ : state) {
        if (p == nullptr || !BinMosaicToRgb(mosaic, rgb, *p))
            state.SkipWithError("binning failed");
        benchmark::DoNotOptimize(rgb.data());
    }
    // Throughput is counted in mosaic samples read, not in RGB values written.
    SetSamplesProcessed(state, mosaic.size());
}
BENCHMARK_CAPTURE(Binning, model2, 2)->Name("BinMosaicToRgb/model2")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Binning, model1, 1)->Name("BinMosaicToRgb/model1")->Unit(benchmark::kMicrosecond);

// The preview (156 x 104) and the thumbnail canvas (160 x 120), from a smooth RGB picture.
void BaselineEncode(benchmark::State &state, uint32_t width, uint32_t height)
{
    std::vector<uint8_t> pixels(std::size_t{width} * height * 3);
    // A horizontal ramp: x plus 40 per channel, reduced to a byte. For example, x = 10 in channel
    // 2 gives 90.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>((i / 3) % width + i % 3 * 40);
    for (auto _ : state) {
        JpegBitstream out;
        if (!EncodeBaselineJpeg(pixels.data(), static_cast<int32_t>(width), static_cast<int32_t>(height), 8,
                                3, out))
            state.SkipWithError("EncodeBaselineJpeg failed");
        FreeJpegBitstream(out.data);
    }
}
BENCHMARK_CAPTURE(BaselineEncode, preview, kPictureWidth, kPictureHeight)
    ->Name("EncodeBaselineJpeg/preview_156x104")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BaselineEncode, thumbnail, kThumbnailWidth, kThumbnailHeight)
    ->Name("EncodeBaselineJpeg/thumbnail_160x120")
    ->Unit(benchmark::kMicrosecond);

// The baseline writer's kernels one at a time, plain and SSE2 where the build has it, over what one preview
// gives them: its 16-pixel row pieces, and its level-shifted blocks before and after the transform (a
// textured picture, so that the quantizer meets non-zero coefficients).
struct BaselineKernelInputs {
    std::vector<uint8_t> pixels; // blue, green, red
    std::vector<std::array<int16_t, 64>> samples, coefficients;
    JpgDivisors divisors{}; // the luminance table at quality 90, as the writer makes it
};

const BaselineKernelInputs &GetBaselineKernelInputs()
{
    // Built once, like GetInputs. The pixels add a non-repeating (7x + 13y) mod 23 term to a ramp,
    // so that the transformed blocks have non-zero high-frequency coefficients.
    static const BaselineKernelInputs inputs = [] {
        BaselineKernelInputs in;
        const uint32_t width = kPictureWidth, height = kPictureHeight;
        in.pixels.resize(std::size_t{width} * height * 3);
        for (std::size_t i = 0; i < in.pixels.size(); ++i) {
            const std::size_t x = (i / 3) % width, y = i / 3 / width;
            in.pixels[i] = static_cast<uint8_t>(x + i % 3 * 40 + (x * 7 + y * 13) % 23);
        }
        // Only whole 8 x 8 blocks are taken. With 156 columns, 19 blocks cover 152 of them and the
        // last 4 are left out.
        for (uint32_t y = 0; y + 8 <= height; y += 8)
            for (uint32_t x = 0; x + 8 <= width; x += 8) {
                std::array<int16_t, 64> block{};
                for (uint32_t r = 0; r < 8; ++r)
                    for (uint32_t c = 0; c < 8; ++c)
                        block[8 * r + c] =
                            static_cast<int16_t>(in.pixels[3 * ((y + r) * width + x + c) + 1] - 128);
                in.samples.push_back(block);
                // The plain kernel transforms the block in place. Every quantize benchmark, SSE2
                // included, reads these plain-kernel coefficients.
                kJpgMatrixKernels.forwardDct(block.data());
                in.coefficients.push_back(block);
            }
        int32_t entries[64];
        // Adding 2 before dividing by 5 rounds to the nearest integer. For example, 24 gives 26 /
        // 5 = 5, and 16 gives 18 / 5 = 3.
        for (std::size_t k = 0; k < 64; ++k)
            entries[k] = (kJpgLuminanceQuant[k] + 2) / 5; // quality 90: 20 % of the entry, rounded
        jpgMakeDivisors(entries, &in.divisors);
        return in;
    }();
    return inputs;
}

void BaselineTransform(benchmark::State &state, const JpgWriterKernels *kernels)
{
    const BaselineKernelInputs &in = GetBaselineKernelInputs();
    for (auto _ : state)
        for (const std::array<int16_t, 64> &samples : in.samples) {
            // The transform works in place, so each block is copied first to keep the shared
            // samples unchanged.
            std::array<int16_t, 64> block = samples;
            kernels->forwardDct(block.data());
            benchmark::DoNotOptimize(block.data());
        }
    // Counted in blocks.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * in.samples.size()));
}
BENCHMARK_CAPTURE(BaselineTransform, plain, &kJpgMatrixKernels)
    ->Name("BaselineKernel/forwardDct/plain")
    ->Unit(benchmark::kMicrosecond);
#ifdef KLV_JPEG_SSE2_WRITER_KERNELS
// Registered only when the build defines the SSE2 kernels; the same holds for the other SSE2
// variants below.
BENCHMARK_CAPTURE(BaselineTransform, sse2, &kJpgMatrixSse2Kernels)
    ->Name("BaselineKernel/forwardDct/sse2")
    ->Unit(benchmark::kMicrosecond);
#endif

void BaselineQuantize(benchmark::State &state,
                      uint64_t (*quantize)(const int16_t[64], const JpgDivisors *, int16_t[64]))
{
    const BaselineKernelInputs &in = GetBaselineKernelInputs();
    for (auto _ : state)
        for (const std::array<int16_t, 64> &coefficients : in.coefficients) {
            int16_t quantized[64];
            // The returned value is passed to DoNotOptimize as well, so the work that produces it
            // cannot be dropped.
            benchmark::DoNotOptimize(quantize(coefficients.data(), &in.divisors, quantized));
            benchmark::DoNotOptimize(quantized);
        }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * in.coefficients.size()));
}
BENCHMARK_CAPTURE(BaselineQuantize, plain, jpgQuantizeBlockPlain)
    ->Name("BaselineKernel/quantize/plain")
    ->Unit(benchmark::kMicrosecond);
#ifdef KLV_JPEG_SSE2_WRITER_KERNELS
BENCHMARK_CAPTURE(BaselineQuantize, sse2, jpgQuantizeBlockSse2)
    ->Name("BaselineKernel/quantize/sse2")
    ->Unit(benchmark::kMicrosecond);
#endif

void BaselineColour(benchmark::State &state, const JpgWriterKernels *kernels)
{
    const BaselineKernelInputs &in = GetBaselineKernelInputs();
    // Each piece is 16 pixels of 3 bytes (48 bytes); a tail shorter than that is not processed.
    const std::size_t pieces = in.pixels.size() / 48;
    for (auto _ : state)
        for (std::size_t i = 0; i < pieces; ++i) {
            int16_t y[16], cb[8], cr[8];
            // 16 pixels give 16 luma values and 8 of each chroma, one chroma pair per two
            // horizontal pixels.
            kernels->colourRowSubsampled(in.pixels.data() + 48 * i, y, cb, cr);
            benchmark::DoNotOptimize(y);
            benchmark::DoNotOptimize(cb);
            benchmark::DoNotOptimize(cr);
        }
    // Counted in pixels.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pieces * 16));
}
BENCHMARK_CAPTURE(BaselineColour, plain, &kJpgMatrixKernels)
    ->Name("BaselineKernel/colourRowSubsampled/plain")
    ->Unit(benchmark::kMicrosecond);
#ifdef KLV_JPEG_SSE2_WRITER_KERNELS
BENCHMARK_CAPTURE(BaselineColour, sse2, &kJpgMatrixSse2Kernels)
    ->Name("BaselineKernel/colourRowSubsampled/sse2")
    ->Unit(benchmark::kMicrosecond);
#endif

void WholeConversion(benchmark::State &state, int model, Noise noise)
{
    const Inputs &in = GetInputs();
    const bool noisy = noise == Noise::Noisy;
    const std::vector<uint8_t> &file =
        model == 1 ? (noisy ? in.noisy1 : in.file1) : (noisy ? in.noisy2 : in.file2);
    // Every iteration converts the whole file and frees the result inside the timed loop.
    // FreeBuffer is called even when the conversion fails.
    for (auto _ : state) {
        uint8_t *out = nullptr;
        uint32_t size = 0;
        if (QRFConvert(file.data(), static_cast<uint32_t>(file.size()), &out, &size) != KLV_OK)
            state.SkipWithError("QRFConvert failed");
        FreeBuffer(out);
    }
}
BENCHMARK_CAPTURE(WholeConversion, model2, 2, Noise::Clean)
    ->Name("QRFConvert/model2")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WholeConversion, model2_noisy, 2, Noise::Noisy)
    ->Name("QRFConvert/model2_noisy")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WholeConversion, model1, 1, Noise::Clean)
    ->Name("QRFConvert/model1")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WholeConversion, model1_noisy, 1, Noise::Noisy)
    ->Name("QRFConvert/model1_noisy")
    ->Unit(benchmark::kMillisecond);

} // namespace

// Supplies main(), which parses the benchmark flags and runs every benchmark registered above.
BENCHMARK_MAIN();
