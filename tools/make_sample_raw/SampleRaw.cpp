// Sample raw file assembly: the raw strip coded by the library's lossless writer, then the TIFF structure
// around it (strips first, then the sub-IFDs, the private IFD and IFD0 that point to them).
#include "SampleRaw.h"

#include "TiffBuilder.h"
#include "pipeline/JpegWrappers.h"

#include <cctype>

namespace {

using Entries = std::vector<TiffBuilder::Entry>;

// Items alternate a tab and a line feed as ends, so with the default shot the text opens "Shooting
// Mode: Program\tFlash Mode: No flash\nWhite balance: Auto\t" and closes with "Quality: RAW\n".
std::string SettingsText(const SampleShot &shot)
{
    // Items are "key: value", ended by a tab or a line feed, as the camera writes them.
    return "Shooting Mode: Program\tFlash Mode: " + shot.flashMode + "\nWhite balance: " + shot.whiteBalance +
           "\tDrive Mode: " + shot.driveMode + "\nFocus Mode: " + shot.focusMode + "\tQuality: RAW\n";
}

// A non-empty rawStream is taken as the strip unchanged, skipping both the size check and the
// writer, so tests can plant any stream; otherwise any components value but 1 counts as 2, and the
// frame width is the mosaic width over the component count, each frame row carrying two
// neighbouring sites side by side.
bool CodeRawStrip(const SampleRawOptions &options, const SampleContent &content, std::vector<uint8_t> &strip,
                  std::string &error)
{
    if (!content.rawStream.empty()) {
        strip = content.rawStream;
        return true;
    }
    const int components = options.components == 1 ? 1 : 2;
    // An odd width with two components is refused here, since halving it would drop the last
    // column.
    if (content.mosaic.size() != size_t{content.width} * content.height || content.width % components != 0) {
        error = "the mosaic does not have the size its width and height give";
        return false;
    }
    JpegBitstream stream;
    if (!EncodeLosslessJpeg(content.mosaic.data(), static_cast<int32_t>(content.width / components),
                            static_cast<int32_t>(content.height), options.precision, components, stream)) {
        error = "the lossless JPEG writer could not code the mosaic (precision must be 9 to 16)";
        return false;
    }
    const bool kept = KeepBitstream(stream, strip);
    if (!kept) {
        error = "the lossless JPEG writer's stream could not be released";
    }
    return kept;
}

// The offset this returns is what IFD0's tag 33424 points to; only the custom white (2124) is
// written as SRATIONAL, the apertures as plain RATIONAL.
uint32_t AppendPrivateIfd(TiffBuilder &tiff, const SampleShot &shot, const SampleContent &content)
{
    // The three white pairs are copied into a vector so they reach Rationals as one span of three.
    std::vector<SampleRational> white(shot.customWhite.begin(), shot.customWhite.end());
    return tiff.AppendIfd(Entries{
        tiff.Long(1005, content.width),
        tiff.Long(1006, content.height),
        tiff.Ascii(1009, SettingsText(shot)),
        tiff.Rationals(1016, std::span(&shot.maxAperture, 1), false),
        tiff.Rationals(1017, std::span(&shot.minAperture, 1), false),
        tiff.Shorts(1039, content.columnOffsets),
        tiff.Shorts(1040, content.rowOffsets),
        tiff.Rationals(2124, white, true),
        tiff.Bytes(2408, content.blockGains),
    });
}

// stripOffset and stripSize must come from an AppendBlock call made before this IFD; rows per
// strip (278) equals the height, so the whole mosaic is one strip whose bit depth (258) is the
// lossless precision.
uint32_t AppendRawSubIfd(TiffBuilder &tiff, const SampleRawOptions &options, const SampleContent &content,
                         uint32_t stripOffset, uint32_t stripSize)
{
    // With the 2 x 2 repeat, the first row reads green, red and the second blue, green, as in the
    // site table MakeMosaic codes the mosaic with.
    const uint8_t cfaPattern[4] = {1, 0, 2, 1}; // green red / blue green
    const uint16_t cfaRepeat[2] = {2, 2};
    return tiff.AppendIfd(Entries{
        tiff.Long(254, 0),
        tiff.Long(256, content.width),
        tiff.Long(257, content.height),
        tiff.Short(258, static_cast<uint16_t>(options.precision)),
        tiff.Short(259, 7),     // JPEG
        tiff.Short(262, 32803), // colour filter array
        tiff.Long(273, stripOffset),
        tiff.Short(277, 1),
        tiff.Long(278, content.height),
        tiff.Long(279, stripSize),
        tiff.Shorts(291, content.curve),
        tiff.Shorts(33421, cfaRepeat),
        tiff.Bytes(33422, cfaPattern),
    });
}

// The picture is three 8-bit samples, uncompressed (259 = 1), RGB (262 = 2), in one strip. Entries
// that need offsets (strip, sub-IFDs, private IFD) are added by WriteSampleRaw once known, and the
// order here does not matter because AppendIfd sorts by tag.
Entries Ifd0Entries(const TiffBuilder &tiff, const SampleShot &shot, const SampleContent &content)
{
    const uint16_t bits[3] = {8, 8, 8};
    Entries e{
        tiff.Long(254, 0),
        tiff.Long(256, kSampleSceneWidth),
        tiff.Long(257, kSampleSceneHeight),
        tiff.Shorts(258, bits),
        tiff.Short(259, 1),
        tiff.Short(262, 2),
        tiff.Ascii(270, shot.description),
        tiff.Ascii(271, shot.make),
        tiff.Ascii(272, content.modelText),
        tiff.Short(277, 3),
        tiff.Long(278, kSampleSceneHeight),
        tiff.Short(284, 1),
        tiff.Ascii(305, shot.software),
        tiff.Ascii(306, shot.dateTime),
        tiff.Ascii(315, shot.artist),
        tiff.Ascii(33405, shot.serial),
        tiff.Rationals(33434, std::span(&shot.exposureTime, 1), false),
        tiff.Rationals(33437, std::span(&shot.fNumber, 1), false),
        tiff.Short(34850, shot.exposureProgram),
        tiff.Short(34859, shot.selfTimerMode),
        tiff.Ascii(36867, shot.dateTime),
        tiff.Rationals(37380, std::span(&shot.exposureBias, 1), true),
        tiff.Short(37383, shot.meteringMode),
        tiff.Short(37384, shot.lightSource),
        tiff.Rationals(37386, std::span(&shot.focalLength, 1), false),
        tiff.Long(37393, shot.imageNumber),
        tiff.Rationals(37397, std::span(&shot.exposureIndex, 1), false),
    };
    if (shot.flash) {
        e.push_back(tiff.Short(37385, *shot.flash));
    }
    return e;
}

} // namespace

// The scene this fills always has the 156 x 104 size that MakeSampleContent checks before taking a
// given scene instead of the synthetic one.
bool ReadPpmScene(const std::vector<uint8_t> &ppm, std::vector<uint8_t> &scene, std::string &error)
{
    // Header: "P6", width, height, maxval, each separated by white space (comments after '#'), then one
    // white-space byte and the pixels.
    size_t pos = 0;
    // A '#' skips up to the line feed, which the next pass then steps over as white space.
    const auto skipSpace = [&] {
        while (pos < ppm.size() && (std::isspace(ppm[pos]) || ppm[pos] == '#')) {
            if (ppm[pos] == '#') {
                while (pos < ppm.size() && ppm[pos] != '\n') {
                    ++pos;
                }
            } else {
                ++pos;
            }
        }
    };
    // Returns false when no digit is read. Digits stop being taken once the value reaches 100000,
    // so it never exceeds 999999 (99999 * 10 + 9) and cannot wrap.
    const auto number = [&](uint32_t &value) {
        skipSpace();
        value = 0;
        const size_t start = pos;
        while (pos < ppm.size() && std::isdigit(ppm[pos]) && value < 100000) {
            value = value * 10 + (ppm[pos++] - '0');
        }
        return pos > start;
    };
    uint32_t width = 0, height = 0, maxval = 0;
    if (ppm.size() < 2 || ppm[0] != 'P' || ppm[1] != '6') {
        error = "not a binary PPM file (it must start with P6)";
        return false;
    }
    pos = 2;
    // maxval must be 255 because each sample is read as one byte; pos at the end means the
    // separator byte before the pixels is missing.
    if (!number(width) || !number(height) || !number(maxval) || width == 0 || height == 0 || maxval != 255 ||
        pos >= ppm.size()) {
        error = "the PPM header is not understood (a width, a height and maxval 255 are needed)";
        return false;
    }
    // skipSpace cannot be used here: the first pixel bytes may themselves be white-space or '#'
    // values.
    ++pos; // the single white-space byte before the pixels
    // pos is below the size here, so the subtraction cannot wrap, and the 64-bit product of two
    // values under a million cannot overflow.
    if (ppm.size() - pos < uint64_t{width} * height * 3) {
        error = "the PPM file is shorter than its width and height say";
        return false;
    }
    // Nearest pixel: sx = x * width / 156, so a 312-pixel-wide file takes every other column and a
    // 78-wide one repeats each column twice.
    scene.resize(size_t{kSampleSceneWidth} * kSampleSceneHeight * 3);
    for (uint32_t y = 0; y < kSampleSceneHeight; ++y) {
        for (uint32_t x = 0; x < kSampleSceneWidth; ++x) {
            const size_t sx = size_t{x} * width / kSampleSceneWidth,
                         sy = size_t{y} * height / kSampleSceneHeight;
            for (int c = 0; c < 3; ++c) {
                scene[(size_t{y} * kSampleSceneWidth + x) * 3 + c] = ppm[pos + (sy * width + sx) * 3 + c];
            }
        }
    }
    return true;
}

// Layout order matters: the strips go first, then both sub-IFDs and the private IFD, and IFD0
// last, because IFD0 holds the offsets of everything else.
bool WriteSampleRaw(const SampleRawOptions &options, const SampleContent &content, std::vector<uint8_t> &file,
                    std::string &error)
{
    std::vector<uint8_t> rawStrip;
    if (!CodeRawStrip(options, content, rawStrip, error)) {
        return false;
    }
    TiffBuilder tiff(options.bigEndian);
    const uint32_t pictureOffset = tiff.AppendBlock(content.picture);
    const uint32_t rawOffset = tiff.AppendBlock(rawStrip);
    // The first sub-IFD carries only NewSubfileType 1; the raw data is always in the second.
    const uint32_t subIfd0 = tiff.AppendIfd(Entries{tiff.Long(254, 1)}); // reduced-resolution placeholder
    const uint32_t subIfd1 =
        AppendRawSubIfd(tiff, options, content, rawOffset, static_cast<uint32_t>(rawStrip.size()));
    const uint32_t privateIfd = AppendPrivateIfd(tiff, options.shot, content);

    Entries ifd0 = Ifd0Entries(tiff, options.shot, content);
    const uint32_t subIfds[2] = {subIfd0, subIfd1};
    ifd0.push_back(tiff.Long(273, pictureOffset));
    ifd0.push_back(tiff.Long(279, static_cast<uint32_t>(content.picture.size())));
    ifd0.push_back(tiff.Longs(330, subIfds));
    ifd0.push_back(tiff.Long(33424, privateIfd));
    const uint32_t ifd0Offset = tiff.AppendIfd(std::move(ifd0));
    // Finish writes the header pointing at IFD0.
    file = tiff.Finish(ifd0Offset);
    return true;
}

bool MakeSampleRaw(const SampleRawOptions &options, std::vector<uint8_t> &file, std::string &error)
{
    return WriteSampleRaw(options, MakeSampleContent(options), file, error);
}
