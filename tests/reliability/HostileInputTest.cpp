// The hostile-input table: damaged files and streams at each entry point that takes outside bytes. Each row
// must fail with its own code or status, leave the output pointer null, and stay inside its buffers (the
// sanitizer build runs this table too).
#include "Conversion.h"
#include "HostileFile.h"

#include "jpeg/jpg.h"
#include "tiff/MemoryStream.h"
#include "tiff/TiffReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

const GeneratedInput &Sample()
{
    return DefaultInput(1);
}

// The raw sub-IFD's strip: the lossless JPEG stream of the sensor data.
Bytes RawStream(const Bytes &file)
{
    const uint32_t raw = RawIfd(file);
    const uint32_t offset = GetLe32(file, EntryPosition(file, raw, 273) + 8);
    const uint32_t count = GetLe32(file, EntryPosition(file, raw, 279) + 8);
    return Bytes(file.begin() + offset, file.begin() + offset + count);
}

// A sample file whose raw strip is the given stream.
Bytes FileWithRawStream(const Bytes &stream)
{
    SampleContent content = Sample().content;
    content.rawStream = stream;
    Bytes file;
    std::string error;
    if (!WriteSampleRaw(Sample().options, content, file, error))
        throw std::runtime_error(error);
    return file;
}

// Opens the stream, asks every query and reads all lines; the first status that is not JPG_OK.
JpgStatus FirstReaderFailure(const Bytes &stream)
{
    JpgHandle h = nullptr;
    JpgStatus s = jpgReadPrologFromMemory(stream.data(), static_cast<int32_t>(stream.size()), 0, &h);
    if (s != JPG_OK)
        return s;
    int32_t channels = 0, bits = 0, width = 0, height = 0;
    uint32_t process = 0;
    s = jpgReadGetProcess(h, &process);
    if (s == JPG_OK)
        s = jpgReadGetNumberOfChannels(h, &channels);
    if (s == JPG_OK)
        s = jpgReadGetBitsPerSample(h, &bits);
    if (s == JPG_OK)
        s = jpgReadGetImageSize(h, &width, &height);
    if (s == JPG_OK) {
        const int32_t sampleBytes = bits > 8 ? 2 : 1;
        Bytes lines(size_t(width) * channels * sampleBytes * height);
        JpgRect rect{
            width, height,       width * channels * sampleBytes,    channels * sampleBytes * 8, channels,
            bits,  lines.data(), static_cast<int32_t>(lines.size())};
        s = jpgReadSpatialToRect(h, &rect, height);
    }
    jpgReadEpilog(h);
    return s;
}

struct StreamCase {
    const char *name;
    std::function<void(Bytes &)> damage;
    JpgStatus status; // of the reader on the damaged stream; the conversion always gives 2
};

class HostileRawStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(HostileRawStream, ReaderFailsWithItsStatusAndConversionWith2)
{
    Bytes stream = RawStream(Sample().file);
    GetParam().damage(stream);
    EXPECT_EQ(FirstReaderFailure(stream), GetParam().status);
    const ConversionResult r = Convert(FileWithRawStream(stream));
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.outputNull);
}

// The DHT's 16 code counts start 3 bytes after its length (length, Tc/Th byte).
constexpr size_t kDhtCounts = 3;
// SOF3: length (2), P, Y (2), X (2), Nf.
constexpr size_t kSofPrecision = 2, kSofX = 5, kSofComponents = 7;

INSTANTIATE_TEST_SUITE_P(
    Table, HostileRawStream,
    ::testing::Values(
        StreamCase{"CutInTheMiddleOfALine",
                   [](Bytes &s) {
                       s.resize(s.size() / 2 +
                                3); // a few bytes into a line, then an EOI for the open to find
                       s.push_back(0xFF);
                       s.push_back(0xD9);
                   },
                   JPG_ERR_FAILED}, // the 1-bits after the marker form no valid code
        StreamCase{"DhtWithImpossibleCounts",
                   [](Bytes &s) {
                       // Three codes of length 1 cannot exist; the symbol total stays the same.
                       const size_t counts = SegmentPosition(s, 0xC4) + kDhtCounts;
                       int moved = 3 - s[counts];
                       s[counts] = 3;
                       for (size_t i = 15; moved > 0; --i) {
                           const int take = std::min<int>(moved, s[counts + i]);
                           s[counts + i] = static_cast<uint8_t>(s[counts + i] - take);
                           moved -= take;
                       }
                   },
                   JPG_ERR_BAD_STREAM},
        StreamCase{"DhtTableIdAbove3", [](Bytes &s) { s[SegmentPosition(s, 0xC4) + 2] |= 0x04; },
                   JPG_ERR_BAD_STREAM},
        StreamCase{"ScanNamesNoFrameComponent", [](Bytes &s) { s[SegmentPosition(s, 0xDA) + 3] = 99; },
                   JPG_ERR_BAD_STREAM},
        StreamCase{"MoreThanFourComponents",
                   [](Bytes &s) { s[SegmentPosition(s, 0xC3) + kSofComponents] = 5; }, JPG_ERR_UNSUPPORTED},
        StreamCase{"PrecisionOf1", [](Bytes &s) { s[SegmentPosition(s, 0xC3) + kSofPrecision] = 1; },
                   JPG_ERR_BAD_STREAM},
        StreamCase{"PrecisionOf17", [](Bytes &s) { s[SegmentPosition(s, 0xC3) + kSofPrecision] = 17; },
                   JPG_ERR_BAD_STREAM}),
    [](const auto &info) { return std::string(info.param.name); });

// Damage that the reader survives but that no longer fits the camera's mosaic.
TEST(HostileRawStreamGeometry, FrameNarrowerThanTheMosaicIsRefused)
{
    Bytes stream = RawStream(Sample().file);
    const size_t x = SegmentPosition(stream, 0xC3) + kSofX;
    const uint16_t width = static_cast<uint16_t>(stream[x] << 8 | stream[x + 1]);
    stream[x] = static_cast<uint8_t>((width - 1) >> 8);
    stream[x + 1] = static_cast<uint8_t>(width - 1);
    const ConversionResult r = Convert(FileWithRawStream(stream));
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.outputNull);
}

struct FileCase {
    const char *name;
    std::function<void(Bytes &)> damage;
    int32_t code;
};

class HostileFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(HostileFile, ConversionAnswersWithItsCode)
{
    Bytes file = Sample().file;
    GetParam().damage(file);
    const ConversionResult r = Convert(file);
    EXPECT_EQ(r.code, GetParam().code);
    EXPECT_EQ(r.outputNull, GetParam().code != 0);
}

// Tags of the sample file: IFD0 Model 272, StripOffsets 273, StripByteCounts 279, SubIFDs 330, private
// IFD 33424; raw sub-IFD GrayResponseCurve 291; private IFD settings text 1009, column offsets 1039,
// block gains 2408.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileFile,
    ::testing::Values(
        FileCase{"Ifd0OffsetPastTheEnd",
                 [](Bytes &f) { PutLe32(f, 4, static_cast<uint32_t>(f.size()) + 100); }, 2},
        FileCase{"Ifd0OffsetAtTheLastByte",
                 [](Bytes &f) { PutLe32(f, 4, static_cast<uint32_t>(f.size()) - 1); }, 2},
        FileCase{"RawSubIfdIsIfd0",
                 [](Bytes &f) { PutLe32(f, GetLe32(f, EntryPosition(f, Ifd0(f), 330) + 8) + 4, Ifd0(f)); },
                 2},
        FileCase{"PrivateIfdIsIfd0", [](Bytes &f) { SetField(f, Ifd0(f), 33424, Ifd0(f)); }, 2},
        // A loop in the chain is never followed by the conversion: the file still converts, and ends.
        FileCase{"Ifd0NextPointsToItself",
                 [](Bytes &f) {
                     const uint32_t ifd0 = Ifd0(f);
                     const uint32_t n = f[ifd0] | f[ifd0 + 1] << 8;
                     PutLe32(f, ifd0 + 2 + 12 * n, ifd0);
                 },
                 0},
        FileCase{"ModelCountOverflowing32Bits", [](Bytes &f) { SetCount(f, Ifd0(f), 272, 0x80000000u); }, 2},
        FileCase{"CurveCountWhoseSizeWrapsTo2", [](Bytes &f) { SetCount(f, RawIfd(f), 291, 0x80000001u); },
                 2},
        FileCase{"GainCountWhoseSizeWrapsTo0",
                 [](Bytes &f) { SetCount(f, PrivateIfd(f), 2408, 0x80000000u); }, 2},
        FileCase{"RawStripBeyondTheFile",
                 [](Bytes &f) { SetField(f, RawIfd(f), 273, static_cast<uint32_t>(f.size()) - 10); }, 2},
        FileCase{"Ifd0StripOf1000Bytes", [](Bytes &f) { SetField(f, Ifd0(f), 279, 1000); }, 2},
        FileCase{"ColumnOffsetsOneShort",
                 [](Bytes &f) {
                     const size_t p = EntryPosition(f, PrivateIfd(f), 1039);
                     PutLe32(f, p + 4, GetLe32(f, p + 4) - 1);
                 },
                 2},
        FileCase{"BlockGainsHalfShort",
                 [](Bytes &f) {
                     const size_t p = EntryPosition(f, PrivateIfd(f), 2408);
                     PutLe32(f, p + 4, GetLe32(f, p + 4) / 2);
                 },
                 2},
        FileCase{"CurveOf1024Entries", [](Bytes &f) { SetCount(f, RawIfd(f), 291, 1024); }, 2},
        // The exact model name with no terminator, running up to the end of the file, is still that
        // camera; nothing past the file's end is read to find a terminator.
        FileCase{"ModelWithoutTerminatorAtTheEnd",
                 [](Bytes &f) {
                     const uint32_t at = Append(f, Bytes{'Z', 'Y', 'L', ' ', 'T', '7', '1', '0', '0', 'C'});
                     SetCount(f, Ifd0(f), 272, 10);
                     SetField(f, Ifd0(f), 272, at);
                 },
                 0},
        // A settings text that never ends: the items are not found and the defaults stay.
        FileCase{"SettingsTextWithoutZeroBytes",
                 [](Bytes &f) {
                     const uint32_t at = Append(f, Bytes(1500, 'x'));
                     SetCount(f, PrivateIfd(f), 1009, 1500);
                     SetField(f, PrivateIfd(f), 1009, at);
                 },
                 0}),
    [](const auto &info) { return std::string(info.param.name); });

// The TIFF reader itself: a loop of IFDs ends the chain instead of visiting IFDs forever.
TEST(HostileTiff, ChainThatLoopsBackEndsAtTheRepeat)
{
    Bytes file = Sample().file;
    const uint32_t ifd0 = Ifd0(file);
    const uint32_t n = file[ifd0] | file[ifd0 + 1] << 8;
    PutLe32(file, ifd0 + 2 + 12 * n, ifd0);
    auto *stream = new MemoryStream(0);
    stream->Open();
    uint32_t written = 0;
    stream->Write(static_cast<uint32_t>(file.size()), file.data(), &written);
    {
        TiffReader reader(stream);
        EXPECT_NE(reader.MainChain().GetIfd(0), nullptr);
        EXPECT_EQ(reader.MainChain().GetIfd(1), nullptr);
        EXPECT_NE(reader.FindInIfd0(272), nullptr);
    }
    stream->Release();
}

} // namespace
