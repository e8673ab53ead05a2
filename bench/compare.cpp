// klv_compare: measures our lossless codec and converter against peer libraries (dcmtk's lossless JPEG
// codec, LibRaw's DNG path) in one run, on the same streams, with the contenders interleaved round by
// round so that a change in machine load hits all of them alike. Before anything is timed, every decoder
// must reproduce the samples of every stream it is timed on. Prints medians, ratios and the verdict
// against each target; exits non-zero only when a correctness check fails.
#include "ChildProcess.h"
#include "Contest.h"
#include "DcmtkPeer.h"
#include "KlvCodec.h"
#include "LibRawPeer.h"
#include "Machine.h"
#include "MinimalDng.h"
#include "RawStrip.h"
#include "SampleInputs.h"

#include "KLVDLL.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace klvbench;

namespace {

struct Options {
    int rounds = 11;        // interleaved rounds of the in-process contenders
    int processRounds = 3;  // rounds of the qrfconvert runs (each takes seconds)
    bool processes = true;  // run the qrfconvert measurements
    std::string qrfconvert; // path of the qrfconvert program
};

bool ParseOptions(int argc, char **argv, Options &options)
{
#ifdef KLV_QRFCONVERT_PATH
    options.qrfconvert = KLV_QRFCONVERT_PATH;
#endif
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--rounds" && hasValue) {
            options.rounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--process-rounds" && hasValue) {
            options.processRounds = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--no-process") {
            options.processes = false;
        } else if (arg == "--qrfconvert" && hasValue) {
            options.qrfconvert = argv[++i];
        } else {
            std::printf("usage: klv_compare [--rounds N] [--process-rounds N] [--no-process] "
                        "[--qrfconvert PATH]\n");
            return false;
        }
    }
    return true;
}

int failures = 0;

void Check(bool ok, const std::string &what)
{
    std::printf("  %-66s %s\n", what.c_str(), ok ? "ok" : "FAILED");
    if (!ok)
        ++failures;
}

// One stream, its frame, and the same bytes wrapped in a DNG for LibRaw. The buffers are mutable because
// dcmtk and LibRaw take non-const pointers.
struct Stream {
    std::string name;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> dng;
    LosslessFrame frame;
};

Stream MakeStream(std::string name, std::span<const uint8_t> bytes, uint32_t mosaicWidth)
{
    Stream s{std::move(name), std::vector<uint8_t>(bytes.begin(), bytes.end()), {}, {}};
    if (KlvReadFrame(s.bytes, s.frame)) {
        s.dng = MakeMinimalDng(s.bytes, {mosaicWidth, static_cast<uint32_t>(s.frame.lines),
                                         static_cast<uint16_t>(s.frame.precision)});
    }
    return s;
}

bool SameSamples(const std::vector<uint16_t> &a, const std::vector<uint16_t> &b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(uint16_t)) == 0;
}

// The streams every contender works on: the model-2 sample's raw strip, its samples coded again by our
// writer in both layouts, and the same samples coded by dcmtk in both layouts.
struct Inputs {
    std::vector<uint8_t> model1, model2; // whole sample raw files
    std::vector<uint16_t> mosaic;        // the samples of the model-2 raw strip
    LosslessFrame frame2c, frame1c;      // 2 x 1524 x 2016 and 1 x 3048 x 2016, P 12
    std::vector<Stream> ours;            // strip, klv 2c, klv 1c
    std::vector<Stream> theirs;          // dcmtk 2c, dcmtk 1c
};

bool MakeInputs(Inputs &in)
{
    in.model1 = MakeSampleFile(1);
    in.model2 = MakeSampleFile(2);
    const std::span<const uint8_t> strip = FindRawStrip(in.model2);
    LosslessFrame frame;
    if (strip.empty() || !KlvReadFrame(strip, frame)) {
        std::printf("  the model-2 sample file has no readable raw strip\n");
        return false;
    }
    const uint32_t width = static_cast<uint32_t>(frame.samplesPerLine * frame.components);
    in.mosaic.resize(frame.SampleCount());
    std::vector<uint8_t> stripCopy(strip.begin(), strip.end());
    Elapsed t;
    // dcmtk's reading of the strip is the reference: our own decoder is under test below.
    if (!DcmtkDecode(stripCopy, in.mosaic, t)) {
        std::printf("  dcmtk cannot decode the model-2 raw strip\n");
        return false;
    }
    in.frame2c = {static_cast<int32_t>(width / 2), frame.lines, 12, 2};
    in.frame1c = {static_cast<int32_t>(width), frame.lines, 12, 1};
    std::vector<uint8_t> klv2, klv1, dcmtk2, dcmtk1;
    bool made = KlvEncode(in.mosaic, in.frame2c, klv2, t) && KlvEncode(in.mosaic, in.frame1c, klv1, t);
    made = DcmtkEncode(in.mosaic, in.frame2c.samplesPerLine, in.frame2c.lines, 2, dcmtk2, t) &&
           DcmtkEncode(in.mosaic, in.frame1c.samplesPerLine, in.frame1c.lines, 1, dcmtk1, t) && made;
    in.ours = {MakeStream("the model-2 raw strip", strip, width),
               MakeStream("klv stream 2 x 1524 x 2016", klv2, width),
               MakeStream("klv stream 1 x 3048 x 2016", klv1, width)};
    in.theirs = {MakeStream("dcmtk stream 2 x 1524 x 2016", dcmtk2, width),
                 MakeStream("dcmtk stream 1 x 3048 x 2016", dcmtk1, width)};
    for (const auto *list : {&in.ours, &in.theirs})
        for (const Stream &s : *list)
            std::printf("  %-30s X %5d Y %5d P %2d Nf %d %9zu bytes\n", s.name.c_str(),
                        s.frame.samplesPerLine, s.frame.lines, s.frame.precision, s.frame.components,
                        s.bytes.size());
    Check(made, "streams encoded by klv and dcmtk");
    return made;
}

// One whole conversion, handing the buffer back included.
std::optional<Elapsed> ConvertOnce(const std::vector<uint8_t> &file)
{
    uint8_t *out = nullptr;
    uint32_t size = 0;
    const Stopwatch watch;
    const int32_t code = QRFConvert(file.data(), static_cast<uint32_t>(file.size()), &out, &size);
    FreeBuffer(out);
    const Elapsed elapsed = watch.Read();
    if (code != KLV_OK)
        return std::nullopt;
    return elapsed;
}

// Every decoder reproduces the mosaic from every stream it will be timed on, and QRFConvert converts both
// sample files.
void CheckEverything(Inputs &in, LibRawPeer &libraw)
{
    std::vector<uint16_t> out(in.mosaic.size());
    Elapsed t;
    for (Stream &s : in.ours) {
        std::fill(out.begin(), out.end(), 0xFFFF);
        Check(DcmtkDecode(s.bytes, out, t) && SameSamples(out, in.mosaic), "dcmtk decodes " + s.name);
        std::vector<uint16_t> unpacked;
        Check(libraw.Unpack(s.dng, t, &unpacked) && SameSamples(unpacked, in.mosaic),
              "LibRaw unpacks " + s.name + " (in a DNG)");
        std::fill(out.begin(), out.end(), 0xFFFF);
        Check(KlvDecode(s.bytes, out, t) && SameSamples(out, in.mosaic), "klv decodes " + s.name);
    }
    for (const Stream &s : in.theirs) {
        std::fill(out.begin(), out.end(), 0xFFFF);
        Check(KlvDecode(s.bytes, out, t) && SameSamples(out, in.mosaic), "klv decodes " + s.name);
    }
    Check(ConvertOnce(in.model2).has_value(), "QRFConvert converts the model-2 sample file");
    Check(ConvertOnce(in.model1).has_value(), "QRFConvert converts the model-1 sample file");
}

template <class Call> Trial Timed(Call call)
{
    return [call]() -> std::optional<Elapsed> {
        Elapsed t;
        if (!call(t))
            return std::nullopt;
        return t;
    };
}

void TimeInProcess(Inputs &in, LibRawPeer &libraw, const Options &options, Verdicts &verdicts)
{
    static std::vector<uint16_t> out;
    static std::vector<uint8_t> scratch;
    out.resize(in.mosaic.size());
    Contest contest;
    const std::vector<uint16_t> &mosaic = in.mosaic;
    Stream &raw = in.ours[0];
    for (auto [layout, stream, frame] :
         {std::tuple{"2c", &in.ours[1], in.frame2c}, {"1c", &in.ours[2], in.frame1c}}) {
        const std::string l = layout;
        Stream &s = *stream;
        contest.Add("decode " + l + ": klv", Timed([&s](Elapsed &t) { return KlvDecode(s.bytes, out, t); }));
        contest.Add("decode " + l + ": dcmtk",
                    Timed([&s](Elapsed &t) { return DcmtkDecode(s.bytes, out, t); }));
        contest.Add("decode " + l + ": LibRaw open+unpack",
                    Timed([&s, &libraw](Elapsed &t) { return libraw.Unpack(s.dng, t); }));
        contest.Add("encode " + l + ": klv",
                    Timed([&mosaic, f = frame](Elapsed &t) { return KlvEncode(mosaic, f, scratch, t); }));
        contest.Add("encode " + l + ": dcmtk", Timed([&mosaic, f = frame](Elapsed &t) {
                        return DcmtkEncode(mosaic, f.samplesPerLine, f.lines, f.components, scratch, t);
                    }));
    }
    contest.Add("model-2 raw strip: dcmtk decode",
                Timed([&raw](Elapsed &t) { return DcmtkDecode(raw.bytes, out, t); }));
    contest.Add("model-2 raw strip: klv decode",
                Timed([&raw](Elapsed &t) { return KlvDecode(raw.bytes, out, t); }));
    contest.Add("QRFConvert model 2 (whole file)", [&in] { return ConvertOnce(in.model2); });
    contest.Add("QRFConvert model 1 (whole file)", [&in] { return ConvertOnce(in.model1); });

    std::printf(
        "\ntiming: %d interleaved rounds (2c = 2 components x 1524 x 2016, 1c = 1 x 3048 x 2016, P 12)\n",
        options.rounds);
    contest.Run(options.rounds);
    contest.PrintTimes();

    std::printf("\nratios (peer median / klv median, above 1: klv is faster; by wall time, by cpu time):\n");
    for (const std::string l : {"2c", "1c"}) {
        const Elapsed dec = contest.Ratio("decode " + l + ": dcmtk", "decode " + l + ": klv");
        const Elapsed raw = contest.Ratio("decode " + l + ": LibRaw open+unpack", "decode " + l + ": klv");
        const Elapsed enc = contest.Ratio("encode " + l + ": dcmtk", "encode " + l + ": klv");
        std::printf(
            "  %s: decode vs dcmtk %.2fx (%.2fx), vs LibRaw %.2fx (%.2fx); encode vs dcmtk %.2fx (%.2fx)\n",
            l.c_str(), dec.wall, dec.cpu, raw.wall, raw.cpu, enc.wall, enc.cpu);
        verdicts.Add("lossless decode " + l + ": speed vs dcmtk", dec.wall, dec.cpu, 2.5, true, "x");
        verdicts.Add("lossless encode " + l + ": speed vs dcmtk", enc.wall, enc.cpu, 4.0, true, "x");
    }
    const Elapsed whole = contest.Ratio("QRFConvert model 2 (whole file)", "model-2 raw strip: dcmtk decode");
    std::printf("  QRFConvert model 2 takes %.2fx (%.2fx) the time dcmtk needs to decode its raw strip\n",
                whole.wall, whole.cpu);
    verdicts.Add("QRFConvert model 2 / dcmtk decode of its strip", whole.wall, whole.cpu, 1.5, false, "x");
    verdicts.Add("  the same, stretch target", whole.wall, whole.cpu, 1.0, false, "x");
}

bool WriteFile(const fs::path &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Peak memory of one model-2 conversion and the speed-up of two workers over one, by running qrfconvert.
void MeasureProcesses(const Options &options, const fs::path &work, Verdicts &verdicts)
{
    std::printf("\nqrfconvert (%s), %d rounds:\n", options.qrfconvert.c_str(), options.processRounds);
    if (options.qrfconvert.empty() || !fs::exists(options.qrfconvert)) {
        std::printf("  skipped: qrfconvert not built\n");
        return;
    }
    const fs::path one = work / "one", eight = work / "eight", out1 = work / "out-j1", out2 = work / "out-j2";
    for (const fs::path &p : {one, eight, out1, out2})
        fs::create_directories(p);
    bool written = WriteFile(one / "model2.tif", MakeSampleFile(2, 0));
    for (unsigned i = 0; i < 8; ++i)
        written =
            WriteFile(eight / ("model2-" + std::to_string(i) + ".tif"), MakeSampleFile(2, i)) && written;
    Check(written, "sample files written to " + work.string());

    auto run = [&](int jobs, const fs::path &src, const fs::path &dst) {
        return RunChild(
            {options.qrfconvert, "-q", "-f", "-j", std::to_string(jobs), "-o", dst.string(), src.string()});
    };

    long peak = 0;
    bool memoryOk = true;
    for (int r = 0; r < options.processRounds; ++r) {
        const ChildResult res = run(1, one, out1);
        memoryOk = memoryOk && res.started && res.exitCode == 0;
        peak = std::max(peak, res.peakKilobytes);
    }
    Check(memoryOk, "qrfconvert -j 1 converts one model-2 file");
    const double peakMb = static_cast<double>(peak) * 1024.0 / 1e6;
    if (peak == 0) {
        std::printf("  peak resident memory: not measured (needs /usr/bin/time, Debian package time)\n");
    } else {
        std::printf(
            "  peak resident memory of qrfconvert -j 1, one model-2 file: %.1f MB (10^6 bytes; max of %d)\n",
            peakMb, options.processRounds);
        if (memoryOk)
            verdicts.Add("peak memory of one model-2 conversion, MB", peakMb, std::nullopt, 80.0, false, "");
    }

    TimeSeries j1, j2;
    bool scalingOk = true;
    for (int r = 0; r < options.processRounds; ++r) {
        // Alternate which worker count goes first, so that neither always finds a warm page cache.
        for (int k = 0; k < 2; ++k) {
            const int jobs = ((r + k) % 2 == 0) ? 1 : 2;
            const ChildResult res = run(jobs, eight, jobs == 1 ? out1 : out2);
            scalingOk = scalingOk && res.started && res.exitCode == 0;
            (jobs == 1 ? j1 : j2).Add(res.seconds);
        }
    }
    Check(scalingOk, "qrfconvert -j 1 and -j 2 convert eight model-2 files");
    std::printf("  eight model-2 files: -j 1 median %.0f ms (%.0f..%.0f), -j 2 median %.0f ms (%.0f..%.0f)\n",
                j1.Median() * 1e3, j1.Min() * 1e3, j1.Max() * 1e3, j2.Median() * 1e3, j2.Min() * 1e3,
                j2.Max() * 1e3);
    if (scalingOk && j2.Median() > 0)
        verdicts.Add("qrfconvert -j 2 speed-up over -j 1, eight model-2 files", j1.Median() / j2.Median(),
                     std::nullopt, 1.8, true, "x");
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
        return 2;

    std::printf("klv_compare: our lossless codec and converter against dcmtk %s and LibRaw %s\n",
                DcmtkVersion(), LibRawVersion());
    std::printf("machine: %s\n", DescribeMachine().c_str());
    const double loadBefore = LoadAverage();
    std::printf("load average (1 min) at start: %.2f%s\n", loadBefore,
                loadBefore > 0.3 ? "  -- the machine is busy: expect noisy figures" : "");

    std::printf("\ninputs:\n");
    Inputs in;
    const bool haveInputs = MakeInputs(in);
    LibRawPeer libraw;
    if (haveInputs) {
        std::printf("\nchecks (every decoder must reproduce the same samples before anything is timed):\n");
        CheckEverything(in, libraw);
    }
    if (failures != 0) {
        std::printf("\n%d check(s) failed: nothing is timed.\n", failures);
        return 1;
    }

    Verdicts verdicts;
    TimeInProcess(in, libraw, options, verdicts);
    if (options.processes) {
        std::error_code ec;
        const fs::path work = fs::temp_directory_path() / ("klv_compare." + std::to_string(getpid()));
        fs::create_directories(work, ec);
        MeasureProcesses(options, work, verdicts);
        fs::remove_all(work, ec);
    }

    const double loadAfter = LoadAverage();
    std::printf("\nload average (1 min) at end: %.2f%s\n", loadAfter,
                loadAfter > 1.3 ? "  -- other work ran alongside: treat the figures as noisy" : "");
    verdicts.Print();
    if (failures != 0) {
        std::printf("\n%d check(s) failed.\n", failures);
        return 1;
    }
    return 0;
}
