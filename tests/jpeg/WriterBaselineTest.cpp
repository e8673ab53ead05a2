// Baseline writer: segment layout and tables, block coding rules, geometry, rejections, and decoding of
// its streams by libjpeg-turbo with both transform kernels.
#include "WriterSupport.h"
#include "support/JpegOracle.h"

#include "jpeg/jpgShare.h"
#include "jpeg/jpgTables.h"
#include "jpeg/jpgWVLC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numbers>
#include <random>
#include <string>

#if KLV_HAVE_LIBJPEG
#include <jpeglib.h>
#endif

namespace {

struct Decoded {
    std::string error;
    int width = 0;
    int height = 0;
    int components = 0;
    std::vector<uint8_t> pixels;             // libjpeg's output: grey or red-green-blue
    std::vector<std::vector<int16_t>> dc;    // per component, quantized DC of each block
    std::vector<std::vector<int>> nonZeroAc; // per component, non-zero AC count of each block
};

#if KLV_HAVE_LIBJPEG
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void onError(j_common_ptr info)
{
    auto *manager = reinterpret_cast<ErrorManager *>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->jump, 1);
}

// Decodes with libjpeg-turbo, pixels and (separately) the quantized coefficients.
Decoded decodeWithLibjpeg(const std::vector<uint8_t> &stream, bool coefficients)
{
    Decoded out;
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    if (setjmp(errors.jump) != 0) {
        out.error = errors.message;
        jpeg_destroy_decompress(&info);
        return out;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, stream.data(), static_cast<unsigned long>(stream.size()));
    jpeg_read_header(&info, TRUE);
    out.width = static_cast<int>(info.image_width);
    out.height = static_cast<int>(info.image_height);
    out.components = info.num_components;
    if (coefficients) {
        jvirt_barray_ptr *arrays = jpeg_read_coefficients(&info);
        for (int c = 0; c < info.num_components; ++c) {
            jpeg_component_info &comp = info.comp_info[c];
            out.dc.emplace_back();
            out.nonZeroAc.emplace_back();
            for (JDIMENSION row = 0; row < comp.height_in_blocks; ++row) {
                JBLOCKARRAY blocks = (*info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&info),
                                                                     arrays[c], row, 1, FALSE);
                for (JDIMENSION col = 0; col < comp.width_in_blocks; ++col) {
                    out.dc.back().push_back(blocks[0][col][0]);
                    int count = 0;
                    for (int k = 1; k < 64; ++k)
                        count += blocks[0][col][k] != 0;
                    out.nonZeroAc.back().push_back(count);
                }
            }
        }
    } else {
        jpeg_start_decompress(&info);
        const size_t stride = static_cast<size_t>(out.width) * static_cast<size_t>(info.output_components);
        out.pixels.resize(stride * static_cast<size_t>(out.height));
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = out.pixels.data() + info.output_scanline * stride;
            jpeg_read_scanlines(&info, &row, 1);
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return out;
}
#else
Decoded decodeWithLibjpeg(const std::vector<uint8_t> &, bool)
{
    Decoded out;
    out.error = "no libjpeg-turbo for this target";
    return out;
}
#endif

// PSNR of the decoded picture against the writer's input (blue-green-red against red-green-blue).
double psnr(const std::vector<uint8_t> &input, const Decoded &decoded, int channels)
{
    double squared = 0;
    const size_t pixels = input.size() / static_cast<size_t>(channels);
    for (size_t p = 0; p < pixels; ++p)
        for (int c = 0; c < channels; ++c) {
            const int source =
                input[p * static_cast<size_t>(channels) + static_cast<size_t>(channels == 3 ? 2 - c : c)];
            const int diff =
                source - decoded.pixels[p * static_cast<size_t>(channels) + static_cast<size_t>(c)];
            squared += diff * diff;
        }
    const double mse = squared / static_cast<double>(input.size());
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// libjpeg-turbo's own encoding at quality 90 with 4:2:0 (its default), as a yardstick for the PSNR.
#if KLV_HAVE_LIBJPEG
std::vector<uint8_t> encodeWithLibjpeg(const std::vector<uint8_t> &input, int width, int height, int channels)
{
    std::vector<uint8_t> rgb(input);
    if (channels == 3)
        for (size_t p = 0; p < rgb.size(); p += 3)
            std::swap(rgb[p], rgb[p + 2]);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = channels;
    info.in_color_space = channels == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(channels);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = rgb.data() + info.next_scanline * stride;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> stream(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return stream;
}
#else
std::vector<uint8_t> encodeWithLibjpeg(const std::vector<uint8_t> &, int, int, int)
{
    return {};
}
#endif

// Marker segments of a stream in order (marker, content) up to SOS.
std::vector<std::pair<int, std::vector<uint8_t>>> segments(const std::vector<uint8_t> &stream)
{
    std::vector<std::pair<int, std::vector<uint8_t>>> list;
    for (size_t i = 2; i + 3 < stream.size();) {
        const size_t length = static_cast<size_t>(stream[i + 2]) << 8 | stream[i + 3];
        list.push_back({0xFF00 | stream[i + 1],
                        std::vector<uint8_t>(stream.begin() + static_cast<long>(i) + 4,
                                             stream.begin() + static_cast<long>(i + 2 + length))});
        if (stream[i + 1] == 0xDA)
            break;
        i += 2 + length;
    }
    return list;
}

// Symbols of a coded block read back bit by bit against the Annex K tables: DC category, then the AC
// run/size symbols (additional bits skipped).
std::vector<int> readBlockSymbols(const std::vector<uint8_t> &bytes)
{
    std::string bits;
    for (size_t i = 0; i < bytes.size(); ++i) {
        for (int b = 7; b >= 0; --b)
            bits += ((bytes[i] >> b) & 1) ? '1' : '0';
        if (bytes[i] == 0xFF)
            ++i; // stuffed zero
    }
    auto table = [](const uint8_t *counts, const uint8_t *symbols) {
        std::map<std::string, int> map;
        uint32_t code = 0;
        int k = 0;
        for (int length = 1; length <= 16; ++length, code <<= 1)
            for (int i = 0; i < counts[length - 1]; ++i, ++code) {
                std::string text;
                for (int b = length - 1; b >= 0; --b)
                    text += ((code >> b) & 1) ? '1' : '0';
                map[text] = symbols[k++];
            }
        return map;
    };
    const auto dc = table(kJpgDcLuminanceCounts.data(), kJpgDcLuminanceSymbols.data());
    const auto ac = table(kJpgAcLuminanceCounts.data(), kJpgAcLuminanceSymbols.data());
    std::vector<int> symbols;
    size_t position = 0;
    int coefficients = 0;
    auto next = [&](const std::map<std::string, int> &map) {
        for (size_t length = 1; length <= 16 && position + length <= bits.size(); ++length) {
            const auto found = map.find(bits.substr(position, length));
            if (found != map.end()) {
                position += length;
                return found->second;
            }
        }
        return -1;
    };
    const int category = next(dc);
    symbols.push_back(category);
    position += static_cast<size_t>(category);
    while (coefficients < 63) {
        const int rs = next(ac);
        symbols.push_back(rs);
        if (rs <= 0)
            break; // EOB or a failure
        coefficients += rs == 0xF0 ? 16 : (rs >> 4) + 1;
        position += static_cast<size_t>(rs & 15);
    }
    return symbols;
}

std::vector<int> codeBlock(const int16_t block[64])
{
    JpgStream stream{};
    jpgStreamOpenSink(&stream);
    JpgHuffSlot dc{}, ac{};
    EXPECT_EQ(JPG_OK, jpgBuildCodeList(&dc, kJpgDcLuminanceCounts.data(), kJpgDcLuminanceSymbols.data()));
    EXPECT_EQ(JPG_OK, jpgBuildCodeList(&ac, kJpgAcLuminanceCounts.data(), kJpgAcLuminanceSymbols.data()));
    EXPECT_EQ(JPG_OK, jpgBuildEncoder(&dc));
    EXPECT_EQ(JPG_OK, jpgBuildEncoder(&ac));
    int32_t ones[64]; // table entries of 1: every divisor is 8
    for (int32_t &entry : ones)
        entry = 1;
    JpgDivisors divisors{};
    jpgMakeDivisors(ones, &divisors);
    int32_t previous = 0;
    jpgCodeBlock(&stream, block, &divisors, &previous, dc.encoder, ac.encoder);
    jpgCloseBits(&stream);
    jpgStreamFlush(&stream);
    std::vector<uint8_t> bytes(stream.buffer, stream.buffer + stream.size);
    jpgFree(stream.buffer);
    jpgReleaseHuffSlot(&dc);
    jpgReleaseHuffSlot(&ac);
    return readBlockSymbols(bytes);
}

// Kernels with the matrix transform but no colour kernels: every MCU takes the buffered path.
const JpgWriterKernels kMatrixBufferedOnly = {kJpgMatrixKernels.forwardDct, nullptr, nullptr};

// Every kernel table this build has: the matrix form's plain routines (the reference of the others), their
// SSE2 form where the build has it, and the generic transform.
std::vector<const JpgWriterKernels *> writerKernelTables()
{
    return {&kJpgMatrixKernels,
#ifdef KLV_JPEG_SSE2_WRITER_KERNELS
            &kJpgMatrixSse2Kernels,
#endif
            &kJpgGenericKernels};
}

// Blocks a transform may be given: level-shifted samples (-128..128, all the writer makes), any 16-bit
// values, and blocks of the extremes, whose sums saturate.
enum class BlockRange { LevelShifted, Any, Extremes };

// Used by the SSE2 kernel tests only, which builds without those kernels leave out.
[[maybe_unused]] void randomBlock(std::mt19937 &random, BlockRange range, int16_t block[64])
{
    for (int i = 0; i < 64; ++i) {
        const uint32_t r = random();
        switch (range) {
        case BlockRange::LevelShifted:
            block[i] = static_cast<int16_t>(static_cast<int32_t>(r % 257) - 128);
            break;
        case BlockRange::Any:
            block[i] = static_cast<int16_t>(r);
            break;
        case BlockRange::Extremes:
            block[i] = (r & 1) != 0 ? int16_t{32767} : int16_t{-32768};
            break;
        }
    }
}

} // namespace

TEST(JpegWriterBaseline, DqtCarriesBothQualityNinetyTablesInZigzagOrder)
{
    auto pixels = MakePicture(8, 8, 1);
    const auto list = segments(EncodeBaseline(pixels, 8, 8, 1));
    ASSERT_GE(list.size(), 4u);
    ASSERT_EQ(0xFFDB, list[0].first);
    const std::vector<uint8_t> &dqt = list[0].second;
    ASSERT_EQ(130u, dqt.size()); // segment length 132
    EXPECT_EQ(0x00, dqt[0]);
    EXPECT_EQ((std::vector<uint8_t>{3, 2, 2, 3, 2, 2, 3, 3}),
              std::vector<uint8_t>(dqt.begin() + 1, dqt.begin() + 9));
    EXPECT_EQ(0x01, dqt[65]);
    EXPECT_EQ((std::vector<uint8_t>{3, 4, 4, 5, 4, 5, 9, 5, 5, 9, 20, 13, 11, 13}),
              std::vector<uint8_t>(dqt.begin() + 66, dqt.begin() + 80));
    for (size_t i = 80; i < 130; ++i)
        EXPECT_EQ(20, dqt[i]) << i;
    // Luminance entry 99 (last in zig-zag order) scales to (20*99+50)/100 = 20.
    EXPECT_EQ(20, dqt[64]);
}

TEST(JpegWriterBaseline, SegmentsOfGreyAndColourFrames)
{
    for (int channels : {1, 3}) {
        auto pixels = MakePicture(20, 10, channels);
        const auto list = segments(EncodeBaseline(pixels, 20, 10, channels));
        ASSERT_EQ(4u, list.size()) << "no APPn, COM or DRI: DQT, DHT, SOF0, SOS";
        EXPECT_EQ(0xFFC4, list[1].first);
        EXPECT_EQ(416u, list[1].second.size()); // length 418: all four tables, also for grey
        EXPECT_EQ((std::vector<uint8_t>{0x00}),
                  std::vector<uint8_t>(list[1].second.begin(), list[1].second.begin() + 1));
        EXPECT_EQ(0x01, list[1].second[17 + 12]);
        EXPECT_EQ(0x10, list[1].second[2 * (17 + 12)]);
        EXPECT_EQ(0x11, list[1].second[2 * (17 + 12) + 17 + 162]);
        EXPECT_EQ(0xFFC0, list[2].first);
        const std::vector<uint8_t> sofGrey = {8, 0, 10, 0, 20, 1, 1, 0x11, 0};
        const std::vector<uint8_t> sofColour = {8, 0, 10, 0, 20, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
        EXPECT_EQ(channels == 1 ? sofGrey : sofColour, list[2].second);
        const std::vector<uint8_t> sosGrey = {1, 1, 0x00, 0, 63, 0};
        const std::vector<uint8_t> sosColour = {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
        EXPECT_EQ(channels == 1 ? sosGrey : sosColour, list[3].second);
    }
}

TEST(JpegWriterBaseline, WhiteBlockCodesDcThreeHundredThirtyNineAndNoAc)
{
    KLV_REQUIRE_LIBJPEG();
    for (const JpgWriterKernels *kernels : writerKernelTables()) {
        std::vector<uint8_t> grey(64, 255);
        const Decoded decoded = decodeWithLibjpeg(EncodeBaseline(grey, 8, 8, 1, kernels), true);
        ASSERT_EQ("", decoded.error);
        ASSERT_EQ(1u, decoded.dc.size());
        EXPECT_EQ(339, decoded.dc[0][0]); // 8128 / 24, rounded
        EXPECT_EQ(0, decoded.nonZeroAc[0][0]);

        std::vector<uint8_t> white(16 * 16 * 3, 255);
        const Decoded colour = decodeWithLibjpeg(EncodeBaseline(white, 16, 16, 3, kernels), true);
        ASSERT_EQ("", colour.error);
        ASSERT_EQ(3u, colour.dc.size());
        EXPECT_EQ((std::vector<int16_t>{339, 339, 339, 339}), colour.dc[0]);
        EXPECT_EQ(0, colour.dc[1][0]);
        EXPECT_EQ(0, colour.dc[2][0]);
    }
}

TEST(JpegWriterBaseline, ColourConversionOfWhiteAndBlack)
{
    const uint8_t white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
    int16_t ycc[3];
    jpgConvertPixel(white, ycc);
    EXPECT_EQ((std::vector<int16_t>{127, 0, 0}), std::vector<int16_t>(ycc, ycc + 3));
    jpgConvertPixel(black, ycc);
    EXPECT_EQ((std::vector<int16_t>{-128, 0, 0}), std::vector<int16_t>(ycc, ycc + 3));
}

TEST(JpegWriterBaseline, RunLengthRulesForZrlAndEob)
{
    int16_t block[64] = {};
    EXPECT_EQ((std::vector<int>{0, 0x00}), codeBlock(block)) << "all zero: DC and one EOB";
    block[63] = 8; // only k = 63: three ZRLs, run 14, no EOB
    EXPECT_EQ((std::vector<int>{0, 0xF0, 0xF0, 0xF0, 0xE1}), codeBlock(block));
    block[63] = 0;
    block[kJpgZigzag[62]] = -24; // only k = 62: 61 zeros = 3 ZRL + run 13, then EOB
    EXPECT_EQ((std::vector<int>{0, 0xF0, 0xF0, 0xF0, 0xD2, 0x00}), codeBlock(block));
    block[kJpgZigzag[62]] = 0;
    block[kJpgZigzag[16]] = 4; // half a divisor rounds away from zero: 4/8 -> 1, run 15
    EXPECT_EQ((std::vector<int>{0, 0xF1, 0x00}), codeBlock(block));
    block[kJpgZigzag[16]] = 3; // below half: 0
    EXPECT_EQ((std::vector<int>{0, 0x00}), codeBlock(block));
}

TEST(JpegWriterBaseline, QuantizationByMultiplierEqualsTheRoundedDivisionEverywhere)
{
    // Every divisor a table can give (and the smaller ones a test may use) against every magnitude a
    // 16-bit coefficient can have; mismatches are counted rather than reported one by one.
    uint64_t mismatches = 0;
    uint32_t firstDivisor = 0, firstMagnitude = 0;
    for (uint32_t c = 1; c <= kJpgLargestDivisor; ++c) {
        const uint32_t multiplier = jpgMultiplierOf(c);
        for (uint32_t magnitude = 0; magnitude <= 32768; ++magnitude) {
            const auto expected = static_cast<int32_t>((magnitude + c / 2) / c);
            if (jpgQuantize(static_cast<int32_t>(magnitude), multiplier, c / 2) != expected &&
                mismatches++ == 0) {
                firstDivisor = c;
                firstMagnitude = magnitude;
            }
        }
    }
    EXPECT_EQ(0u, mismatches) << "first at |v| = " << firstMagnitude << ", c = " << firstDivisor;
    // The sign is restored after rounding: half a divisor rounds away from zero on both sides.
    struct Case {
        int32_t v;
        uint32_t c;
        int32_t q;
    };
    const Case cases[] = {{-32768, 1, -32768}, {-32768, 2040, -16}, {32767, 2040, 16}, {-1020, 2040, -1},
                          {-1019, 2040, 0},    {-12, 24, -1},       {-11, 24, 0},      {-13, 8, -2}};
    for (const Case &c : cases)
        EXPECT_EQ(c.q, jpgQuantize(c.v, jpgMultiplierOf(c.c), c.c / 2)) << c.v << " / " << c.c;
}

TEST(JpegWriterBaseline, Sse2QuantizationEqualsThePlainLoopForEveryEntryAndCoefficient)
{
#ifndef KLV_JPEG_SSE2_WRITER_KERNELS
    GTEST_SKIP() << "no SSE2 kernels in this build";
#else
    // Every table entry at every position, against every 16-bit coefficient: block i of an entry holds the
    // values 64 i - 32768 ... 64 i - 32705, each at a position that moves with i.
    uint64_t mismatches = 0;
    std::string first;
    for (int32_t entry = 1; entry <= 255; ++entry) {
        int32_t entries[64];
        std::fill(entries, entries + 64, entry);
        JpgDivisors divisors{};
        jpgMakeDivisors(entries, &divisors);
        for (int i = 0; i < 1024; ++i) {
            int16_t block[64];
            for (int j = 0; j < 64; ++j)
                block[(j + i) % 64] = static_cast<int16_t>(64 * i - 32768 + j);
            int16_t plain[64], sse2[64];
            const uint64_t plainMask = jpgQuantizeBlockPlain(block, &divisors, plain);
            const uint64_t sse2Mask = jpgQuantizeBlockSse2(block, &divisors, sse2);
            if ((plainMask != sse2Mask || !std::equal(plain, plain + 64, sse2)) && mismatches++ == 0)
                first = "entry " + std::to_string(entry) + " block " + std::to_string(i);
        }
    }
    EXPECT_EQ(0u, mismatches) << "first: " << first;
    // Mixed entries, as a quality-scaled table has, with level-shifted blocks through the transform.
    int32_t entries[64];
    for (int k = 0; k < 64; ++k)
        entries[k] = 1 + (k * 37) % 255;
    JpgDivisors divisors{};
    jpgMakeDivisors(entries, &divisors);
    std::mt19937 random(5);
    for (int trial = 0; trial < 2000; ++trial) {
        int16_t block[64], plain[64], sse2[64];
        randomBlock(random, BlockRange::LevelShifted, block);
        kJpgMatrixKernels.forwardDct(block);
        ASSERT_EQ(jpgQuantizeBlockPlain(block, &divisors, plain),
                  jpgQuantizeBlockSse2(block, &divisors, sse2));
        ASSERT_TRUE(std::equal(plain, plain + 64, sse2)) << trial;
    }
#endif
}

TEST(JpegWriterBaseline, TransformKernelsAgreeWithTheTextbookDct)
{
    // 8 x the 2-D DCT of T.81 A.3.3 in double precision, against both kernels.
    uint32_t state = 12345;
    int worstMatrix = 0, worstGeneric = 0, worstBetween = 0;
    using std::max;
    for (int trial = 0; trial < 2000; ++trial) {
        int16_t input[64];
        for (int16_t &v : input) {
            state = state * 1664525u + 1013904223u;
            v = static_cast<int16_t>(static_cast<int>(state >> 24) - 128);
        }
        int16_t matrix[64], generic[64];
        std::copy(input, input + 64, matrix);
        std::copy(input, input + 64, generic);
        kJpgMatrixKernels.forwardDct(matrix);
        kJpgGenericKernels.forwardDct(generic);
        for (int v = 0; v < 8; ++v)
            for (int u = 0; u < 8; ++u) {
                double sum = 0;
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x)
                        sum += input[8 * y + x] * std::cos((2 * x + 1) * u * std::numbers::pi / 16) *
                               std::cos((2 * y + 1) * v * std::numbers::pi / 16);
                const double cu = u == 0 ? (1 / std::numbers::sqrt2) : 1,
                             cv = v == 0 ? (1 / std::numbers::sqrt2) : 1;
                const double expected = 8 * 0.25 * cu * cv * sum;
                const int i = 8 * v + u;
                worstMatrix =
                    std::max(worstMatrix, static_cast<int>(std::ceil(std::fabs(matrix[i] - expected) - 0.5)));
                worstGeneric = std::max(worstGeneric,
                                        static_cast<int>(std::ceil(std::fabs(generic[i] - expected) - 0.5)));
                worstBetween = std::max(worstBetween, std::abs(matrix[i] - generic[i]));
            }
    }
    EXPECT_LE(worstMatrix, 1);
    // The factored form rounds A and B to whole units in the first pass, where the other outputs carry
    // three more bits; that costs up to about five units of the 8x scale (under one unit after the
    // smallest quantizer divisor of 8).
    EXPECT_LE(worstGeneric, 6);
    EXPECT_LE(worstBetween, 6);
}

TEST(JpegWriterBaseline, Sse2TransformEqualsThePlainMatrixTransform)
{
#ifndef KLV_JPEG_SSE2_WRITER_KERNELS
    GTEST_SKIP() << "no SSE2 kernels in this build";
#else
    std::mt19937 random(20240611);
    int saturated = 0;
    for (BlockRange range : {BlockRange::LevelShifted, BlockRange::Any, BlockRange::Extremes})
        for (int trial = 0; trial < 20000; ++trial) {
            int16_t plain[64], sse2[64];
            randomBlock(random, range, plain);
            std::copy(plain, plain + 64, sse2);
            const std::vector<int16_t> input(plain, plain + 64);
            kJpgMatrixKernels.forwardDct(plain);
            kJpgMatrixSse2Kernels.forwardDct(sse2);
            ASSERT_TRUE(std::equal(plain, plain + 64, sse2))
                << "range " << static_cast<int>(range) << " trial " << trial << " first input " << input[0];
            saturated +=
                std::count_if(plain, plain + 64, [](int16_t v) { return v == 32767 || v == -32768; });
        }
    EXPECT_GT(saturated, 0) << "the extremes are to reach the 16-bit saturation";
    // Uniform blocks, where the plain and the rotated outputs take their largest values.
    for (int16_t value : {int16_t{-32768}, int16_t{-128}, int16_t{0}, int16_t{128}, int16_t{32767}}) {
        int16_t plain[64], sse2[64];
        std::fill(plain, plain + 64, value);
        std::fill(sse2, sse2 + 64, value);
        kJpgMatrixKernels.forwardDct(plain);
        kJpgMatrixSse2Kernels.forwardDct(sse2);
        EXPECT_TRUE(std::equal(plain, plain + 64, sse2)) << value;
    }
#endif
}

TEST(JpegWriterBaseline, Sse2AndPlainMatrixKernelsWriteTheSameStreams)
{
#ifndef KLV_JPEG_SSE2_WRITER_KERNELS
    GTEST_SKIP() << "no SSE2 kernels in this build";
#else
    // Every block of these pictures goes through both transforms: the streams must be the same bytes.
    // Noise gives the large coefficients that smooth pictures lack.
    std::mt19937 random(7);
    const struct {
        int width, height, channels;
        bool noise;
    } pictures[] = {{156, 104, 3, false}, {160, 120, 3, false}, {31, 33, 3, false},
                    {13, 21, 1, false},   {64, 48, 3, true},    {40, 24, 1, true}};
    for (const auto &p : pictures) {
        std::vector<uint8_t> pixels = MakePicture(p.width, p.height, p.channels);
        if (p.noise)
            for (uint8_t &v : pixels)
                v = static_cast<uint8_t>(random());
        EXPECT_EQ(EncodeBaseline(pixels, p.width, p.height, p.channels, &kJpgMatrixKernels),
                  EncodeBaseline(pixels, p.width, p.height, p.channels, &kJpgMatrixSse2Kernels))
            << p.width << " x " << p.height << " x " << p.channels;
    }
#endif
}

TEST(JpegWriterBaseline, Sse2ColourKernelsEqualThePlainOnesForEveryColour)
{
#ifndef KLV_JPEG_SSE2_WRITER_KERNELS
    GTEST_SKIP() << "no SSE2 kernels in this build";
#else
    // Row i holds the colours 8i .. 8i + 7 at its even pixels (which give the chroma) and their
    // complements at its odd ones: over 2^21 rows every colour meets both conversions.
    uint64_t mismatches = 0;
    uint32_t firstRow = 0;
    uint8_t bgr[48];
    for (uint32_t i = 0; i < (1u << 21); ++i) {
        for (uint32_t j = 0; j < 8; ++j) {
            const uint32_t colour = 8 * i + j, complement = colour ^ 0xFFFFFFu;
            for (uint32_t c = 0; c < 3; ++c) {
                bgr[6 * j + c] = static_cast<uint8_t>(colour >> (8 * c));
                bgr[6 * j + 3 + c] = static_cast<uint8_t>(complement >> (8 * c));
            }
        }
        int16_t plain[32], sse2[32]; // Y' of 16 pixels, then Cb' and Cr' of the even ones
        kJpgMatrixKernels.colourRowSubsampled(bgr, plain, plain + 16, plain + 24);
        kJpgMatrixSse2Kernels.colourRowSubsampled(bgr, sse2, sse2 + 16, sse2 + 24);
        if (!std::equal(plain, plain + 32, sse2) && mismatches++ == 0)
            firstRow = i;
    }
    EXPECT_EQ(0u, mismatches) << "first in row " << firstRow;
    // The luma routine on random rows, read from an odd address as the writer's rows may be.
    std::mt19937 random(3);
    std::vector<uint8_t> bytes(49);
    for (int trial = 0; trial < 10000; ++trial) {
        for (uint8_t &v : bytes)
            v = static_cast<uint8_t>(random());
        int16_t plain[16], sse2[16];
        kJpgMatrixKernels.lumaRow(bytes.data() + 1, plain);
        kJpgMatrixSse2Kernels.lumaRow(bytes.data() + 1, sse2);
        ASSERT_TRUE(std::equal(plain, plain + 16, sse2)) << trial;
    }
#endif
}

struct PictureCase {
    const char *name;
    int width;
    int height;
    int channels;
    double minimumPsnr; // dB
    double margin;      // dB below libjpeg-turbo's own encoding
};

class JpegWriterBaselinePictures : public ::testing::TestWithParam<PictureCase> {};

TEST_P(JpegWriterBaselinePictures, DecodesWithLibjpegAboveThirtyFiveDecibelsWithEitherKernel)
{
    KLV_REQUIRE_LIBJPEG();
    const PictureCase c = GetParam();
    auto pixels = MakePicture(c.width, c.height, c.channels);
    const Decoded yardstick =
        decodeWithLibjpeg(encodeWithLibjpeg(pixels, c.width, c.height, c.channels), false);
    ASSERT_EQ("", yardstick.error);
    const double reference = psnr(pixels, yardstick, c.channels);
    std::vector<const JpgWriterKernels *> tables = writerKernelTables();
    tables.push_back(&kMatrixBufferedOnly);
    for (const JpgWriterKernels *kernels : tables) {
        const std::vector<uint8_t> stream = EncodeBaseline(pixels, c.width, c.height, c.channels, kernels);
        const Decoded decoded = decodeWithLibjpeg(stream, false);
        ASSERT_EQ("", decoded.error);
        ASSERT_EQ(c.width, decoded.width);
        ASSERT_EQ(c.height, decoded.height);
        ASSERT_EQ(c.channels, decoded.components);
        const double quality = psnr(pixels, decoded, c.channels);
        EXPECT_GE(quality, c.minimumPsnr);
        EXPECT_GE(quality, reference - c.margin) << "libjpeg-turbo reaches " << reference;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, JpegWriterBaselinePictures,
                         // Where the frame is not a whole number of MCUs, the writer fills the MCU with zero
                         // samples (libjpeg replicates the edge), which costs up to about 2 dB on small
                         // pictures; a single pixel in a zero-filled MCU keeps only about 34 dB.
                         ::testing::Values(PictureCase{"Preview156x104", 156, 104, 3, 35, 1},
                                           PictureCase{"Thumbnail160x120", 160, 120, 3, 35, 1},
                                           PictureCase{"Colour64x48", 64, 48, 3, 35, 1},
                                           PictureCase{"Colour17x9", 17, 9, 3, 35, 2.5},
                                           PictureCase{"Colour31x33", 31, 33, 3, 35, 2.5},
                                           PictureCase{"Colour1x1", 1, 1, 3, 30, 25},
                                           PictureCase{"Grey156x104", 156, 104, 1, 35, 1},
                                           PictureCase{"Grey160x120", 160, 120, 1, 35, 1},
                                           PictureCase{"Grey13x21", 13, 21, 1, 35, 2.5}),
                         [](const ::testing::TestParamInfo<PictureCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(JpegWriterBaseline, DirectColourKernelsAndBufferedPathGiveIdenticalStreams)
{
    // Partial MCUs of every kind: an even and an odd number of columns and rows left, a single pixel, and
    // the preview's 12 columns and 8 rows. Noise keeps the values outside the image from passing unseen.
    std::mt19937 random(11);
    const int sizes[][2] = {{156, 104}, {17, 9}, {31, 33}, {1, 1}, {20, 18}};
    for (const auto &size : sizes) {
        std::vector<uint8_t> pixels = MakePicture(size[0], size[1], 3);
        for (uint8_t &v : pixels)
            v = static_cast<uint8_t>(v ^ (random() & 15));
        const std::vector<uint8_t> buffered =
            EncodeBaseline(pixels, size[0], size[1], 3, &kMatrixBufferedOnly);
        for (const JpgWriterKernels *kernels : writerKernelTables()) {
            if (kernels->colourRowSubsampled != nullptr) {
                EXPECT_EQ(buffered, EncodeBaseline(pixels, size[0], size[1], 3, kernels))
                    << size[0] << " x " << size[1];
            }
        }
    }
}

TEST(JpegWriterBaseline, CallsOfWholeMcuLinesGiveTheSameStreamAsOneCall)
{
    auto colour = MakePicture(40, 50, 3);
    EXPECT_EQ(EncodeBaseline(colour, 40, 50, 3), EncodeBaseline(colour, 40, 50, 3, nullptr, {16, 32, 2}));
    auto grey = MakePicture(40, 50, 1);
    EXPECT_EQ(EncodeBaseline(grey, 40, 50, 1), EncodeBaseline(grey, 40, 50, 1, nullptr, {8, 40, 2}));
}

TEST(JpegWriterBaseline, ThumbnailGeometryAndGrowthStep)
{
    auto pixels = MakePicture(160, 120, 3);
    JpgHandle handle = nullptr;
    ASSERT_EQ(JPG_OK, jpgWritePrologToMemory(0, &handle));
    JpgRect rect = MakeRect(pixels, 160, 120, 3, 8);
    ASSERT_EQ(JPG_OK, jpgWriteFromRect(handle, &rect, 120));
    EXPECT_EQ(10u, handle->mcusPerLine);
    EXPECT_EQ(8u, handle->mcuLines);
    EXPECT_EQ(size_t{65536}, handle->stream.growth);
    FinishEncoding(handle);

    // A larger frame: 1000 x 1000 x 1.5 samples x 90 / 1024 = 131835 bytes, rounded up to 3 steps.
    std::vector<uint8_t> big(1000 * 1000 * 3, 128);
    ASSERT_EQ(JPG_OK, jpgWritePrologToMemory(0, &handle));
    rect = MakeRect(big, 1000, 1000, 3, 8);
    ASSERT_EQ(JPG_OK, jpgWriteFromRect(handle, &rect, 16));
    EXPECT_EQ(size_t{3 * 65536}, handle->stream.growth);
    FinishEncoding(handle);
}

TEST(JpegWriterBaseline, RefusesLayoutsAndLinesOutsideTheFrame)
{
    struct Case {
        const char *name;
        int channels;
        int bits;
        JpgStatus status;
    };
    const Case cases[] = {{"two channels", 2, 8, JPG_ERR_UNSUPPORTED},
                          {"four channels", 4, 8, JPG_ERR_UNSUPPORTED},
                          {"twelve bits", 1, 12, JPG_ERR_UNSUPPORTED}};
    for (const Case &c : cases) {
        std::vector<uint8_t> pixels(16 * 16 * 4 * 2);
        JpgHandle handle = nullptr;
        ASSERT_EQ(JPG_OK, jpgWritePrologToMemory(0, &handle));
        JpgRect rect = MakeRect(pixels, 16, 16, c.channels, c.bits);
        EXPECT_EQ(c.status, jpgWriteFromRect(handle, &rect, 16)) << c.name;
        EXPECT_EQ(2u, handle->stream.staged) << c.name; // nothing but SOI
        FinishEncoding(handle);
    }

    auto pixels = MakePicture(16, 32, 3);
    JpgHandle handle = nullptr;
    ASSERT_EQ(JPG_OK, jpgWritePrologToMemory(0, &handle));
    JpgRect rect = MakeRect(pixels, 16, 32, 3, 8);
    EXPECT_EQ(JPG_ERR_INVALID_PARAMETER, jpgWriteFromRect(handle, &rect, 0));
    ASSERT_EQ(JPG_OK, jpgWriteFromRect(handle, &rect, 16));
    EXPECT_EQ(JPG_ERR_INVALID_PARAMETER, jpgWriteFromRect(handle, &rect, 17));  // 16 remain
    EXPECT_EQ(JPG_ERR_UNSUPPORTED, jpgWriteSpatialFromRect(handle, &rect, 16)); // a lossless call into SOF0
    rect.data += 16 * 48;
    rect.dataSize -= 16 * 48;
    ASSERT_EQ(JPG_OK, jpgWriteFromRect(handle, &rect, 16));
    EXPECT_EQ(JPG_ERR_FAILED, jpgWriteFromRect(handle, &rect, 16)); // after the last line
#if KLV_HAVE_LIBJPEG
    const Decoded decoded = decodeWithLibjpeg(FinishEncoding(handle), false);
    EXPECT_EQ("", decoded.error);
#else
    FinishEncoding(handle);
#endif
}
