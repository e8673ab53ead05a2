// make_sample_raw: writes a sample camera raw file of either supported model, for trying out and testing
// the converter.
#include "KlvVersion.h"
#include "SampleRaw.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>

namespace {

// Printed as is by -h or --help. The ranges it lists for --precision, --curve-gamma and
// --curve-top are the ones Apply checks, so a change to one belongs in both.
const char *const kUsage = R"(Usage: make_sample_raw [options] -o FILE.tif

Writes a camera raw file of the ZYL T7100C (model 1) or ZYL T7700C (model 2) as the converter reads it:
the 156 x 104 RGB picture in IFD0, the sensor mosaic as a lossless JPEG strip in the second sub-IFD,
and the calibration tables and camera-settings text in the private IFD. The picture is a built-in scene
of colour patches and gradients, or a PPM file; the mosaic is a noisy sensor image behind it.

File:
  -o, --output FILE        where to write the raw file (required)
  --model 1|2              camera model (default 1)
  --byte-order II|MM       little-endian (II, default) or big-endian (MM)
  --ppm FILE               take the picture from a binary PPM (P6, maxval 255), scaled to 156 x 104
  --components 1|2         lossless frame of 2 components of half the width (default) or 1 component
  --precision P            lossless sample precision, 11 to 16 (default 12)
  --seed N                 seed of the noise and fixed pattern (default 1)

Sensor and response curve:
  --noise mild|sensor      mild: a light noise that keeps the data compressible (default); sensor: shot
                           noise growing with the signal plus read noise, both scaled by --iso / 100
  --read-noise R           read noise at ISO 100, standard deviation in linear units (default 2)
  --curve-gamma G          GrayResponseCurve: code i gives top * (i / 1024)^G, at most 4095; 1 to 3
                           (default 2)
  --curve-top N            the curve's value at code 1024, 256 to 65535 (default 4096): 1024 with gamma 1
                           is the identity, 4096 stretches the 1025 levels four times over

Shot (IFD0 tags):
  --make TEXT              Make (default "Vardo")
  --description TEXT       ImageDescription
  --software TEXT          Software (default "1.3.0")
  --artist TEXT            Artist
  --serial TEXT            tag 33405, e.g. "SN-12345"
  --date "YYYY:MM:DD hh:mm:ss"   DateTime and DateTimeOriginal
  --exposure N/D           ExposureTime (default 1/160)
  --fnumber N/D            FNumber (default 56/10)
  --iso N/D                ExposureIndex (default 100/1)
  --bias N/D               ExposureBiasValue, signed (default 0/1)
  --focal N/D              FocalLength (default 180/10)
  --program N              ExposureProgram (default 2)
  --metering N             MeteringMode (default 5)
  --light-source N         LightSource (default 0)
  --flash N                Flash; without it the tag is left out
  --self-timer N           SelfTimerMode (default 0)
  --image-number N         ImageNumber (default 1)
  --max-aperture N/D       private tag 1016 (default 28/10)
  --min-aperture N/D       private tag 1017 (default 220/10)
  --custom-white R/G/B     private tag 2124, three rationals over 1 (default 512/1024/2048)

Camera settings (words of the settings text):
  --flash-mode TEXT        "Flash Mode" (default "No flash")
  --white-balance TEXT     "White balance": Auto, Preset, Custom, Daylight, Tungsten, Fluorescent, Flash
  --drive-mode TEXT        "Drive Mode": Single or Continuous
  --focus-mode TEXT        "Focus Mode": Hold Once, Keep Track or Manual

  -h, --help               show this text
  --version                show the version
)";

// Parses a base-10 signed integer and accepts it only when the whole text is used: "12" passes,
// "12x" fails. Leading blanks are skipped by strtoll, so " 12" passes too. value is written even
// when false is returned.
bool ParseNumber(const std::string &text, long long &value)
{
    char *end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    // Without the empty check, "" would pass as 0, because strtoll leaves end on the terminator.
    return !text.empty() && *end == '\0';
}

// Same whole-text rule as ParseNumber, plus the inclusive range [low, high]. With 1..3, "2.5"
// passes and "3.1" fails. "inf" fails because it is above high. value is written even on failure.
bool ParseReal(const std::string &text, double low, double high, double &value)
{
    char *end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && value >= low && value <= high; // false for NaN too
}

bool ParseRational(const std::string &text, SampleRational &value)
{
    // With no slash, substr(0, npos) takes the whole text and d stays 1, so "7" gives 7/1. "1/160"
    // gives n=1, d=160. "1/" fails on the empty denominator, and "1/2/3" fails because "2/3" is
    // not a number.
    const size_t slash = text.find('/');
    long long n = 0, d = 1;
    if (!ParseNumber(text.substr(0, slash), n) ||
        (slash != std::string::npos && !ParseNumber(text.substr(slash + 1), d))) {
        return false;
    }
    value = {static_cast<int32_t>(n), static_cast<int32_t>(d)};
    return true;
}

// Reads the whole file as bytes. A file that cannot be opened leaves the stream failed, so false
// is returned with bytes empty.
bool ReadFile(const std::string &path, std::vector<uint8_t> &bytes)
{
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return static_cast<bool>(in) || in.eof();
}

// main uses UnknownOption, as opposed to BadValue, to word the error for a last argument that has
// no value.
enum class Applied { Yes, BadValue, UnknownOption };

// Applies one option with its value; with a reason when the value or the option is not understood.
Applied Apply(const std::string &name, const std::string &value, SampleRawOptions &o, std::string &error)
{
    // The maps below are rebuilt on every call and point into o. They are only valid during this
    // call.
    SampleShot &s = o.shot;
    // These options are stored verbatim with no check, so an empty value is accepted.
    std::map<std::string, std::string *> texts{{"--make", &s.make},
                                               {"--description", &s.description},
                                               {"--software", &s.software},
                                               {"--artist", &s.artist},
                                               {"--serial", &s.serial},
                                               {"--date", &s.dateTime},
                                               {"--flash-mode", &s.flashMode},
                                               {"--white-balance", &s.whiteBalance},
                                               {"--drive-mode", &s.driveMode},
                                               {"--focus-mode", &s.focusMode}};
    // Parsed by ParseRational; a plain number means that number over 1.
    std::map<std::string, SampleRational *> rationals{
        {"--exposure", &s.exposureTime},   {"--fnumber", &s.fNumber},   {"--iso", &s.exposureIndex},
        {"--bias", &s.exposureBias},       {"--focal", &s.focalLength}, {"--max-aperture", &s.maxAperture},
        {"--min-aperture", &s.minAperture}};
    std::map<std::string, uint16_t *> shorts{{"--program", &s.exposureProgram},
                                             {"--metering", &s.meteringMode},
                                             {"--light-source", &s.lightSource},
                                             {"--self-timer", &s.selfTimerMode}};
    // Scratch number shared by the branches that parse an integer.
    long long n = 0;
    // Lookup order: free text, rationals, 16-bit numbers, then the named options one by one. A
    // name in none of them ends as UnknownOption.
    if (auto t = texts.find(name); t != texts.end()) {
        *t->second = value;
    } else if (auto r = rationals.find(name); r != rationals.end()) {
        if (!ParseRational(value, *r->second)) {
            error = name + " needs a rational such as 1/160, not \"" + value + "\"";
            return Applied::BadValue;
        }
    } else if (auto sh = shorts.find(name); sh != shorts.end()) {
        // The range keeps the cast below exact: "70000" and "-1" are rejected rather than wrapped.
        if (!ParseNumber(value, n) || n < 0 || n > 65535) {
            error = name + " needs a number from 0 to 65535, not \"" + value + "\"";
            return Applied::BadValue;
        }
        *sh->second = static_cast<uint16_t>(n);
    } else if (name == "--flash") {
        if (!ParseNumber(value, n) || n < 0 || n > 65535) {
            error = "--flash needs a number from 0 to 65535";
            return Applied::BadValue;
        }
        s.flash = static_cast<uint16_t>(n);
    } else if (name == "--image-number") {
        // The ll suffix keeps the comparison in long long, so values up to 4294967295 fit
        // uint32_t.
        if (!ParseNumber(value, n) || n < 0 || n > 0xFFFFFFFFll) {
            error = "--image-number needs a number from 0 to 4294967295";
            return Applied::BadValue;
        }
        s.imageNumber = static_cast<uint32_t>(n);
    } else if (name == "--model") {
        // Only the exact strings are accepted, so "01" or " 1" fail here even though the numeric
        // options would take them.
        if (value != "1" && value != "2") {
            error = "--model is 1 (ZYL T7100C) or 2 (ZYL T7700C)";
            return Applied::BadValue;
        }
        o.model = value == "1" ? 1 : 2;
    } else if (name == "--byte-order") {
        if (value != "II" && value != "MM") {
            error = "--byte-order is II (little-endian) or MM (big-endian)";
            return Applied::BadValue;
        }
        o.bigEndian = value == "MM";
    } else if (name == "--components") {
        if (value != "1" && value != "2") {
            error = "--components is 1 or 2";
            return Applied::BadValue;
        }
        o.components = value == "1" ? 1 : 2;
    } else if (name == "--precision") {
        // The lower bound of 11 is the one the usage text gives.
        if (!ParseNumber(value, n) || n < 11 || n > 16) {
            error = "--precision must lie in 11..16 (the corrected samples need 11 bits or more)";
            return Applied::BadValue;
        }
        o.precision = static_cast<int>(n);
    } else if (name == "--seed") {
        if (!ParseNumber(value, n) || n < 0 || n > 0xFFFFFFFFll) {
            error = "--seed needs a number from 0 to 4294967295";
            return Applied::BadValue;
        }
        o.seed = static_cast<uint32_t>(n);
    } else if (name == "--noise") {
        if (value != "mild" && value != "sensor") {
            error = "--noise is mild or sensor";
            return Applied::BadValue;
        }
        o.noise.sensor = value == "sensor";
    } else if (name == "--read-noise") {
        // ParseReal writes straight into the option, so a rejected value stays in o. main exits on
        // BadValue, so that value is never used.
        if (!ParseReal(value, 0.0, 1000.0, o.noise.readNoise)) {
            error = "--read-noise needs a number from 0 to 1000, not \"" + value + "\"";
            return Applied::BadValue;
        }
    } else if (name == "--curve-gamma") {
        if (!ParseReal(value, 1.0, 3.0, o.curve.gamma)) {
            error = "--curve-gamma needs a number from 1 to 3, not \"" + value + "\"";
            return Applied::BadValue;
        }
    } else if (name == "--curve-top") {
        if (!ParseReal(value, 256.0, 65535.0, o.curve.top)) {
            error = "--curve-top needs a number from 256 to 65535, not \"" + value + "\"";
            return Applied::BadValue;
        }
    } else if (name == "--custom-white") {
        // a is the first slash and b the second. When there is no slash, the search starts at npos
        // and b is npos too, which fails the check before any substr runs. Worked example,
        // "512/1024/2048": a=3, b=8, giving r="512", g=substr(4,4)="1024", bl=substr(9)="2048".
        // "1/2/3/4" fails because bl is "3/4", and "1//2" fails on the empty middle part.
        const size_t a = value.find('/'), b = value.find('/', a == std::string::npos ? a : a + 1);
        long long r = 0, g = 0, bl = 0;
        if (b == std::string::npos || !ParseNumber(value.substr(0, a), r) ||
            !ParseNumber(value.substr(a + 1, b - a - 1), g) || !ParseNumber(value.substr(b + 1), bl)) {
            error = "--custom-white needs three numbers such as 512/1024/2048";
            return Applied::BadValue;
        }
        // Each of the three is stored over denominator 1.
        s.customWhite = {{{int32_t(r), 1}, {int32_t(g), 1}, {int32_t(bl), 1}}};
    } else if (name == "--ppm") {
        std::vector<uint8_t> ppm;
        // An empty file is reported as unreadable before any PPM parsing is tried.
        if (!ReadFile(value, ppm) || ppm.empty()) {
            error = "cannot read the PPM file " + value;
            return Applied::BadValue;
        }
        std::string reason;
        // ReadPpmScene fills o.scene, or gives the reason, which is prefixed with the file's path.
        if (!ReadPpmScene(ppm, o.scene, reason)) {
            error = value + ": " + reason;
            return Applied::BadValue;
        }
    } else {
        error = "unknown option " + name + " (see --help)";
        return Applied::UnknownOption;
    }
    return Applied::Yes;
}

} // namespace

int main(int argc, char **argv)
{
    // Every option not given keeps SampleRawOptions' default. A repeated option overwrites the
    // earlier one, so the last one wins.
    SampleRawOptions options;
    std::string output;
    // Every option except -h, -v and --version takes exactly one value, which is consumed as the
    // next argument. Options are acted on in order: "--model 3 --help" fails on the model before
    // help is seen. "--make --help" sets Make to "--help".
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "-h" || name == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (name == "--version") {
            std::cout << "make_sample_raw " KLV_VERSION "\n";
            return 0;
        }
        // -o is handled here, not in Apply, which would call it unknown. That is why it is left
        // out of the scratch call below.
        const bool isOutput = name == "-o" || name == "--output";
        std::string error;
        if (i + 1 >= argc) {
            // The last argument: an unknown option is named as such (tried on a scratch copy with an empty
            // value), a known one is missing its value.
            SampleRawOptions scratch;
            // An empty value is accepted by the text options and rejected by the others, so only a
            // truly unknown name comes back as UnknownOption. The scratch copy keeps that trial
            // out of options, e.g. an attempt to read a PPM named "".
            if (!isOutput && Apply(name, "", scratch, error) == Applied::UnknownOption) {
                std::cerr << "make_sample_raw: " << error << "\n";
            } else {
                std::cerr << "make_sample_raw: " << name << " needs a value (see --help)\n";
            }
            // Exit 2 is for command-line mistakes; 1 is for a failure to build or write the file.
            return 2;
        }
        const std::string value = argv[++i];
        if (isOutput) {
            output = value;
        } else if (Apply(name, value, options, error) != Applied::Yes) {
            std::cerr << "make_sample_raw: " << error << "\n";
            return 2;
        }
    }
    // Also catches an explicit empty name such as -o "".
    if (output.empty()) {
        std::cerr << "make_sample_raw: name the file to write with -o FILE.tif (see --help)\n";
        return 2;
    }
    std::vector<uint8_t> file;
    std::string error;
    // The whole file is built in memory first, so nothing is written when building fails.
    if (!MakeSampleRaw(options, file, error)) {
        std::cerr << "make_sample_raw: " << error << "\n";
        return 1;
    }
    // If the file cannot be opened, the write does nothing and leaves out failed. The single check
    // below therefore covers both opening and writing.
    std::ofstream out(output, std::ios::binary);
    out.write(reinterpret_cast<const char *>(file.data()), static_cast<std::streamsize>(file.size()));
    if (!out) {
        std::cerr << "make_sample_raw: cannot write " << output
                  << " (check the folder exists and is writable)\n";
        return 1;
    }
    return 0;
}
