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

#include "../tools/common/ReuseHeapPages.h"
#include "KLVDLL.h"
#include "pipeline/CameraModel.h"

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
    int processRounds = 7;  // rounds of the qrfconvert runs (each takes seconds)
    bool processes = true;  // run the qrfconvert measurements
    std::string qrfconvert; // path of the qrfconvert program
    std::string plainHost;  // path of klv_plain_host
    int hostCalls = 9;      // conversions per run of a host program
};

bool ParseOptions(int argc, char **argv, Options &options)
{
#ifdef KLV_QRFCONVERT_PATH
    options.qrfconvert = KLV_QRFCONVERT_PATH;
#endif
#ifdef KLV_PLAIN_HOST_PATH
    options.plainHost = KLV_PLAIN_HOST_PATH;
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

// A whole sample raw file of one model and noise, its raw strip, and the sizes its conversion gives.
struct Frame {
    int model = 0;
    Noise noise = Noise::Clean;
    std::vector<uint8_t> file;
    std::vector<uint8_t> strip;    // a copy of the raw strip (dcmtk takes a non-const pointer)
    std::vector<uint16_t> samples; // the strip as dcmtk decodes it
    uint32_t qrfBytes = 0;
    uint32_t rawImageBytes = 0; // the converted file's lossless raw image

    std::string Name() const { return "model " + std::to_string(model) + " " + NoiseName(noise); }
    double BitsPerSample() const
    {
        const uint64_t samples = MosaicSamples(model);
        return samples == 0 ? 0.0 : 8.0 * rawImageBytes / static_cast<double>(samples);
    }
};

// The streams every contender works on: the clean model-2 sample's raw strip, its samples coded again by
// our writer in both layouts, and the same samples coded by dcmtk in both layouts; and the whole files,
// clean and noisy, of both models.
struct Inputs {
    std::vector<Frame> frames;      // model 1 clean, noisy; model 2 clean, noisy
    std::vector<uint16_t> mosaic;   // the samples of the clean model-2 raw strip
    LosslessFrame frame2c, frame1c; // 2 x 1524 x 2016 and 1 x 3048 x 2016, P 12
    std::vector<Stream> ours;       // strip, klv 2c, klv 1c
    std::vector<Stream> theirs;     // dcmtk 2c, dcmtk 1c
};

// The file, its strip and the strip's samples as dcmtk decodes them: dcmtk's reading is the reference,
// our own decoder is under test.
bool MakeFrame(int model, Noise noise, Frame &f)
{
    f.model = model;
    f.noise = noise;
    f.file = MakeSampleFile(model, 0, noise);
    const std::span<const uint8_t> strip = FindRawStrip(f.file);
    LosslessFrame frame;
    Elapsed t;
    f.strip.assign(strip.begin(), strip.end());
    f.samples.resize(MosaicSamples(model));
    if (strip.empty() || !KlvReadFrame(strip, frame) || frame.SampleCount() != f.samples.size() ||
        !DcmtkDecode(f.strip, f.samples, t)) {
        std::printf("  the %s sample file has no raw strip that dcmtk decodes\n", f.Name().c_str());
        return false;
    }
    return true;
}

Frame &FindFrame(Inputs &in, int model, Noise noise)
{
    for (Frame &f : in.frames)
        if (f.model == model && f.noise == noise)
            return f;
    std::abort(); // MakeInputs makes every pair
}

bool MakeInputs(Inputs &in)
{
    for (const int model : {1, 2})
        for (const Noise noise : {Noise::Clean, Noise::Noisy})
            if (!MakeFrame(model, noise, in.frames.emplace_back()))
                return false;
    const Frame &clean2 = FindFrame(in, 2, Noise::Clean);
    const std::span<const uint8_t> strip = clean2.strip;
    in.mosaic = clean2.samples;
    const uint32_t width = FindCameraGeometry(2)->width;
    const auto lines = static_cast<int32_t>(FindCameraGeometry(2)->height);
    Elapsed t;
    in.frame2c = {static_cast<int32_t>(width / 2), lines, 12, 2};
    in.frame1c = {static_cast<int32_t>(width), lines, 12, 1};
    std::vector<uint8_t> klv2, klv1, dcmtk2, dcmtk1;
    bool made = KlvEncode(in.mosaic, in.frame2c, klv2, t) && KlvEncode(in.mosaic, in.frame1c, klv1, t);
    made = DcmtkEncode(in.mosaic, in.frame2c.samplesPerLine, in.frame2c.lines, 2, dcmtk2, t) &&
           DcmtkEncode(in.mosaic, in.frame1c.samplesPerLine, in.frame1c.lines, 1, dcmtk1, t) && made;
    in.ours = {MakeStream("the clean model-2 raw strip", strip, width),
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

// A run of klv_plain_host converting the file options.hostCalls times: the median of its calls (each with
// FreeBuffer), by wall and CPU time of the calling thread.
Trial HostTrial(const Options &options, const fs::path &file, bool tuned)
{
    std::vector<std::string> argv{options.plainHost};
    if (tuned)
        argv.push_back("--tuned");
    argv.push_back(file.string());
    argv.push_back(std::to_string(options.hostCalls));
    return [argv]() -> std::optional<Elapsed> {
        std::string output;
        if (!RunChildForOutput(argv, output))
            return std::nullopt;
        const size_t median = output.rfind("median ");
        double wall = 0, cpu = 0;
        if (median == std::string::npos ||
            std::sscanf(output.c_str() + median, "median %lf %lf", &wall, &cpu) != 2)
            return std::nullopt;
        return Elapsed{wall * 1e-3, cpu * 1e-3};
    };
}

bool WriteFile(const fs::path &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string HostName(const Frame &f, bool tuned)
{
    return std::string(tuned ? "tuned" : "plain") + " host " + f.Name();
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

// Converts a frame's file and notes the sizes of the result.
bool ConvertAndMeasure(Frame &f)
{
    uint8_t *out = nullptr;
    uint32_t size = 0;
    const int32_t code = QRFConvert(f.file.data(), static_cast<uint32_t>(f.file.size()), &out, &size);
    if (code == KLV_OK) {
        f.qrfBytes = size;
        f.rawImageBytes = QrfRawImageBytes({out, size});
    }
    FreeBuffer(out);
    return code == KLV_OK && f.rawImageBytes != 0;
}

// Every decoder reproduces the mosaic from every stream it will be timed on, and QRFConvert converts every
// sample file.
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
    for (Frame &f : in.frames) {
        std::vector<uint16_t> samples(f.samples.size(), 0xFFFF);
        Check(KlvDecode(f.strip, samples, t) && SameSamples(samples, f.samples),
              "klv decodes the " + f.Name() + " raw strip");
        Check(ConvertAndMeasure(f), "QRFConvert converts the " + f.Name() + " sample file");
    }
}

// The frames with their sizes, and each whole conversion against dcmtk decoding the file's raw strip.
void PrintFrames(const Inputs &in, const Contest &contest, Verdicts &verdicts)
{
    std::printf(
        "\nframes (raw image: the converted file's lossless strip; ratio: QRFConvert of the whole file over "
        "dcmtk\ndecoding its raw strip, by wall time, by cpu time):\n");
    std::printf("  %-15s %10s %10s %14s %13s %12s %15s\n", "frame", "input B", "QRF B", "raw bits/sample",
                "QRFConvert ms", "dcmtk ms", "ratio (cpu)");
    for (const Frame &f : in.frames) {
        const std::string convert = "QRFConvert " + f.Name(), strip = f.Name() + " strip: dcmtk decode";
        const Elapsed ratio = contest.Ratio(convert, strip);
        std::printf("  %-15s %10zu %10u %14.2f %13.2f %12.2f %7.2fx (%.2fx)\n", f.Name().c_str(),
                    f.file.size(), f.qrfBytes, f.BitsPerSample(), contest.Median(convert) * 1e3,
                    contest.Median(strip) * 1e3, ratio.wall, ratio.cpu);
        verdicts.Add("QRFConvert " + f.Name() + " / dcmtk decode of its strip", ratio.wall, ratio.cpu,
                     f.noise == Noise::Noisy ? 0.55 : 0.40, false, "x");
    }
}

// The same conversions in a separate C program that links the shared library, with the allocator's
// defaults (plain) and with glibc's thresholds raised (tuned); each run's figure is the median of its calls.
void PrintHosts(const Inputs &in, const Contest &contest, const Options &options, Verdicts &verdicts)
{
    std::printf(
        "\nhost programs (klv_plain_host, %d calls a run; ratio: over dcmtk decoding the file's raw strip; "
        "plain / tuned: by wall time, by cpu time):\n",
        options.hostCalls);
    std::printf("  %-15s %10s %10s %12s %15s %15s\n", "frame", "plain ms", "tuned ms", "dcmtk ms",
                "plain ratio", "plain / tuned");
    for (const Frame &f : in.frames) {
        const std::string plain = HostName(f, false), tuned = HostName(f, true),
                          strip = f.Name() + " strip: dcmtk decode";
        const Elapsed ratio = contest.Ratio(plain, strip), hosts = contest.Ratio(plain, tuned);
        std::printf("  %-15s %10.2f %10.2f %12.2f %7.2fx (%.2fx) %7.3f (%.3f)\n", f.Name().c_str(),
                    contest.Median(plain) * 1e3, contest.Median(tuned) * 1e3, contest.Median(strip) * 1e3,
                    ratio.wall, ratio.cpu, hosts.wall, hosts.cpu);
        const bool noisy = f.noise == Noise::Noisy;
        verdicts.Add("plain host: " + f.Name() + " / dcmtk decode of its strip", ratio.wall, ratio.cpu,
                     noisy ? 0.55 : 0.40, false, "x");
        verdicts.Add("plain host over tuned host: " + f.Name(), hosts.wall, hosts.cpu, 1.05, false, "x");
    }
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

void TimeInProcess(Inputs &in, LibRawPeer &libraw, const Options &options, const fs::path &work,
                   Verdicts &verdicts)
{
    static std::vector<uint16_t> out;
    static std::vector<uint8_t> scratch;
    out.resize(in.mosaic.size());
    Contest contest;
    const std::vector<uint16_t> &mosaic = in.mosaic;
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
    for (Frame &f : in.frames) {
        contest.Add(f.Name() + " strip: dcmtk decode",
                    Timed([&f](Elapsed &t) { return DcmtkDecode(f.strip, f.samples, t); }));
        if (f.model == 2)
            contest.Add(f.Name() + " strip: klv decode",
                        Timed([&f](Elapsed &t) { return KlvDecode(f.strip, f.samples, t); }));
        contest.Add("QRFConvert " + f.Name(), [&f] { return ConvertOnce(f.file); });
    }
    const bool hosts = !options.plainHost.empty() && fs::exists(options.plainHost);
    for (const Frame &f : in.frames) {
        const fs::path file = work / (f.Name() + ".tif");
        if (!hosts || !WriteFile(file, f.file))
            continue;
        for (const bool tuned : {false, true})
            contest.Add(HostName(f, tuned), HostTrial(options, file, tuned));
    }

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
        verdicts.Add("lossless decode " + l + ": speed vs dcmtk", dec.wall, dec.cpu, l == "2c" ? 5.0 : 3.3,
                     true, "x");
        verdicts.Add("lossless encode " + l + ": speed vs dcmtk", enc.wall, enc.cpu, l == "2c" ? 20.0 : 8.0,
                     true, "x");
    }
    PrintFrames(in, contest, verdicts);
    if (hosts)
        PrintHosts(in, contest, options, verdicts);
    else
        std::printf("\nhost programs: skipped (klv_plain_host not built)\n");
}

struct Scaling {
    bool ok = false;
    double ratio = 0.0; // median -j 1 time over median -j 2 time
};

// qrfconvert -j 1 and -j 2 over the files of source into folders under outputs, interleaved; prints the
// medians.
Scaling MeasureScaling(const Options &options, const fs::path &source, const fs::path &outputs)
{
    TimeSeries j1, j2;
    bool ok = true;
    for (int r = 0; r < options.processRounds; ++r) {
        // Alternate which worker count goes first, so that neither always finds a warm page cache.
        for (int k = 0; k < 2; ++k) {
            const int jobs = ((r + k) % 2 == 0) ? 1 : 2;
            const fs::path out = outputs / ("out-j" + std::to_string(jobs));
            const ChildResult res = RunChild({options.qrfconvert, "-q", "-f", "-j", std::to_string(jobs),
                                              "-o", out.string(), source.string()});
            ok = ok && res.started && res.exitCode == 0;
            (jobs == 1 ? j1 : j2).Add(res.seconds);
        }
    }
    Check(ok, "qrfconvert -j 1 and -j 2 convert eight model-2 files into " + outputs.string());
    std::printf(
        "  eight clean model-2 files, median of %zu: -j 1 %.0f ms (%.0f..%.0f), -j 2 %.0f ms (%.0f..%.0f): "
        "%.2fx\n",
        j1.Count(), j1.Median() * 1e3, j1.Min() * 1e3, j1.Max() * 1e3, j2.Median() * 1e3, j2.Min() * 1e3,
        j2.Max() * 1e3, j2.Median() > 0 ? j1.Median() / j2.Median() : 0.0);
    return {ok, j2.Median() > 0 ? j1.Median() / j2.Median() : 0.0};
}

// What --verify costs: qrfconvert -j 1 over the files of source with and without it, interleaved; the
// median time with it over the median without (each output read back from the disk, parsed and its raw
// image decoded).
double MeasureVerifyCost(const Options &options, const fs::path &source, const fs::path &outputs)
{
    TimeSeries plain, verified;
    bool ok = true;
    for (int r = 0; r < options.processRounds; ++r) {
        for (int k = 0; k < 2; ++k) {
            const bool verify = (r + k) % 2 == 1;
            std::vector<std::string> args = {options.qrfconvert,
                                             "-q",
                                             "-f",
                                             "-j",
                                             "1",
                                             "-o",
                                             (outputs / (verify ? "verified" : "plain")).string()};
            if (verify)
                args.push_back("--verify");
            args.push_back(source.string());
            const ChildResult res = RunChild(args);
            ok = ok && res.started && res.exitCode == 0;
            (verify ? verified : plain).Add(res.seconds);
        }
    }
    Check(ok, "qrfconvert -j 1 with and without --verify converts eight model-2 files");
    const double ratio = plain.Median() > 0 ? verified.Median() / plain.Median() : 0.0;
    std::printf("  --verify, eight clean model-2 files -j 1, median of %zu: %.0f ms without, %.0f ms with: "
                "+%.0f %%\n",
                plain.Count(), plain.Median() * 1e3, verified.Median() * 1e3, (ratio - 1) * 100);
    return ok ? ratio : 0.0;
}

// Peak memory of one model-2 conversion and the speed-up of two workers over one, by running qrfconvert.
void MeasureProcesses(const Options &options, const fs::path &work, Verdicts &verdicts)
{
    std::printf("\nqrfconvert (%s), %d rounds:\n", options.qrfconvert.c_str(), options.processRounds);
    if (options.qrfconvert.empty() || !fs::exists(options.qrfconvert)) {
        std::printf("  skipped: qrfconvert not built\n");
        return;
    }
    const fs::path one = work / "one", eight = work / "eight", out1 = work / "out-j1";
    for (const fs::path &p : {one, eight, out1})
        fs::create_directories(p);
    // A clean and a noisy file in one run: the peak then also shows what the heap keeps between files.
    bool written = WriteFile(one / "model2-clean.tif", MakeSampleFile(2, 0)) &&
                   WriteFile(one / "model2-noisy.tif", MakeSampleFile(2, 0, Noise::Noisy));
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
    Check(memoryOk, "qrfconvert -j 1 converts a clean and a noisy model-2 file");
    const double peakMb = static_cast<double>(peak) * 1024.0 / 1e6;
    if (peak == 0) {
        std::printf("  peak resident memory: not measured (needs /usr/bin/time, Debian package time)\n");
    } else {
        std::printf("  peak resident memory of qrfconvert -j 1, model 2 clean and noisy: %.1f MB (10^6 "
                    "bytes; max of %d)\n",
                    peakMb, options.processRounds);
        if (memoryOk)
            verdicts.Add("peak memory of one model-2 conversion, MB", peakMb, std::nullopt, 80.0, false, "");
    }

    if (const double cost = MeasureVerifyCost(options, eight, work); cost > 0)
        verdicts.Add("qrfconvert --verify time over without, eight model-2 files -j 1", cost, std::nullopt,
                     1.35, false, "x");
    const auto scaling = MeasureScaling(options, eight, work);
    if (scaling.ok && scaling.ratio > 0)
        verdicts.Add("qrfconvert -j 2 speed-up over -j 1, eight model-2 files", scaling.ratio, std::nullopt,
                     1.9, true, "x");
    // The same into a folder in memory, where writing and flushing the outputs costs the processors next
    // to nothing: what the workers scale to when the disk's part is taken away. For reading, not a target.
    const fs::path memory = fs::path("/dev/shm") / work.filename();
    std::error_code ec;
    if (fs::create_directories(memory, ec) && !ec) {
        std::printf("  the same with the output folder in memory (%s), for comparison:\n", memory.c_str());
        MeasureScaling(options, eight, memory);
        fs::remove_all(memory, ec);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // As qrfconvert does: the in-process conversions then measure what the program runs.
    klvtools::ReuseHeapPages();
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
    std::error_code ec;
    const fs::path work = fs::temp_directory_path() / ("klv_compare." + std::to_string(getpid()));
    fs::create_directories(work, ec);
    TimeInProcess(in, libraw, options, work, verdicts);
    if (options.processes)
        MeasureProcesses(options, work, verdicts);
    fs::remove_all(work, ec);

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
