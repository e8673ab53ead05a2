// klv_compare: measures our lossless codec and converter against peer libraries (dcmtk's lossless JPEG
// codec, LibRaw's DNG path) in one run, on the same streams, with the contenders interleaved round by
// round so that a change in machine load hits all of them alike. Before anything is timed, every decoder
// must reproduce the samples of every stream it is timed on. Prints medians, ratios and the verdict
// against each target; exits non-zero only when a correctness check fails.
#include "ChildProcess.h"
#include "DcmtkPeer.h"
#include "KlvCodec.h"
#include "LibRawPeer.h"
#include "Machine.h"
#include "MinimalDng.h"
#include "RawStrip.h"
#include "SampleInputs.h"
#include "Timing.h"

#include "KLVDLL.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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

void PrintUsage() {
    std::printf("usage: klv_compare [--rounds N] [--process-rounds N] [--no-process] [--qrfconvert PATH]\n");
}

bool ParseOptions(int argc, char** argv, Options& options) {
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
            PrintUsage();
            return false;
        }
    }
    return true;
}

// One stream and the samples it must decode to.
struct Stream {
    std::string name;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> dng; // the same bytes wrapped for LibRaw
    LosslessFrame frame;
};

Stream MakeStream(std::string name, std::vector<uint8_t> bytes, uint32_t mosaicWidth) {
    Stream s{std::move(name), std::move(bytes), {}, {}};
    if (KlvReadFrame(s.bytes, s.frame)) {
        s.dng = MakeMinimalDng(s.bytes, {mosaicWidth, static_cast<uint32_t>(s.frame.lines),
                                         static_cast<uint16_t>(s.frame.precision)});
    }
    return s;
}

int failures = 0;

void Check(bool ok, const std::string& what) {
    std::printf("  %-66s %s\n", what.c_str(), ok ? "ok" : "FAILED");
    if (!ok) ++failures;
}

bool SameSamples(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(uint16_t)) == 0;
}

// Every decoder reproduces `mosaic` from every stream it will be timed on.
void CheckDecoders(const std::vector<Stream>& ours, const std::vector<Stream>& theirs,
                   const std::vector<uint16_t>& mosaic, LibRawPeer& libraw) {
    std::vector<uint16_t> out(mosaic.size());
    double seconds = 0;
    for (const Stream& s : ours) {
        std::vector<uint8_t> bytes = s.bytes;
        std::fill(out.begin(), out.end(), 0xFFFF);
        Check(DcmtkDecode(bytes, out, seconds) && SameSamples(out, mosaic), "dcmtk decodes " + s.name);
        std::vector<uint8_t> dng = s.dng;
        std::vector<uint16_t> unpacked;
        Check(libraw.Unpack(dng, seconds, &unpacked) && SameSamples(unpacked, mosaic),
              "LibRaw unpacks " + s.name + " (in a DNG)");
        std::fill(out.begin(), out.end(), 0xFFFF);
        Check(KlvDecode(s.bytes, out, seconds) && SameSamples(out, mosaic), "klv decodes " + s.name);
    }
    for (const Stream& s : theirs) {
        std::fill(out.begin(), out.end(), 0xFFFF);
        Check(KlvDecode(s.bytes, out, seconds) && SameSamples(out, mosaic), "klv decodes " + s.name);
    }
}

// A named contender: one call, its time in seconds, negative on failure.
struct Contender {
    std::string name;
    std::function<double()> run;
    TimeSeries times;
    int failedRuns = 0;
};

void RunRounds(std::vector<Contender>& contenders, int rounds) {
    for (int round = 0; round < rounds; ++round) {
        // Rotate the starting contender so that none always runs right after the same neighbour.
        for (std::size_t k = 0; k < contenders.size(); ++k) {
            Contender& c = contenders[(k + static_cast<std::size_t>(round)) % contenders.size()];
            const double seconds = c.run();
            if (seconds < 0) {
                ++c.failedRuns;
            } else {
                c.times.Add(seconds);
            }
        }
    }
}

const Contender& Find(const std::vector<Contender>& contenders, const std::string& name) {
    for (const Contender& c : contenders)
        if (c.name == name) return c;
    std::fprintf(stderr, "internal: no contender %s\n", name.c_str());
    std::abort();
}

// One line of the verdict table.
struct Verdict {
    std::string what;
    double value;
    double target;
    bool higherIsBetter;
    std::string unit;
};

std::vector<Verdict> verdicts;

void Judge(const std::string& what, double value, double target, bool higherIsBetter, const std::string& unit) {
    verdicts.push_back({what, value, target, higherIsBetter, unit});
}

void PrintTimes(const std::vector<Contender>& contenders) {
    std::printf("\n%-40s %9s %9s %9s %5s\n", "contender", "median ms", "min ms", "max ms", "runs");
    for (const Contender& c : contenders) {
        if (c.times.Empty()) {
            std::printf("%-40s %9s (every run failed)\n", c.name.c_str(), "-");
            continue;
        }
        std::printf("%-40s %9.2f %9.2f %9.2f %5zu%s\n", c.name.c_str(), c.times.Median() * 1e3,
                    c.times.Min() * 1e3, c.times.Max() * 1e3, c.times.Count(),
                    c.failedRuns ? "  (some runs failed)" : "");
    }
}

double Ratio(const std::vector<Contender>& cs, const std::string& numerator, const std::string& denominator) {
    const TimeSeries& n = Find(cs, numerator).times;
    const TimeSeries& d = Find(cs, denominator).times;
    if (n.Empty() || d.Empty() || d.Median() <= 0) return 0.0;
    return n.Median() / d.Median();
}

// One whole conversion, handing the buffer back included; negative on failure.
double ConvertOnce(const std::vector<uint8_t>& file) {
    uint8_t* out = nullptr;
    uint32_t size = 0;
    const auto start = Clock::now();
    const int32_t code = QRFConvert(file.data(), static_cast<uint32_t>(file.size()), &out, &size);
    FreeBuffer(out);
    const double seconds = SecondsSince(start);
    return code == KLV_OK ? seconds : -1.0;
}

bool WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Peak memory of one model-2 conversion and the speed-up of two workers over one, by running qrfconvert.
void MeasureProcesses(const Options& options, const fs::path& work) {
    std::printf("\nqrfconvert (%s), %d rounds:\n", options.qrfconvert.c_str(), options.processRounds);
    if (options.qrfconvert.empty() || !fs::exists(options.qrfconvert)) {
        std::printf("  skipped: qrfconvert not built\n");
        return;
    }
    const fs::path one = work / "one", eight = work / "eight", out1 = work / "out-j1", out2 = work / "out-j2";
    for (const fs::path& p : {one, eight, out1, out2}) fs::create_directories(p);
    bool written = WriteFile(one / "model2.tif", MakeSampleFile(2, 0));
    for (unsigned i = 0; i < 8; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "model2-%u.tif", i);
        written = WriteFile(eight / name, MakeSampleFile(2, i)) && written;
    }
    Check(written, "sample files written to " + work.string());

    auto run = [&](int jobs, const fs::path& src, const fs::path& dst) {
        return RunChild({options.qrfconvert, "-q", "-f", "-j", std::to_string(jobs), "-o", dst.string(),
                         src.string()});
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
    std::printf("  peak resident memory, one model-2 file, -j 1: %.1f MB (max of %d runs)\n", peakMb,
                options.processRounds);
    if (memoryOk) Judge("peak memory of one model-2 conversion (MB)", peakMb, 80.0, false, "MB");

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
        Judge("qrfconvert -j 2 speed-up over -j 1, eight model-2 files", j1.Median() / j2.Median(), 1.8, true,
              "x");
}

void PrintVerdicts() {
    std::printf("\n%-62s %9s %9s  %s\n", "target", "measured", "target", "verdict");
    for (const Verdict& v : verdicts) {
        const bool pass = v.higherIsBetter ? v.value >= v.target : v.value <= v.target;
        std::printf("%-62s %8.2f%s %s%6.2f%s  %s\n", v.what.c_str(), v.value, v.unit == "x" ? "x" : " ",
                    v.higherIsBetter ? ">=" : "<=", v.target, v.unit == "x" ? "x" : " ", pass ? "PASS" : "MISS");
    }
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) return 2;

    std::printf("klv_compare: our lossless codec and converter against dcmtk %s and LibRaw %s\n",
                DcmtkVersion(), LibRawVersion());
    std::printf("machine: %s\n", DescribeMachine().c_str());
    const double loadBefore = LoadAverage();
    std::printf("load average (1 min) at start: %.2f%s\n", loadBefore,
                loadBefore > 0.3 ? "  -- the machine is busy: expect noisy figures" : "");

    // Inputs: the model-2 sample file, its raw strip, and the strip's samples re-coded in both layouts.
    const std::vector<uint8_t> model2 = MakeSampleFile(2);
    const std::vector<uint8_t> model1 = MakeSampleFile(1);
    const std::span<const uint8_t> strip = FindRawStrip(model2);
    LosslessFrame stripFrame;
    std::printf("\ninputs:\n");
    if (strip.empty() || !KlvReadFrame(strip, stripFrame)) {
        std::printf("  the model-2 sample file has no readable raw strip\n");
        return 1;
    }
    const uint32_t mosaicWidth = static_cast<uint32_t>(stripFrame.samplesPerLine * stripFrame.components);
    std::vector<uint16_t> mosaic(stripFrame.SampleCount());
    double seconds = 0;
    std::vector<uint8_t> stripCopy(strip.begin(), strip.end());
    if (!KlvDecode(strip, mosaic, seconds) && !DcmtkDecode(stripCopy, mosaic, seconds)) {
        std::printf("  neither decoder reads the model-2 raw strip\n");
        return 1;
    }
    std::vector<uint8_t> stream2, stream1, dcmtk2, dcmtk1;
    const LosslessFrame frame2{static_cast<int32_t>(mosaicWidth / 2), stripFrame.lines, 12, 2};
    const LosslessFrame frame1{static_cast<int32_t>(mosaicWidth), stripFrame.lines, 12, 1};
    bool made = KlvEncode(mosaic, frame2, stream2, seconds) && KlvEncode(mosaic, frame1, stream1, seconds);
    made = DcmtkEncode(mosaic, frame2.samplesPerLine, frame2.lines, 2, dcmtk2, seconds) &&
           DcmtkEncode(mosaic, frame1.samplesPerLine, frame1.lines, 1, dcmtk1, seconds) && made;
    const std::vector<Stream> ours = {
        MakeStream("the model-2 raw strip", std::vector<uint8_t>(strip.begin(), strip.end()), mosaicWidth),
        MakeStream("klv stream 2 x 1524 x 2016", stream2, mosaicWidth),
        MakeStream("klv stream 1 x 3048 x 2016", stream1, mosaicWidth)};
    const std::vector<Stream> theirs = {MakeStream("dcmtk stream 2 x 1524 x 2016", dcmtk2, mosaicWidth),
                                        MakeStream("dcmtk stream 1 x 3048 x 2016", dcmtk1, mosaicWidth)};
    for (const auto* list : {&ours, &theirs})
        for (const Stream& s : *list)
            std::printf("  %-32s X %5d Y %5d P %2d Nf %d  %8zu bytes\n", s.name.c_str(), s.frame.samplesPerLine,
                        s.frame.lines, s.frame.precision, s.frame.components, s.bytes.size());

    std::printf("\nchecks (every decoder must reproduce the same samples before anything is timed):\n");
    Check(made, "streams encoded by klv and dcmtk");
    LibRawPeer libraw;
    CheckDecoders(ours, theirs, mosaic, libraw);
    Check(ConvertOnce(model2) >= 0, "QRFConvert converts the model-2 sample file");
    Check(ConvertOnce(model1) >= 0, "QRFConvert converts the model-1 sample file");
    if (failures != 0) {
        std::printf("\n%d check(s) failed: nothing is timed.\n", failures);
        return 1;
    }

    // The contenders, all on the buffers made above; outputs go to preallocated buffers.
    std::vector<uint16_t> out(mosaic.size());
    std::vector<uint8_t> scratch;
    std::vector<Stream> mutableOurs = ours; // dcmtk and LibRaw take mutable buffers
    std::vector<Contender> cs;
    auto klvDecode = [&](const Stream& s) {
        return [&out, &s] {
            double t = 0;
            return KlvDecode(s.bytes, out, t) ? t : -1.0;
        };
    };
    auto dcmtkDecode = [&](Stream& s) {
        return [&out, &s] {
            double t = 0;
            return DcmtkDecode(s.bytes, out, t) ? t : -1.0;
        };
    };
    auto librawUnpack = [&](Stream& s) {
        return [&libraw, &s] {
            double t = 0;
            return libraw.Unpack(s.dng, t) ? t : -1.0;
        };
    };
    auto klvEncode = [&](const LosslessFrame& f) {
        return [&mosaic, &scratch, f] {
            double t = 0;
            return KlvEncode(mosaic, f, scratch, t) ? t : -1.0;
        };
    };
    auto dcmtkEncode = [&](const LosslessFrame& f) {
        return [&mosaic, &scratch, f] {
            double t = 0;
            return DcmtkEncode(mosaic, f.samplesPerLine, f.lines, f.components, scratch, t) ? t : -1.0;
        };
    };
    Stream& raw = mutableOurs[0];
    Stream& two = mutableOurs[1];
    Stream& one = mutableOurs[2];
    cs.push_back({"decode 2c: klv", klvDecode(two), {}, 0});
    cs.push_back({"decode 2c: dcmtk", dcmtkDecode(two), {}, 0});
    cs.push_back({"decode 2c: LibRaw open+unpack", librawUnpack(two), {}, 0});
    cs.push_back({"decode 1c: klv", klvDecode(one), {}, 0});
    cs.push_back({"decode 1c: dcmtk", dcmtkDecode(one), {}, 0});
    cs.push_back({"decode 1c: LibRaw open+unpack", librawUnpack(one), {}, 0});
    cs.push_back({"encode 2c: klv", klvEncode(frame2), {}, 0});
    cs.push_back({"encode 2c: dcmtk", dcmtkEncode(frame2), {}, 0});
    cs.push_back({"encode 1c: klv", klvEncode(frame1), {}, 0});
    cs.push_back({"encode 1c: dcmtk", dcmtkEncode(frame1), {}, 0});
    cs.push_back({"model-2 raw strip: dcmtk decode", dcmtkDecode(raw), {}, 0});
    cs.push_back({"model-2 raw strip: klv decode", klvDecode(raw), {}, 0});
    cs.push_back({"QRFConvert model 2 (whole file)", [&model2] { return ConvertOnce(model2); }, {}, 0});
    cs.push_back({"QRFConvert model 1 (whole file)", [&model1] { return ConvertOnce(model1); }, {}, 0});

    std::printf("\ntiming: %d interleaved rounds (2c = 2 components x 1524 x 2016, 1c = 1 x 3048 x 2016, P 12)\n",
                options.rounds);
    RunRounds(cs, options.rounds);
    PrintTimes(cs);

    std::printf("\nratios (peer median / klv median; above 1 means klv is faster):\n");
    for (const char* layout : {"2c", "1c"}) {
        const std::string l = layout;
        const double dec = Ratio(cs, "decode " + l + ": dcmtk", "decode " + l + ": klv");
        const double lr = Ratio(cs, "decode " + l + ": LibRaw open+unpack", "decode " + l + ": klv");
        const double enc = Ratio(cs, "encode " + l + ": dcmtk", "encode " + l + ": klv");
        std::printf("  %s: decode vs dcmtk %.2fx, vs LibRaw %.2fx; encode vs dcmtk %.2fx\n", layout, dec, lr, enc);
        Judge("lossless decode " + l + ", speed vs dcmtk", dec, 2.5, true, "x");
        Judge("lossless encode " + l + ", speed vs dcmtk", enc, 4.0, true, "x");
    }
    const double whole = Ratio(cs, "QRFConvert model 2 (whole file)", "model-2 raw strip: dcmtk decode");
    std::printf("  QRFConvert model 2 takes %.2fx the time dcmtk needs to decode its raw strip\n", whole);
    Judge("QRFConvert model 2 / dcmtk decode of its strip (time)", whole, 1.5, false, "x");
    Judge("  stretch", whole, 1.0, false, "x");

    if (options.processes) {
        std::error_code ec;
        const fs::path work = fs::temp_directory_path() / ("klv_compare." + std::to_string(getpid()));
        fs::create_directories(work, ec);
        MeasureProcesses(options, work);
        fs::remove_all(work, ec);
    }

    const double loadAfter = LoadAverage();
    std::printf("\nload average (1 min) at end: %.2f%s\n", loadAfter,
                loadAfter > 1.3 ? "  -- other work ran alongside: treat the figures as noisy" : "");
    PrintVerdicts();
    if (failures != 0) {
        std::printf("\n%d check(s) failed.\n", failures);
        return 1;
    }
    return 0;
}
