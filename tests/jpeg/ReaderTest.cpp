// The reader through its public calls: streams of an independent encoder (dcmtk, committed fixtures), of the
// codec's writer, and hand-built streams for restarts, predictors, point transform and every rejection.
#include "ReaderStreamBuilder.h"
#include "WriterSupport.h"

#include "jpeg/jpg.h"
#include "jpeg/jpgRCore.h"
#include "jpeg/jpgShare.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Gathers what Decode learns: the open status, the first failing line status, the frame values the
// reader reports, and every delivered sample widened to 16 bits so tests can compare it with
// ReaderImage::samples directly.
struct Decoded {
    JpgStatus open = JPG_OK;
    // Stays JPG_OK when every line call succeeds; otherwise it holds the status of the first
    // failing call, and the calls after that one are not made.
    JpgStatus lines = JPG_OK; // first failure of the line calls
    int width = 0;
    int height = 0;
    int channels = 0;
    int bits = 0;
    std::vector<uint16_t> samples;
};

// Opens, reports and delivers every line in calls of the given line counts (one call when empty), with
// the line routines for any processor when plainRoutines is set.
Decoded Decode(const std::vector<uint8_t> &stream, uint32_t flags = 0, std::vector<int> split = {},
               bool plainRoutines = false)
{
    // Delivers lines in the order of `split` into one buffer that holds the whole image. Each call
    // writes just after the lines already delivered, so several calls give the same bytes as a
    // single call.
    Decoded out;
    JpgHandle handle = nullptr;
    out.open = jpgReadPrologFromMemory(stream.data(), static_cast<int32_t>(stream.size()), flags, &handle);
    if (out.open != JPG_OK)
        return out;
    // Set right after the open and before any line call. Tests that pass both values check that
    // the two kinds of line routine produce identical samples.
    handle->reader->plainRoutines = plainRoutines;
    jpgReadGetImageSize(handle, &out.width, &out.height);
    jpgReadGetNumberOfChannels(handle, &out.channels);
    jpgReadGetBitsPerSample(handle, &out.bits);
    // Samples of 8 bits or fewer take one byte each, wider ones two. For example, 12 bits with 3
    // channels and width 29 gives perLine 87 and a stride of 174 bytes.
    const int bytes = out.bits <= 8 ? 1 : 2;
    const int perLine = out.width * out.channels;
    // Zero-filled and sized for every line. Lines that a failed call never delivered still read
    // back as zeros.
    std::vector<uint8_t> buffer(static_cast<size_t>(perLine) * bytes * out.height);
    // An empty split means one call that asks for all `height` lines.
    if (split.empty())
        split = {out.height};
    int done = 0;
    for (int count : split) {
        // The line count is this call's count and the stride is perLine × bytes. The fourth field
        // is channels × bytes × 8. The data pointer is advanced past the `done` lines already
        // delivered, and the size is what remains of the buffer from there. A zero count, as in
        // {1, 0, 2, 3}, is passed through unchanged.
        JpgRect rect{out.width,
                     count,
                     perLine * bytes,
                     out.channels * bytes * 8,
                     out.channels,
                     out.bits,
                     buffer.data() + static_cast<size_t>(done) * perLine * bytes,
                     static_cast<int32_t>(buffer.size() - static_cast<size_t>(done) * perLine * bytes)};
        const JpgStatus status = jpgReadSpatialToRect(handle, &rect, count);
        if (status != JPG_OK) {
            out.lines = status;
            break;
        }
        // Advances only after a successful call, so the next rectangle starts at the first line
        // not yet written.
        done += count;
    }
    // The epilog is expected to succeed even after a failed line call, so every path releases the
    // handle this way.
    EXPECT_EQ(jpgReadEpilog(handle), JPG_OK);
    // Reads back buffer.size() / bytes samples. Two-byte samples are copied in the machine's byte
    // order, which is how the reader stores them.
    for (size_t i = 0; i < buffer.size() / bytes; ++i) {
        uint16_t value = buffer[i];
        if (bytes == 2)
            std::memcpy(&value, buffer.data() + 2 * i, 2);
        out.samples.push_back(value);
    }
    return out;
}

// Builds an image with the ReaderImage defaults (predictor 1, no point transform, no restarts).
// The seed makes the samples repeatable, and tests vary it to get different content.
ReaderImage Image(int width, int height, int components, int precision, uint32_t seed = 1)
{
    ReaderImage image;
    image.width = width;
    image.height = height;
    image.components = components;
    image.precision = precision;
    image.samples = MakeSamples(width, height, components, precision, seed);
    return image;
}

// Reports only the open status. A handle is released whenever the open produced one, including
// after a failure.
JpgStatus OpenStatus(const std::vector<uint8_t> &stream, uint32_t flags = 0)
{
    JpgHandle handle = nullptr;
    const JpgStatus status =
        jpgReadPrologFromMemory(stream.data(), static_cast<int32_t>(stream.size()), flags, &handle);
    if (handle != nullptr)
        jpgReadEpilog(handle);
    return status;
}

// Concatenates byte vectors in the given order, so a test can assemble a stream from markers and
// segments.
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

const std::vector<uint8_t> kSoi = {0xFF, 0xD8};
const std::vector<uint8_t> kEoi = {0xFF, 0xD9};
// Frame component specification: identifier 1, sampling factors H = V = 1, quantization table 0.
const std::vector<uint8_t> kGreyComponent = {1, 0x11, 0};
// Quantization table 0, all entries 1.
const std::vector<uint8_t> kDqtTable0 = [] {
    // The first content byte is Pq/Tq = 0, meaning 8-bit entries in table 0. The 64 entries that
    // follow are 1.
    std::vector<uint8_t> content(65, 1);
    content[0] = 0x00;
    return Segment(0xFFDB, content);
}();

// Takes (Cs, Td/Ta) byte pairs, puts Ns = pairs / 2 in front, and appends Ss, Se = 0 and Ah/Al.
// For example, Sos({1, 0x00}) yields the content {1, 1, 0x00, 1, 0, 0}. The default Ss of 1
// selects predictor 1 in a lossless scan.
std::vector<uint8_t> Sos(std::vector<uint8_t> pairs, uint8_t ss = 1, uint8_t ahal = 0)
{
    pairs.insert(pairs.begin(), static_cast<uint8_t>(pairs.size() / 2));
    pairs.push_back(ss);
    pairs.push_back(0);
    pairs.push_back(ahal);
    return Segment(0xFFDA, pairs);
}

} // namespace

TEST(JpegReader, DecodesStreamsOfAnIndependentEncoderExactly)
{
    struct Fixture {
        const char *name;
        int precision;
        int channels;
        int predictor;
        int pointTransform;
    };
    // Made by fixtures/make_fixtures.sh with dcmtk's lossless encoder.
    const Fixture fixtures[] = {
        {"gray8_sv1", 8, 1, 1, 0},         {"gray8_sv7", 8, 1, 7, 0},
        {"gray16_12bit_sv4", 16, 1, 4, 0}, {"gray16_12bit_sv2_pt1", 16, 1, 2, 1},
        {"gray16_sv3", 16, 1, 3, 0},       {"gray16_sv5_pt2", 16, 1, 5, 2},
        {"gray16_sv6", 16, 1, 6, 0},       {"rgb8_sv4", 8, 3, 4, 0},
    };
    // Each fixture is a .jpg stream with its expected samples in a matching .raw file. The
    // assertion below stops the loop at the first fixture that cannot be read.
    for (const Fixture &f : fixtures) {
        const std::vector<uint8_t> stream = ReadFixture(std::string(f.name) + ".jpg");
        const std::vector<uint8_t> raw = ReadFixture(std::string(f.name) + ".raw");
        ASSERT_FALSE(stream.empty()) << f.name;
        // The fixtures must end in EOI, because Decode opens with flags 0.
        // MissingEoiFailsToOpenOnlyWhenTheOpenLooksForIt shows that flags 0 refuses a stream
        // without EOI.
        ASSERT_EQ(stream[stream.size() - 1], 0xD9) << f.name;
        const Decoded d = Decode(stream);
        ASSERT_EQ(d.open, JPG_OK) << f.name;
        ASSERT_EQ(d.lines, JPG_OK) << f.name;
        EXPECT_EQ(d.bits, f.precision) << f.name;
        EXPECT_EQ(d.channels, f.channels) << f.name;
        // The .raw file holds one byte per sample, or two when the precision is above 8.
        ASSERT_EQ(raw.size(), d.samples.size() * (f.precision > 8 ? 2 : 1)) << f.name;
        for (size_t i = 0; i < d.samples.size(); ++i) {
            // Two-byte raw samples are little-endian. The expected value is shifted right by Pt
            // because the reader delivers samples in the reduced range. For example, with Pt 2 a
            // raw 1000 is expected as 250.
            const uint32_t value = f.precision > 8 ? raw[2 * i] | raw[2 * i + 1] << 8 : raw[i];
            ASSERT_EQ(d.samples[i], value >> f.pointTransform) << f.name << " sample " << i;
        }
    }
}

TEST(JpegReader, RoundTripsTheLosslessWriterForEveryPrecisionAndComponentCount)
{
    // Covers every precision from 2 to 16 with 1 to 4 channels. Each pair gets its own seed, bits
    // × 10 + channels.
    for (int bits = 2; bits <= 16; ++bits) {
        for (int channels = 1; channels <= 4; ++channels) {
            const std::vector<uint16_t> samples = MakeSamples(29, 7, channels, bits, bits * 10 + channels);
            std::vector<uint8_t> pixels;
            for (uint16_t s : samples) {
                // Packs the samples as the writer's input: one byte each up to 8 bits, otherwise
                // two bytes in the machine's order.
                if (bits <= 8) {
                    pixels.push_back(static_cast<uint8_t>(s));
                } else {
                    uint8_t two[2];
                    std::memcpy(two, &s, 2);
                    pixels.insert(pixels.end(), two, two + 2);
                }
            }
            const std::vector<uint8_t> stream = EncodeLossless(pixels, 29, 7, channels, bits);
            // The 7 lines are read in calls of 3 and 4, so the second call resumes in the middle
            // of the scan.
            const Decoded d = Decode(stream, 0, {3, 4});
            ASSERT_EQ(d.open, JPG_OK) << bits << " bits, " << channels << " channels";
            ASSERT_EQ(d.lines, JPG_OK) << bits << " bits, " << channels << " channels";
            EXPECT_EQ(d.samples, samples) << bits << " bits, " << channels << " channels";
        }
    }
}

TEST(JpegReader, MissingEoiFailsToOpenOnlyWhenTheOpenLooksForIt)
{
    ReaderImage image = Image(8, 3, 1, 8);
    ReaderStreamOptions options;
    options.writeEoi = false;
    const std::vector<uint8_t> stream = BuildLosslessStream(image, options);
    // Without EOI, an open with flags 0 fails. Flags 2 and 4 both open the same stream, and all
    // samples still decode.
    EXPECT_EQ(OpenStatus(stream, 0), JPG_ERR_BAD_STREAM);
    for (uint32_t flags : {2u, 4u}) {
        const Decoded d = Decode(stream, flags);
        ASSERT_EQ(d.open, JPG_OK) << flags;
        EXPECT_EQ(d.samples, image.samples) << flags;
    }
}

TEST(JpegReader, SkipsApplicationSegmentsAndComments)
{
    // Two components at 10 bits, so the skipped segments come before a stream that needs the
    // 17-category table.
    ReaderImage image = Image(9, 4, 2, 10);
    ReaderStreamOptions options;
    // An APP1 longer than a staging buffer, so that the skip has to seek past staged bytes.
    options.segmentsBeforeFrame = {Segment(0xFFE0, {'J', 'F', 'I', 'F', 0}),
                                   Segment(0xFFE1, std::vector<uint8_t>(6000, 0xFF)),
                                   Segment(0xFFFE, {'h', 'i'}), Segment(0xFFEF, {0xFF, 0xD9})};
    // The last segment, APP15, holds the bytes FF D9 as content. The reader must skip it by its
    // length and not take those bytes for EOI.
    const Decoded d = Decode(BuildLosslessStream(image, options));
    ASSERT_EQ(d.open, JPG_OK);
    EXPECT_EQ(d.samples, image.samples);
}

TEST(JpegReader, MoreLinesThanRemainDeliversTheRestThenFails)
{
    // A 5 × 4 image at 8 bits, one byte per sample, so 20 bytes in all.
    ReaderImage image = Image(5, 4, 1, 8);
    const std::vector<uint8_t> stream = BuildLosslessStream(image);
    JpgHandle handle = nullptr;
    ASSERT_EQ(jpgReadPrologFromMemory(stream.data(), static_cast<int32_t>(stream.size()), 0, &handle),
              JPG_OK);
    std::vector<uint8_t> buffer(5 * 10, 0xEE);
    // The rectangle claims 10 lines of 5 bytes. The reader still delivers only the frame's 4 lines
    // and returns JPG_OK.
    JpgRect rect{5, 10, 5, 8, 1, 8, buffer.data(), static_cast<int32_t>(buffer.size())};
    EXPECT_EQ(jpgReadSpatialToRect(handle, &rect, 10), JPG_OK);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 20),
              std::vector<uint8_t>(image.samples.begin(), image.samples.end()));
    EXPECT_EQ(buffer[20], 0xEE) << "nothing beyond the frame's lines is written";
    // Once every line has been delivered, any further request fails.
    EXPECT_EQ(jpgReadSpatialToRect(handle, &rect, 1), JPG_ERR_FAILED);
    EXPECT_EQ(jpgReadEpilog(handle), JPG_OK);
}

TEST(JpegReader, SeveralCallsGiveTheSamplesOfOneCall)
{
    // Precision 9 needs more than 12 categories, so it uses the 17-category table.
    for (int precision : {8, 9}) {
        for (int predictor = 1; predictor <= 7; ++predictor) {
            // The predictor doubles as the seed, so each predictor also sees different samples.
            ReaderImage image = Image(11, 6, 2, precision, predictor);
            image.predictor = predictor;
            // ReaderStreamOptions is filled in order: table, segmentsBeforeFrame, writeEoi,
            // differences, scanOrder, componentTables.
            const std::vector<uint8_t> stream = BuildLosslessStream(
                image, {precision > 8 ? SeventeenCategoryTable() : TableK3(), {}, true, {}, {}, {}});
            const Decoded whole = Decode(stream);
            // Calls of 1, 0, 2 and 3 lines sum to the 6-line height. The zero-line call must
            // succeed and change nothing.
            const Decoded parts = Decode(stream, 0, {1, 0, 2, 3});
            ASSERT_EQ(whole.lines, JPG_OK);
            ASSERT_EQ(parts.lines, JPG_OK);
            EXPECT_EQ(whole.samples, image.samples) << "predictor " << predictor;
            EXPECT_EQ(parts.samples, image.samples) << "predictor " << predictor;
        }
    }
}

TEST(JpegReader, PrecisionEightDeliversOneByteAndNineTwoBytesPerSample)
{
    ReaderImage eight = Image(4, 2, 1, 8);
    ReaderImage nine = Image(4, 2, 1, 9);
    // 511 is the largest 9-bit value. It must come back intact in two bytes, not cut to one.
    nine.samples[5] = 511;
    for (const ReaderImage *image : {&eight, &nine}) {
        const std::vector<uint8_t> stream =
            BuildLosslessStream(*image, {SeventeenCategoryTable(), {}, true, {}, {}, {}});
        JpgHandle handle = nullptr;
        ASSERT_EQ(jpgReadPrologFromMemory(stream.data(), static_cast<int32_t>(stream.size()), 0, &handle),
                  JPG_OK);
        const size_t width = image->precision > 8 ? 2 : 1;
        std::vector<uint8_t> buffer(8 * width);
        // Here the fourth field is 8 for both precisions, while the stride is 4 or 8 bytes to
        // match one- or two-byte samples.
        JpgRect rect{4,
                     2,
                     static_cast<int32_t>(4 * width),
                     8,
                     1,
                     image->precision,
                     buffer.data(),
                     static_cast<int32_t>(buffer.size())};
        ASSERT_EQ(jpgReadSpatialToRect(handle, &rect, 2), JPG_OK);
        for (size_t i = 0; i < 8; ++i) {
            uint16_t value = buffer[i];
            if (width == 2)
                std::memcpy(&value, &buffer[2 * i], 2);
            EXPECT_EQ(value, image->samples[i]);
        }
        jpgReadEpilog(handle);
    }
}

TEST(JpegReader, RestartIntervalsOfWholeLinesStartEveryIntervalAsAFirstLine)
{
    // An interval of 7 or 14 samples on 7-sample lines ends after every line or after every second
    // line.
    for (int linesPerInterval : {1, 2}) {
        ReaderImage image = Image(7, 6, 3, 12);
        // With predictor 4 (Ra + Rb − Rc), a line is only right if its first line after a restart
        // is coded like the image's first line. Anything else would change the samples.
        image.predictor = 4;
        image.restartInterval = 7 * linesPerInterval;
        const std::vector<uint8_t> stream =
            BuildLosslessStream(image, {SeventeenCategoryTable(), {}, true, {}, {}, {}});
        // Calls of 1, 4 and 1 lines let an interval boundary fall inside a call as well as between
        // calls.
        const Decoded d = Decode(stream, 0, {1, 4, 1});
        ASSERT_EQ(d.lines, JPG_OK) << linesPerInterval;
        EXPECT_EQ(d.samples, image.samples) << linesPerInterval;
    }
}

// The scan codes the components in its own order; the samples belong to the frame's components all the
// same, in one call or several, aligned or not, with one- and two-byte samples.
TEST(JpegReader, ScanListingComponentsInAnotherOrderDeliversThemInFrameOrder)
{
    struct Case {
        int components;
        int precision;
        std::vector<int> order;
    };
    // Each case gives the frame component indexes in the order the scan lists them. The delivered
    // samples must still be in frame order.
    const Case cases[] = {{2, 12, {1, 0}}, {3, 8, {2, 0, 1}}, {4, 16, {3, 2, 1, 0}}};
    for (const Case &c : cases) {
        ReaderImage image = Image(9, 5, c.components, c.precision, 3);
        image.predictor = 6;
        ReaderStreamOptions options{SeventeenCategoryTable(), {}, true, {}, c.order, {}};
        const std::vector<uint8_t> stream = BuildLosslessStream(image, options);
        // The image is read whole and in calls of 1, 3 and 1 lines, each with both kinds of line
        // routine.
        for (const std::vector<int> &split : {std::vector<int>{}, std::vector<int>{1, 3, 1}}) {
            for (bool plain : {false, true}) {
                const Decoded d = Decode(stream, 0, split, plain);
                ASSERT_EQ(d.lines, JPG_OK) << c.components;
                EXPECT_EQ(d.samples, image.samples) << c.components << " split " << split.size();
            }
        }
    }
}

TEST(JpegReader, RestartIntervalEndingInsideALineIsRefusedNotDecodedAsIfAbsent)
{
    // With 7-sample lines, none of 3, 10 and 15 is a multiple of the line length.
    for (int interval : {3, 10, 7 * 2 + 1}) {
        ReaderImage image = Image(7, 4, 2, 12);
        image.restartInterval = interval; // the builder then writes no RST at all: no line end completes it
        const Decoded d = Decode(BuildLosslessStream(image, {SeventeenCategoryTable(), {}, true, {}, {}, {}}));
        // The open succeeds, so the mismatch between interval and line length only shows when
        // lines are requested.
        EXPECT_EQ(d.open, JPG_OK) << interval;
        EXPECT_EQ(d.lines, JPG_ERR_UNSUPPORTED) << interval;
    }
}

TEST(JpegReader, NoiseWithLargeDifferencesDecodesExactlyFarFromAndNearTheEndOfTheData)
{
    // Uniform noise makes differences of every category and many stuffed 0xFF bytes. The early lines of a
    // stream decode far from its end (two codes per fill, no end checks), the last ones near it (a fill
    // per code, checked); every component count takes both ways, with and without restarts, with the line
    // routines chosen for this processor and with those built for any processor.
    for (int components = 1; components <= 4; ++components) {
        for (int restartLines : {0, 1}) {
            ReaderImage image;
            image.width = 97;
            image.height = 40;
            image.components = components;
            // Even component counts use 16 bits and odd ones 12, so both sample widths are
            // covered.
            image.precision = components % 2 == 0 ? 16 : 12;
            image.predictor = components == 3 ? 7 : 4;
            // Either a restart after every line or none at all.
            image.restartInterval = restartLines * image.width;
            uint32_t state = 12345u + static_cast<uint32_t>(components);
            for (int i = 0; i < image.width * image.height * components; ++i) {
                // A linear congruential step. Bits from 8 upward are kept and masked to the
                // precision; for example, precision 12 keeps state >> 8 & 0xFFF.
                state = state * 1664525u + 1013904223u;
                image.samples.push_back(static_cast<uint16_t>((state >> 8) & ((1u << image.precision) - 1)));
            }
            const std::vector<uint8_t> stream =
                BuildLosslessStream(image, {SeventeenCategoryTable(), {}, true, {}, {}, {}});
            for (bool plain : {false, true}) {
                // Calls of 7 and then 33 lines cover all 40.
                const Decoded d = Decode(stream, 0, {7, 33}, plain);
                ASSERT_EQ(d.lines, JPG_OK) << components << " components, restarts " << restartLines;
                EXPECT_EQ(d.samples, image.samples) << components << " components, restarts " << restartLines
                                                    << (plain ? ", routines for any processor" : "");
            }
        }
    }
}

TEST(JpegReader, PointTransformPredictsFirstSamplesByHalfTheReducedRangeAndDeliversUnshifted)
{
    // P = 8, Pt = 1, Ri = X: every line starts from 2^(8 - 1 - 1) = 64.
    ReaderImage image;
    image.width = 2;
    image.height = 2;
    image.precision = 8;
    image.pointTransform = 1;
    // An interval of 2 on 2-sample lines restarts after every line.
    image.restartInterval = 2;
    ReaderStreamOptions options;
    // One difference per sample replaces the ones the builder would derive from the samples. The
    // samples stay empty here.
    options.differences = {5, 1, -3, 2};
    const Decoded d = Decode(BuildLosslessStream(image, options));
    ASSERT_EQ(d.lines, JPG_OK);
    EXPECT_EQ(d.samples, (std::vector<uint16_t>{69, 70, 61, 63}));
}

TEST(JpegReader, PredictorsFiveAndSixShiftNegativeDifferencesArithmetically)
{
    // The last sample of a 2 x 2 image has Rc above-left, Rb above and Ra to the left; a truncating
    // division instead of the shift would predict 9.
    struct Case {
        int predictor;
        // The first line is predicted from 128 (2^(8−1)) and then by Ra. For example, for
        // predictor 5: 128 + (6 − 128) = 6, 6 + (3 − 6) = 3, then above 6 + 4 = 10. The last
        // difference is 0, so that sample equals its prediction.
        std::vector<int32_t> differences; // first line from 128, then Ra; second line from Rb
        uint16_t expected;
    };
    const Case cases[] = {
        {5, {6 - 128, 3 - 6, 10 - 6, 0}, 8}, // Ra 10, Rb 3, Rc 6: 10 + (-3 >> 1) = 8
        {6, {6 - 128, 10 - 6, 3 - 6, 0}, 8}, // Ra 3, Rb 10, Rc 6: 10 + (-3 >> 1) = 8
    };
    for (const Case &c : cases) {
        ReaderImage image;
        image.width = 2;
        image.height = 2;
        image.precision = 8;
        image.predictor = c.predictor;
        ReaderStreamOptions options;
        options.differences = c.differences;
        const Decoded d = Decode(BuildLosslessStream(image, options));
        ASSERT_EQ(d.lines, JPG_OK);
        // Only the last sample is checked, because it is the one where predictors 5 and 6 take a
        // negative half.
        EXPECT_EQ(d.samples[3], c.expected) << "predictor " << c.predictor;
    }
}

TEST(JpegReader, PredictorZeroDeliversTheFirstLineThenRefusesTheNext)
{
    ReaderImage image = Image(6, 3, 1, 8);
    // The builder writes Ss = 0 but codes each line as predictor 1 would. The reader refuses once
    // it needs a prediction other than "from the left" or "from above".
    image.predictor = 0;
    const std::vector<uint8_t> stream = BuildLosslessStream(image);
    JpgHandle handle = nullptr;
    ASSERT_EQ(jpgReadPrologFromMemory(stream.data(), static_cast<int32_t>(stream.size()), 0, &handle),
              JPG_OK);
    std::vector<uint8_t> buffer(18);
    JpgRect rect{6, 3, 6, 8, 1, 8, buffer.data(), 18};
    EXPECT_EQ(jpgReadSpatialToRect(handle, &rect, 3), JPG_ERR_INVALID_PARAMETER);
    // The second line's first sample is predicted from above whatever Ss says. So 6 + 1 = 7
    // samples come out before the refusal.
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 7),
              std::vector<uint8_t>(image.samples.begin(), image.samples.begin() + 7))
        << "the first line and the next line's first pixel";
    jpgReadEpilog(handle);
}

TEST(JpegReader, CategorySixteenDifferenceWrapsModulo65536)
{
    ReaderImage image;
    image.width = 3;
    image.height = 1;
    image.precision = 16;
    // The first sample is predicted from 32768, giving 0 − 32768, which wraps to 32768 (category
    // 16). Next comes 65535 − 0, which wraps to −1. Last comes 32767 − 65535 = −65535, which wraps
    // to 1, so the three samples come back.
    image.samples = {0, 65535, 32767}; // 0 - 32768 -> 32768 (category 16), then -1 -> 65535
    const Decoded d = Decode(BuildLosslessStream(image, {SeventeenCategoryTable(), {}, true, {}, {}, {}}));
    ASSERT_EQ(d.lines, JPG_OK);
    EXPECT_EQ(d.samples, image.samples);
}

TEST(JpegReader, TwoByteLinesAtOddAddressesDecodeLikeAlignedOnes)
{
    ReaderImage image = Image(5, 3, 1, 12);
    const std::vector<uint8_t> stream =
        BuildLosslessStream(image, {SeventeenCategoryTable(), {}, true, {}, {}, {}});
    JpgHandle handle = nullptr;
    ASSERT_EQ(jpgReadPrologFromMemory(stream.data(), static_cast<int32_t>(stream.size()), 0, &handle),
              JPG_OK);
    // One leading byte pushes every two-byte sample to an odd address. The 11-byte stride is one
    // more than the 10 bytes a line needs, so line starts alternate between odd and even
    // addresses.
    std::vector<uint8_t> buffer(1 + 11 * 3);
    JpgRect rect{5, 3, 11, 16, 1, 12, buffer.data() + 1, 11 * 3};
    ASSERT_EQ(jpgReadSpatialToRect(handle, &rect, 1), JPG_OK);
    // The second call starts at the line after the first. Its size field still reads 33 bytes.
    rect.data += 11;
    ASSERT_EQ(jpgReadSpatialToRect(handle, &rect, 2), JPG_OK);
    jpgReadEpilog(handle);
    for (size_t y = 0; y < 3; ++y) {
        for (size_t x = 0; x < 5; ++x) {
            uint16_t value = 0;
            std::memcpy(&value, &buffer[1 + y * 11 + x * 2], 2);
            EXPECT_EQ(value, image.samples[y * 5 + x]);
        }
    }
}

TEST(JpegReader, ReportsFrameParametersOfEveryProcessButDeliversOnlyLossless)
{
    const std::vector<uint8_t> dqt = Segment(0xFFDB, [] {
        std::vector<uint8_t> c(65, 1);
        c[0] = 0;
        return c;
    }());
    // Three components, the first with H = V = 2. All use quantization table 0.
    const std::vector<uint8_t> components = {1, 0x22, 0, 2, 0x11, 0, 3, 0x11, 0};
    const uint32_t processes[] = {JPG_PROCESS_BASELINE, JPG_PROCESS_EXTENDED, JPG_PROCESS_PROGRESSIVE};
    // SOF0, SOF1 and SOF2 in turn. The reader reports baseline, extended and progressive, in the
    // order of `processes`.
    for (uint16_t n = 0; n < 3; ++n) {
        const std::vector<uint8_t> stream =
            Join({kSoi,
                  dqt,
                  DhtSegment(0x00, TableK3()),
                  DhtSegment(0x10, TableK3()),
                  FrameHeader(static_cast<uint16_t>(0xFFC0 + n), 8, 48, 64, components),
                  Sos({1, 0x00, 2, 0x00, 3, 0x00}, 0, 0),
                  {0x12, 0x34},
                  kEoi});
        JpgHandle handle = nullptr;
        ASSERT_EQ(jpgReadPrologFromMemory(stream.data(), static_cast<int32_t>(stream.size()), 0, &handle),
                  JPG_OK);
        uint32_t process = 0;
        int32_t channels = 0, bits = 0, width = 0, height = 0;
        EXPECT_EQ(jpgReadGetProcess(handle, &process), JPG_OK);
        EXPECT_EQ(process, processes[n]);
        EXPECT_EQ(jpgReadGetNumberOfChannels(handle, &channels), JPG_OK);
        EXPECT_EQ(jpgReadGetBitsPerSample(handle, &bits), JPG_OK);
        EXPECT_EQ(jpgReadGetImageSize(handle, &width, &height), JPG_OK);
        EXPECT_EQ(channels, 3);
        EXPECT_EQ(bits, 8);
        EXPECT_EQ(width, 64);
        EXPECT_EQ(height, 48);
        std::vector<uint8_t> buffer(64 * 3);
        JpgRect rect{64, 1, 192, 24, 3, 8, buffer.data(), 192};
        // The frame values are reported for every process, but only a lossless frame delivers
        // lines. The bytes 0x12 0x34 are never decoded.
        EXPECT_EQ(jpgReadSpatialToRect(handle, &rect, 1), JPG_ERR_UNSUPPORTED);
        // A null output pointer is refused even on a handle that opened.
        EXPECT_EQ(jpgReadGetProcess(handle, nullptr), JPG_ERR_INVALID_POINTER);
        EXPECT_EQ(jpgReadEpilog(handle), JPG_OK);
    }
    // Without its quantization table a DCT frame does not open.
    EXPECT_EQ(OpenStatus(Join({kSoi, DhtSegment(0x00, TableK3()),
                               FrameHeader(0xFFC0, 8, 8, 8, kGreyComponent), Sos({1, 0x00}, 0, 0), kEoi})),
              JPG_ERR_BAD_STREAM);
}

TEST(JpegReader, RejectsHeaderDefects)
{
    const std::vector<uint8_t> dht = DhtSegment(0x00, TableK3());
    const std::vector<uint8_t> sof = FrameHeader(0xFFC3, 8, 2, 2, kGreyComponent);
    const std::vector<uint8_t> scan = Sos({1, 0x00});
    const std::vector<uint8_t> data = {0x00, 0x00};
    ReaderTable wide = TableK3();
    // K.3 has 12 symbols. This changes the last one to 17, beyond the largest category 16.
    wide.symbols[11] = 17; // a category beyond 16
    // 255 codes of length 9 plus 2 of length 10 make 257 symbols, one more than a table may hold.
    ReaderTable tooMany = {{0, 0, 0, 0, 0, 0, 0, 0, 255, 2, 0, 0, 0, 0, 0, 0}, std::vector<uint8_t>(257, 1)};
    // Three codes of length 1 cannot exist, since only two 1-bit codes are possible.
    ReaderTable impossible = {{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2}};
    std::vector<uint8_t> nineTables;
    for (int i = 0; i < 9; ++i)
        nineTables = Join({nineTables, DhtSegment(i % 2 == 0 ? 0x00 : 0x11, TableK3())});
    struct Case {
        const char *name;
        std::vector<uint8_t> stream;
        JpgStatus status;
    };
    const Case cases[] = {
        {"no SOI", Join({{0xFF, 0xD9}, dht, sof, scan, data, kEoi}), JPG_ERR_BAD_STREAM},
        {"SOF5", Join({kSoi, dht, FrameHeader(0xFFC5, 8, 2, 2, kGreyComponent), scan, data, kEoi}),
         JPG_ERR_UNSUPPORTED},
        {"five components",
         Join({kSoi, dht, FrameHeader(0xFFC3, 8, 2, 2, std::vector<uint8_t>(15, 1)), scan, kEoi}),
         JPG_ERR_UNSUPPORTED},
        {"no components", Join({kSoi, dht, FrameHeader(0xFFC3, 8, 2, 2, {}), scan, kEoi}),
         JPG_ERR_BAD_STREAM},
        {"H of 3", Join({kSoi, dht, FrameHeader(0xFFC3, 8, 2, 2, {1, 0x31, 0, 2, 0x11, 0}), kEoi}),
         JPG_ERR_UNSUPPORTED},
        {"DHT Th 4", Join({kSoi, DhtSegment(0x04, TableK3()), sof, scan, data, kEoi}), JPG_ERR_BAD_STREAM},
        {"DHT Tc 2", Join({kSoi, DhtSegment(0x20, TableK3()), sof, scan, data, kEoi}), JPG_ERR_BAD_STREAM},
        {"DHT over 256 symbols", Join({kSoi, DhtSegment(0x00, tooMany), sof, scan, data, kEoi}),
         JPG_ERR_BAD_STREAM},
        {"DHT impossible code", Join({kSoi, DhtSegment(0x00, impossible), sof, scan, data, kEoi}),
         JPG_ERR_BAD_STREAM},
        {"DHT beyond segment",
         Join({kSoi, Segment(0xFFC4, {0x00, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}), sof, scan,
               data, kEoi}),
         JPG_ERR_SEGMENT_LENGTH},
        {"nine tables", Join({kSoi, nineTables, sof, scan, data, kEoi}), JPG_ERR_BAD_STREAM},
        {"DQT Tq 4", Join({kSoi, Segment(0xFFDB, std::vector<uint8_t>(65, 4)), dht, sof, scan, data, kEoi}),
         JPG_ERR_BAD_STREAM},
        {"DQT beyond segment",
         Join({kSoi, Segment(0xFFDB, std::vector<uint8_t>(60, 0)), dht, sof, scan, kEoi}),
         JPG_ERR_SEGMENT_LENGTH},
        {"DRI of 3 bytes", Join({kSoi, Segment(0xFFDD, {0, 1, 2}), dht, sof, scan, data, kEoi}),
         JPG_ERR_SEGMENT_LENGTH},
        {"unknown scan component", Join({kSoi, dht, sof, Sos({9, 0x00}), data, kEoi}), JPG_ERR_BAD_STREAM},
        {"component listed twice beside all others",
         Join({kSoi, dht, FrameHeader(0xFFC3, 8, 2, 2, {1, 0x11, 0, 2, 0x11, 0}),
               Sos({1, 0x00, 2, 0x00, 1, 0x00}), data, kEoi}),
         JPG_ERR_BAD_STREAM},
        {"component listed twice in a sequential scan",
         Join({kSoi, kDqtTable0, dht, FrameHeader(0xFFC0, 8, 2, 2, kGreyComponent),
               Sos({1, 0x00, 1, 0x00}, 0), data, kEoi}),
         JPG_ERR_BAD_STREAM},
        {"DC table 4", Join({kSoi, dht, sof, Sos({1, 0x40}), data, kEoi}), JPG_ERR_BAD_STREAM},
        {"DC table never defined", Join({kSoi, dht, sof, Sos({1, 0x10}), data, kEoi}), JPG_ERR_BAD_STREAM},
        {"scan lacks a component",
         Join(
             {kSoi, dht, FrameHeader(0xFFC3, 8, 2, 2, {1, 0x11, 0, 2, 0x11, 0}), Sos({1, 0x00}), data, kEoi}),
         JPG_ERR_BAD_STREAM},
        {"category 17", Join({kSoi, DhtSegment(0x00, wide), sof, scan, data, kEoi}), JPG_ERR_BAD_STREAM},
        {"frame followed by a frame", Join({kSoi, dht, sof, sof, scan, data, kEoi}), JPG_ERR_BAD_STREAM},
        {"frame followed by EOI alone", Join({kSoi, dht, sof, kEoi}), JPG_ERR_READ},
        {"reserved marker", Join({kSoi, {0xFF, 0x01}, dht, sof, scan, data, kEoi}), JPG_SEGMENT_COMPLETE},
        {"stream ends in tables", Join({kSoi, {0x00, 0x00}}), JPG_ERR_READ},
        {"stream ends in a segment", Join({kSoi, {0xFF, 0xDD, 0x00, 0x04, 0x00}}), JPG_ERR_END_OF_DATA},
        {"segment longer than stream", Join({kSoi, {0xFF, 0xE0, 0xFF, 0xF0, 1, 2}}), JPG_ERR_READ},
    };
    for (const Case &c : cases) {
        // Streams that end without EOI open with flags 2; the others use flags 0.
        const bool hasEoi = c.stream.size() >= 2 && c.stream[c.stream.size() - 1] == 0xD9;
        const uint32_t flags = hasEoi ? 0 : 2;
        EXPECT_EQ(OpenStatus(c.stream, flags), c.status) << c.name;
    }
}

TEST(JpegReader, RejectsBadArgumentsAndHandles)
{
    const std::vector<uint8_t> stream = BuildLosslessStream(Image(4, 2, 1, 8));
    // Seeded with a non-null value, so the next check shows that a failed open writes nullptr to
    // the handle.
    JpgHandle handle = reinterpret_cast<JpgHandle>(0x1);
    EXPECT_EQ(jpgReadPrologFromMemory(nullptr, 10, 0, &handle), JPG_ERR_INVALID_POINTER);
    EXPECT_EQ(handle, nullptr);
    // A size of 0 is an invalid parameter, not an invalid pointer.
    EXPECT_EQ(jpgReadPrologFromMemory(stream.data(), 0, 0, &handle), JPG_ERR_INVALID_PARAMETER);
    EXPECT_EQ(jpgReadPrologFromMemory(stream.data(), 4, 0, nullptr), JPG_ERR_INVALID_POINTER);
    EXPECT_EQ(jpgReadEpilog(nullptr), JPG_ERR_INVALID_POINTER);
    int32_t value = 0;
    EXPECT_EQ(jpgReadGetBitsPerSample(nullptr, &value), JPG_ERR_INVALID_POINTER);

    // A writer's context is not a reader.
    JpgHandle writer = nullptr;
    // A writer's handle passed to a reader call is refused. It is then finished and released
    // through the writer's own path.
    ASSERT_EQ(jpgWritePrologToMemory(0, &writer), JPG_OK);
    EXPECT_EQ(jpgReadGetNumberOfChannels(writer, &value), JPG_ERR_INVALID_POINTER);
    FinishEncoding(writer);
}

TEST(JpegReader, ChecksTheRectangleBeforeWritingAnyLine)
{
    // 4 samples × 2 components at 8 bits make 8 bytes per line, 24 bytes for the 3 lines.
    const std::vector<uint8_t> stream = BuildLosslessStream(Image(4, 3, 2, 8));
    JpgHandle handle = nullptr;
    ASSERT_EQ(jpgReadPrologFromMemory(stream.data(), static_cast<int32_t>(stream.size()), 0, &handle),
              JPG_OK);
    std::vector<uint8_t> buffer(24, 0xEE);
    // The stride of 8 is right, but the size is one byte short of 3 × 8.
    JpgRect rect{4, 3, 8, 16, 2, 8, buffer.data(), 23};
    EXPECT_EQ(jpgReadSpatialToRect(handle, &rect, 3), JPG_ERR_INVALID_PARAMETER)
        << "data size one byte short";
    rect.dataSize = 24;
    rect.bytesPerLine = 7;
    EXPECT_EQ(jpgReadSpatialToRect(handle, &rect, 1), JPG_ERR_INVALID_PARAMETER)
        << "line shorter than X * Nf";
    // Neither refused call wrote anything, so the buffer still holds its fill value.
    EXPECT_EQ(buffer, std::vector<uint8_t>(24, 0xEE));
    rect.bytesPerLine = 8;
    // A negative line count is refused.
    EXPECT_EQ(jpgReadSpatialToRect(handle, &rect, -1), JPG_ERR_INVALID_PARAMETER);
    EXPECT_EQ(jpgReadSpatialToRect(handle, nullptr, 1), JPG_ERR_INVALID_POINTER);
    rect.data = nullptr;
    EXPECT_EQ(jpgReadSpatialToRect(handle, &rect, 1), JPG_ERR_INVALID_POINTER);
    EXPECT_EQ(jpgReadEpilog(handle), JPG_OK);
}

TEST(JpegReader, RejectsFramesTheLineDecoderCannotDeliver)
{
    struct Case {
        const char *name;
        int precision;
        int height;
        int pointTransform;
    };
    // Each frame opens, but its line call fails. The causes are a height of 0 (the line count
    // would come from DNL), a precision outside 2 to 16, and a point transform that leaves no
    // bits.
    const Case cases[] = {
        {"line count from DNL", 8, 0, 0},
        {"precision 17", 17, 2, 0},
        {"precision 1", 1, 2, 0},
        {"point transform equal to precision", 8, 2, 8},
    };
    for (const Case &c : cases) {
        const std::vector<uint8_t> stream =
            Join({kSoi,
                  DhtSegment(0x00, TableK3()),
                  FrameHeader(0xFFC3, c.precision, c.height, 2, kGreyComponent),
                  Sos({1, 0x00}, 1, static_cast<uint8_t>(c.pointTransform)),
                  {0x00},
                  kEoi});
        JpgHandle handle = nullptr;
        // Opening checks only the headers here; the defect shows when lines are requested.
        ASSERT_EQ(jpgReadPrologFromMemory(stream.data(), static_cast<int32_t>(stream.size()), 0, &handle),
                  JPG_OK)
            << c.name;
        std::vector<uint8_t> buffer(8);
        JpgRect rect{2, 2, 4, 16, 1, c.precision, buffer.data(), 8};
        EXPECT_EQ(jpgReadSpatialToRect(handle, &rect, 2), JPG_ERR_BAD_STREAM) << c.name;
        jpgReadEpilog(handle);
    }
}

TEST(JpegReader, InvalidCodeInTheDataFailsTheLine)
{
    // Each 0xFF is followed by a stuffed 0x00, so the decoder sees an unbroken run of 1-bits after
    // the first code.
    const std::vector<uint8_t> stream = Join({kSoi,
                                              DhtSegment(0x00, TableK3()),
                                              FrameHeader(0xFFC3, 8, 2, 4, kGreyComponent),
                                              Sos({1, 0x00}),
                                              {0x3F, 0xFF, 0x00, 0xFF, 0x00},
                                              kEoi}); // 00 111111 111..: no code
    const Decoded d = Decode(stream);
    ASSERT_EQ(d.open, JPG_OK);
    // The open succeeds; the bad code fails the line call.
    EXPECT_EQ(d.lines, JPG_ERR_FAILED);
}

TEST(JpegReader, StopsAStreamThatClaimsFarMoreDataThanItHolds)
{
    // Category 0 has the code 1, so the 1-bits past the end decode without end; the frame claims 60000 lines.
    const ReaderTable ones = {{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 0}};
    // No entropy-coded data and no EOI follow SOS, so the open needs flags 2.
    const std::vector<uint8_t> stream = Join(
        {kSoi, DhtSegment(0x00, ones), FrameHeader(0xFFC3, 8, 60000, 1000, kGreyComponent), Sos({1, 0x00})});
    JpgHandle handle = nullptr;
    ASSERT_EQ(jpgReadPrologFromMemory(stream.data(), static_cast<int32_t>(stream.size()), 2, &handle),
              JPG_OK);
    std::vector<uint8_t> buffer(1000 * 100);
    JpgRect rect{1000, 100, 1000, 8, 1, 8, buffer.data(), static_cast<int32_t>(buffer.size())};
    // The 100 requested lines are only a fraction of what the frame claims. The reader still fails
    // within this one call instead of producing lines out of bits past the end.
    EXPECT_EQ(jpgReadSpatialToRect(handle, &rect, 100), JPG_ERR_BAD_STREAM);
    jpgReadEpilog(handle);
}
