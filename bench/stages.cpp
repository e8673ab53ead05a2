// klv_stages: where one conversion's time goes, stage by stage, for both camera models, clean and noisy,
// in this process with the allocator's defaults. Each stage is timed by itself on the same frame
// (medians of interleaved rounds, processor time of the thread: steady on a busy machine), beside its limit:
// the time to stream the stage's bytes through memory once (the larger of what it reads and what it writes,
// copied once), measured in the same run. Beside the raw decode, the walk of its codes alone (CodeChain.h):
// no difference formed, no sample stored, only each code's length found and the next code's start.
//
// Stages: raw decode (the lossless reader over the input's strip); corrections (decoding and correcting
// the whole mosaic, less the decode); binning (the corrected mosaic into the RGB image); preview and
// thumbnail (images 0 and 1); lossless encode (the corrected mosaic by the writer, as the raw image);
// layout and metadata (the whole QRFConvert call less images 0 to 3 built by the image set: parsing,
// tags, the file's layout and serialisation).
#include "CodeChain.h"
#include "KlvCodec.h"
#include "Machine.h"
#include "RawStrip.h"
#include "SampleInputs.h"
#include "Timing.h"

#include "KLVDLL.h"
#include "pipeline/Binning.h"
#include "pipeline/CameraModel.h"
#include "pipeline/ImageSet.h"
#include "pipeline/RawDecoder.h"
#include "tiff/MemoryStream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace klvbench;

namespace {

struct Stage {
    Stage(std::string n, uint64_t b, std::function<bool()> r)
        : name(std::move(n)), bytes(b), run(std::move(r))
    {
    }
    std::string name;
    uint64_t bytes = 0; // streamed by its limit
    std::function<bool()> run;
    TimeSeries times, limits;
};

// The frame a stage works on, made once before anything is timed.
struct Frame {
    int model = 0;
    Noise noise = Noise::Clean;
    std::vector<uint8_t> file;
    std::span<const uint8_t> strip;
    std::vector<uint16_t> decoded, corrected, rgb, scratch;
    std::vector<uint8_t> stream;
    LosslessFrame frame;
    CodeChain chain;
    bool chainWalked = false; // the walk took the strip's bits exactly (else no chain limit is shown)
    uint64_t chainBits = 0;   // what it took
    RawGeometry geometry;
    uint32_t ifd0Offset = 0;
    bool bigEndian = false;
};

bool Prepare(Frame &f)
{
    f.file = MakeSampleFile(f.model, 0, f.noise);
    f.strip = FindRawStrip(f.file);
    const CameraGeometry &camera = *FindCameraGeometry(f.model);
    f.decoded.resize(MosaicSamples(f.model));
    f.corrected.resize(f.decoded.size());
    f.rgb.resize(size_t{kRgbWidth} * kRgbHeight * 3);
    f.bigEndian = f.file.size() > 1 && f.file[0] == 'M';
    f.ifd0Offset = f.bigEndian ? uint32_t{f.file[4]} << 24 | f.file[5] << 16 | f.file[6] << 8 | f.file[7]
                               : uint32_t{f.file[7]} << 24 | f.file[6] << 16 | f.file[5] << 8 | f.file[4];
    Elapsed t;
    const RawFileView view(f.file, f.bigEndian);
    if (PrepareCodeChain(f.strip, f.chain)) {
        // The codes end in the last byte of the data (its rest is padding of one bits).
        const uint64_t dataBits = 8 * uint64_t{f.chain.data.size() - 16};
        f.chainBits = WalkCodeChain(f.chain);
        f.chainWalked = f.chainBits <= dataBits && f.chainBits + 8 > dataBits;
    }
    if (!KlvReadFrame(f.strip, f.frame) || !KlvDecode(f.strip, f.decoded, t) ||
        !DecodeRawData(view, f.strip, f.corrected, f.ifd0Offset, camera, f.geometry))
        return false;
    return KlvEncode(f.corrected, f.frame, f.stream, t);
}

// Images index..index+count-1 built by a fresh image set over the file.
bool BuildImages(const Frame &f, int first, int count)
{
    MemoryStreamRef input(new MemoryStream(f.file.data(), static_cast<uint32_t>(f.file.size())));
    input->Open();
    ImageSet set;
    if (!set.ParseInput(input.get()))
        return false;
    bool ok = true;
    for (int i = first; i < first + count; ++i)
        ok = set.BuildImage(i) && ok;
    return ok;
}

double TimeOnce(const std::function<bool()> &run, bool &ok)
{
    const Stopwatch watch;
    ok = run() && ok;
    return watch.Read().cpu;
}

// Streams `bytes` bytes through memory once: a copy between two buffers that large.
double StreamLimit(uint64_t bytes, std::vector<uint8_t> &from, std::vector<uint8_t> &to)
{
    from.resize(bytes, 1);
    to.resize(bytes);
    const Stopwatch watch;
    std::memcpy(to.data(), from.data(), bytes);
    const double seconds = watch.Read().cpu;
    if (to[bytes / 2] != 1) // keeps the copy
        std::abort();
    return seconds;
}

bool Report(Frame &f, int rounds)
{
    const CameraGeometry &camera = *FindCameraGeometry(f.model);
    const uint64_t mosaicBytes = f.decoded.size() * 2;
    std::vector<Stage> stages;
    stages.emplace_back("raw decode", std::max<uint64_t>(f.strip.size(), mosaicBytes), [&f] {
        Elapsed t;
        return KlvDecode(f.strip, f.scratch, t);
    });
    stages.emplace_back("decode and corrections", mosaicBytes, [&f, &camera] {
        RawGeometry g;
        return DecodeRawData(RawFileView(f.file, f.bigEndian), f.strip, f.scratch, f.ifd0Offset, camera, g);
    });
    stages.emplace_back("binning", mosaicBytes,
                        [&f] { return BinMosaicToRgb(f.corrected, f.rgb, *FindBinningParameters(f.model)); });
    stages.emplace_back("preview and thumbnail", 156 * 104 * 3, [&f] { return BuildImages(f, 0, 2); });
    stages.emplace_back("lossless encode", mosaicBytes, [&f] {
        Elapsed t;
        std::vector<uint8_t> out;
        return KlvEncode(f.corrected, f.frame, out, t);
    });
    stages.emplace_back("images 0 to 3", mosaicBytes, [&f] { return BuildImages(f, 0, 4); });
    stages.emplace_back("whole conversion", f.file.size() + mosaicBytes, [&f] {
        uint8_t *out = nullptr;
        uint32_t size = 0;
        const int32_t code = QRFConvert(f.file.data(), static_cast<uint32_t>(f.file.size()), &out, &size);
        FreeBuffer(out);
        return code == KLV_OK;
    });
    f.scratch.resize(f.decoded.size());
    std::vector<uint8_t> from, to;
    TimeSeries chainTimes;
    bool ok = true;
    for (int r = 0; r < rounds; ++r) {
        for (Stage &s : stages) {
            s.times.Add(TimeOnce(s.run, ok));
            s.limits.Add(StreamLimit(s.bytes, from, to));
        }
        if (f.chainWalked) {
            const Stopwatch watch;
            ok = WalkCodeChain(f.chain) == f.chainBits && ok;
            chainTimes.Add(watch.Read().cpu);
        }
    }
    if (!ok)
        return false;
    auto ms = [&stages](const char *name, bool limit = false) {
        for (const Stage &s : stages)
            if (s.name == name)
                return (limit ? s.limits.Median() : s.times.Median()) * 1e3;
        return 0.0;
    };
    const double decode = ms("raw decode"), corrections = ms("decode and corrections") - decode;
    const double images = ms("images 0 to 3"), whole = ms("whole conversion");
    std::printf("\nmodel %d %s: %zu samples, input %zu B, raw image %zu B (%.2f bits a sample)\n", f.model,
                NoiseName(f.noise), f.decoded.size(), f.file.size(), f.stream.size(),
                8.0 * static_cast<double>(f.stream.size()) / static_cast<double>(f.decoded.size()));
    std::printf("  %-24s %9s %9s %11s %9s\n", "stage", "ms", "limit ms", "ns/sample", "x limit");
    auto row = [&f](const char *name, double value, double limit) {
        std::printf("  %-24s %9.2f %9.2f %11.2f %9.1f\n", name, value, limit,
                    value * 1e6 / static_cast<double>(f.decoded.size()), limit > 0 ? value / limit : 0.0);
    };
    row("raw decode", decode, ms("raw decode", true));
    if (f.chainWalked)
        row("  its codes walked alone", chainTimes.Median() * 1e3, ms("raw decode", true));
    row("corrections", corrections, ms("decode and corrections", true));
    row("binning", ms("binning"), ms("binning", true));
    row("preview and thumbnail", ms("preview and thumbnail"), ms("preview and thumbnail", true));
    row("lossless encode", ms("lossless encode"), ms("lossless encode", true));
    row("layout and metadata", whole - images, ms("whole conversion", true));
    row("whole conversion", whole, ms("whole conversion", true));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    std::printf("klv_stages: one conversion stage by stage, medians of %d interleaved rounds, processor time "
                "of the calling thread\n",
                rounds);
    std::printf("machine: %s\nload average (1 min) at start: %.2f\n", DescribeMachine().c_str(),
                LoadAverage());
    std::printf("limit: one copy of the stage's larger side (what it reads or writes) through memory\n");
    bool ok = true;
    for (const int model : {1, 2}) {
        for (const Noise noise : {Noise::Clean, Noise::Noisy}) {
            Frame f;
            f.model = model;
            f.noise = noise;
            if (!Prepare(f) || !Report(f, rounds)) {
                std::printf("model %d %s: a stage failed\n", model, NoiseName(noise));
                ok = false;
            }
        }
    }
    std::printf("\nload average (1 min) at end: %.2f\n", LoadAverage());
    return ok ? 0 : 1;
}
