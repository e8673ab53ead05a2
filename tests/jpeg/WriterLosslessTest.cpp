// Lossless writer: segment layout, difference coding and its edges, split calls, rejections, and
// exact decoding of 2- to 16-bit samples with 1 to 4 components by the reference decoder.
#include "LosslessReference.h"
#include "WriterSupport.h"

#include "jpeg/jpgShare.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Samples as host-order bytes of the writer's layout.
std::vector<uint8_t> packSamples(const std::vector<uint32_t> &values, int bits)
{
    std::vector<uint8_t> bytes;
    for (uint32_t v : values) {
        // Samples of up to 8 bits take one byte each. Wider ones take two bytes in host order,
        // copied through memcpy.
        if (bits <= 8) {
            bytes.push_back(static_cast<uint8_t>(v));
        } else {
            const uint16_t s = static_cast<uint16_t>(v);
            uint8_t two[2];
            std::memcpy(two, &s, 2);
            bytes.insert(bytes.end(), two, two + 2);
        }
    }
    return bytes;
}

// Offset of the first entropy-coded byte: behind the SOS segment.
size_t scanStart(const std::vector<uint8_t> &stream)
{
    // Scanning starts behind SOI at offset 2. Each segment is a 2-byte marker plus a big-endian
    // length that counts itself. For example, DHT 36, SOF 14 and SOS 10 put the scan at 2+38+16+12
    // = 68. If no SOS is found, 0 is returned.
    for (size_t i = 2; i + 3 < stream.size();) {
        const size_t length = static_cast<size_t>(stream[i + 2]) << 8 | stream[i + 3];
        if (stream[i + 1] == 0xDA)
            return i + 2 + length;
        i += 2 + length;
    }
    return 0;
}

std::vector<uint32_t> randomSamples(size_t count, int bits, uint32_t seed)
{
    std::vector<uint32_t> values(count);
    uint32_t state = seed;
    // The mask keeps samples within the precision, and the walk starts at mid-range.
    const uint32_t mask = (1u << bits) - 1u;
    uint32_t smooth = mask / 2;
    for (size_t i = 0; i < count; ++i) {
        // A linear congruential step, so each seed gives the same samples on every run.
        state = state * 1664525u + 1013904223u;
        // Mostly small steps with occasional jumps, so every category gets used.
        smooth = (state >> 28) == 0 ? (state >> 8) & mask : (smooth + ((state >> 12) & 7) - 3) & mask;
        values[i] = smooth;
    }
    return values;
}

} // namespace

TEST(JpegWriterLossless, TwelveBitFrameCarriesTheSeventeenCategoryTableAndFrameLayout)
{
    // 3 wide, 2 high and 2 components give 12 samples of 2048, packed as 12-bit samples in two
    // bytes each.
    auto bytes = packSamples(std::vector<uint32_t>(2 * 3 * 2, 2048), 12);
    const std::vector<uint8_t> stream = EncodeLossless(bytes, 3, 2, 2, 12);
    ASSERT_GE(stream.size(), 2u + 38 + 16 + 12);
    // DHT of length 36: Tc/Th 0, counts 0,1,5,1,...,1,0,0, symbols 0..16.
    const std::vector<uint8_t> dht = {0xFF, 0xC4, 0x00, 0x24, 0x00, 0,  1,  5,  1,  1,  1,  1, 1,
                                      1,    1,    1,    1,    1,    1,  0,  0,  0,  1,  2,  3, 4,
                                      5,    6,    7,    8,    9,    10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(dht, std::vector<uint8_t>(stream.begin() + 2, stream.begin() + 40));
    // SOF3: P 12, Y 2, X 3, Nf 2, components Ci = index, 0x11, Tq 0.
    const std::vector<uint8_t> sof = {0xFF, 0xC3, 0x00, 0x0E, 12, 0, 2, 0, 3, 2, 0, 0x11, 0, 1, 0x11, 0};
    EXPECT_EQ(sof, std::vector<uint8_t>(stream.begin() + 40, stream.begin() + 56));
    // SOS: Ns 2, Cs = index with tables 0/0, Ss 1, Se 0, Ah/Al 0.
    const std::vector<uint8_t> sos = {0xFF, 0xDA, 0x00, 0x0A, 2, 0, 0x00, 1, 0x00, 1, 0, 0};
    EXPECT_EQ(sos, std::vector<uint8_t>(stream.begin() + 56, stream.begin() + 68));
    // Every difference is 0 (first sample 2048 = 2^(P-1)), coded 00: 12 samples, 24 zero bits, and
    // 0xFF 0xD9 directly behind the three bytes.
    EXPECT_EQ((std::vector<uint8_t>{0x00, 0x00, 0x00, 0xFF, 0xD9}),
              std::vector<uint8_t>(stream.begin() + 68, stream.end()));
}

TEST(JpegWriterLossless, EightBitFrameUsesTableK3)
{
    auto bytes = packSamples({128}, 8);
    const std::vector<uint8_t> stream = EncodeLossless(bytes, 1, 1, 1, 8);
    ASSERT_GT(stream.size(), 8u);
    // The DHT length 31 is 2 for the length field, 1 for Tc/Th, 16 counts and 12 symbols.
    EXPECT_EQ(0x00, stream[4]);
    EXPECT_EQ(0x1F, stream[5]); // length 31
    EXPECT_EQ(0x00, stream[6]); // Tc/Th
    // Counts 0,1,5,1,1,1,1,1,1 give 12 codes, for categories 0..11, enough for 8-bit differences.
    EXPECT_EQ((std::vector<uint8_t>{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}),
              std::vector<uint8_t>(stream.begin() + 7, stream.begin() + 23));
}

TEST(JpegWriterLossless, DifferencesBeyondTheTableTakeTheCategoryPath)
{
    // P 12: first sample predicted by 2048; 0 gives -2048, then 4095 after 0 gives +4095.
    auto bytes = packSamples({0, 4095}, 12);
    const std::vector<uint8_t> stream = EncodeLossless(bytes, 2, 1, 1, 12);
    const size_t start = scanStart(stream);
    // -2048: category 12, code 1111111110 (length 10 in the P>=9 table), bits of -2049 = 0x7FF.
    // +4095: category 12, bits 0xFFF. 10+12+10+12 = 44 bits, then 4 fill bits:
    // 11111111 10011111 11111111 11111110 11111111 11111111, each 0xFF stuffed.
    const std::vector<uint8_t> expected = {0xFF, 0x00, 0x9F, 0xFF, 0x00, 0xFE,
                                           0xFF, 0x00, 0xFF, 0x00, 0xFF, 0xD9};
    // If no SOS were found, start would be 0 and the comparison would cover the whole stream.
    EXPECT_EQ(expected, std::vector<uint8_t>(stream.begin() + static_cast<long>(start), stream.end()));
}

TEST(JpegWriterLossless, SixteenBitDifferencesWrapModulo65536)
{
    // 0 after the first-line prediction 32768 gives -32768 = +32768 (category 16, code alone);
    // 65535 after 0 gives 65535 = -1 (category 1, bit 0).
    auto bytes = packSamples({0, 65535}, 16);
    const std::vector<uint8_t> stream = EncodeLossless(bytes, 2, 1, 1, 16);
    const size_t start = scanStart(stream);
    // 11111111111110 (cat 16) 010 0 (cat 1, bit 0) = 18 bits + 6 fill bits
    // 11111111 11111001 00111111
    const std::vector<uint8_t> expected = {0xFF, 0x00, 0xF9, 0x3F, 0xFF, 0xD9};
    EXPECT_EQ(expected, std::vector<uint8_t>(stream.begin() + static_cast<long>(start), stream.end()));
    ReferenceLosslessImage image;
    // The reference decoder returns an empty string on success and an error text otherwise.
    ASSERT_EQ("", DecodeLosslessReference(stream.data(), stream.size(), image));
    EXPECT_EQ((std::vector<uint16_t>{0, 65535}), image.samples);
}

TEST(JpegWriterLossless, SplitCallsGiveTheSameStreamAsOneCall)
{
    const int width = 37, height = 9;
    auto bytes = packSamples(randomSamples(static_cast<size_t>(width * height * 2), 14, 7), 14);
    const std::vector<uint8_t> whole = EncodeLossless(bytes, width, height, 2, 14);
    // The seventh argument is predictor 1. The list gives the lines per call, summing to the
    // height of 9: 1+8, then 4+1+1+3. Both splits must match the whole-image stream byte for byte.
    EXPECT_EQ(whole, EncodeLossless(bytes, width, height, 2, 14, 1, {1, height - 1}));
    EXPECT_EQ(whole, EncodeLossless(bytes, width, height, 2, 14, 1, {4, 1, 1, 3}));
}

TEST(JpegWriterLossless, DecodesExactlyForEveryPrecisionAndComponentCount)
{
    for (int bits = 2; bits <= 16; ++bits)
        for (int nf = 1; nf <= 4; ++nf) {
            const int width = 23, height = 7;
            // Each precision and component count gets its own seed, bits * 10 + nf, so the data
            // differ between cases.
            const std::vector<uint32_t> values = randomSamples(static_cast<size_t>(width * height * nf), bits,
                                                               static_cast<uint32_t>(bits * 10 + nf));
            auto bytes = packSamples(values, bits);
            const std::vector<uint8_t> stream = EncodeLossless(bytes, width, height, nf, bits);
            ReferenceLosslessImage image;
            // Header fields are checked before samples, so a wrong frame fails with its own
            // message.
            ASSERT_EQ("", DecodeLosslessReference(stream.data(), stream.size(), image)) << bits << " " << nf;
            ASSERT_EQ(width, image.width);
            ASSERT_EQ(height, image.height);
            ASSERT_EQ(bits, image.precision);
            ASSERT_EQ(nf, image.components);
            ASSERT_EQ(std::vector<uint16_t>(values.begin(), values.end()), image.samples)
                << bits << " " << nf;
        }
}

TEST(JpegWriterLossless, EveryPredictorDecodesExactly)
{
    for (int predictor = 1; predictor <= 7; ++predictor)
        for (int bits : {8, 16}) {
            const int width = 19, height = 6;
            const std::vector<uint32_t> values = randomSamples(static_cast<size_t>(width * height * 3), bits,
                                                               static_cast<uint32_t>(predictor));
            auto bytes = packSamples(values, bits);
            const std::vector<uint8_t> stream =
                EncodeLossless(bytes, width, height, 3, bits, predictor, {2, 4});
            ReferenceLosslessImage image;
            ASSERT_EQ("", DecodeLosslessReference(stream.data(), stream.size(), image));
            EXPECT_EQ(predictor, image.predictor);
            EXPECT_EQ(std::vector<uint16_t>(values.begin(), values.end()), image.samples)
                << "predictor " << predictor << " bits " << bits;
        }
}

TEST(JpegWriterLossless, RefusesLinesBeyondTheFrame)
{
    auto bytes = packSamples(std::vector<uint32_t>(4 * 3, 9), 12);
    JpgHandle handle = nullptr;
    ASSERT_EQ(JPG_OK, jpgWritePrologToMemory(0, &handle));
    // A 4-wide line of 12-bit samples is 8 bytes, so the 24-byte rect holds 3 lines.
    JpgRect rect = MakeRect(bytes, 4, 3, 1, 12);
    // Zero lines are refused, and so are 4 lines from a rect of only 3.
    EXPECT_EQ(JPG_ERR_INVALID_PARAMETER, jpgWriteSpatialFromRect(handle, &rect, 0));
    EXPECT_EQ(JPG_ERR_INVALID_PARAMETER,
              jpgWriteSpatialFromRect(handle, &rect, 4)); // more than the rect holds
    EXPECT_EQ(JPG_OK, jpgWriteSpatialFromRect(handle, &rect, 2));
    // The data pointer moves on and dataSize shrinks to 8 bytes, room for one line, so a request
    // for two is refused.
    rect.data += 8;
    rect.dataSize -= 16;
    EXPECT_EQ(JPG_ERR_INVALID_PARAMETER, jpgWriteSpatialFromRect(handle, &rect, 2)); // one line remains
    EXPECT_EQ(JPG_OK, jpgWriteSpatialFromRect(handle, &rect, 1));
    const JpgStream before = handle->stream;
    // All 3 lines of the frame are written, so another line fails with JPG_ERR_FAILED and leaves
    // the staged bytes and free bits unchanged.
    EXPECT_EQ(JPG_ERR_FAILED, jpgWriteSpatialFromRect(handle, &rect, 1)); // after the last line
    EXPECT_EQ(before.staged, handle->stream.staged);                      // nothing coded
    EXPECT_EQ(before.freeBits, handle->stream.freeBits);
    EXPECT_EQ(3u, handle->linesWritten);
    const std::vector<uint8_t> stream = FinishEncoding(handle);
    ReferenceLosslessImage image;
    EXPECT_EQ("", DecodeLosslessReference(stream.data(), stream.size(), image));
}

TEST(JpegWriterLossless, RefusesFrameParametersOutsideTheProcessBeforeWritingHeaders)
{
    struct Case {
        const char *name;
        int channels;
        int bits;
        int width;
    };
    const Case cases[] = {
        {"Nf 0", 0, 8, 4}, {"Nf 5", 5, 8, 4}, {"P 1", 1, 1, 4}, {"P 17", 1, 17, 4}, {"X 0", 1, 8, 0}};
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes(64);
        JpgHandle handle = nullptr;
        ASSERT_EQ(JPG_OK, jpgWritePrologToMemory(0, &handle));
        JpgRect rect = MakeRect(bytes, c.width, 2, c.channels, c.bits);
        EXPECT_EQ(JPG_ERR_INVALID_PARAMETER, jpgWriteSpatialFromRect(handle, &rect, 1)) << c.name;
        // The refusal comes before any frame header, so only SOI's 2 bytes are staged.
        EXPECT_EQ(2u, handle->stream.staged) << c.name; // SOI only
        FinishEncoding(handle);
    }
}

TEST(JpegWriterLossless, RefusesARectTooSmallForTheLines)
{
    std::vector<uint8_t> bytes(4 * 3 * 2);
    JpgHandle handle = nullptr;
    ASSERT_EQ(JPG_OK, jpgWritePrologToMemory(0, &handle));
    JpgRect rect = MakeRect(bytes, 4, 3, 1, 12);
    // Three lines need 4 * 2 * 3 = 24 bytes, and 23 is too few.
    rect.dataSize = 4 * 2 * 2 + 7; // two and a bit lines
    EXPECT_EQ(JPG_ERR_INVALID_PARAMETER, jpgWriteSpatialFromRect(handle, &rect, 3));
    rect.dataSize = 0;
    // A line of four 12-bit samples needs 8 bytes, so a stride of 7 is refused.
    rect.bytesPerLine = 7; // shorter than a line of samples
    EXPECT_EQ(JPG_ERR_INVALID_PARAMETER, jpgWriteSpatialFromRect(handle, &rect, 3));
    FinishEncoding(handle);
}

TEST(JpegWriterLossless, CodecReaderRestoresTheWriterSamples)
{
    for (int bits : {8, 12, 16})
        for (int nf : {1, 3}) {
            const int width = 29, height = 11;
            const std::vector<uint32_t> values =
                randomSamples(static_cast<size_t>(width * height * nf), bits, 99);
            auto bytes = packSamples(values, bits);
            const std::vector<uint8_t> stream = EncodeLossless(bytes, width, height, nf, bits);
            JpgHandle reader = nullptr;
            // The codec's own reader must report the lossless process and restore the packed bytes
            // in the same layout the writer took.
            ASSERT_EQ(JPG_OK, jpgReadPrologFromMemory(stream.data(), static_cast<int32_t>(stream.size()), 0,
                                                      &reader));
            uint32_t process = 0;
            EXPECT_EQ(JPG_OK, jpgReadGetProcess(reader, &process));
            EXPECT_EQ(JPG_PROCESS_LOSSLESS, process);
            std::vector<uint8_t> decoded(bytes.size());
            JpgRect rect = MakeRect(decoded, width, height, nf, bits);
            EXPECT_EQ(JPG_OK, jpgReadSpatialToRect(reader, &rect, height));
            EXPECT_EQ(JPG_OK, jpgReadEpilog(reader));
            EXPECT_EQ(bytes, decoded) << bits << " bits, " << nf << " components";
        }
}
