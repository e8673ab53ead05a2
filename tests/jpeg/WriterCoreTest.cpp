// Codec context, writer prolog/epilog, byte stream, marker segments, code lists and the bit writer.
#include "WriterSupport.h"

#include "jpeg/jpgShare.h"
#include "jpeg/jpgWVLC.h"

#include <gtest/gtest.h>

namespace {

// Runs the bit writer over a fresh sink and returns the bytes after closing.
std::vector<uint8_t> bitsToBytes(const std::vector<std::pair<uint32_t, uint32_t>> &appends)
{
    // A zero-initialised stream opened as a sink has no output buffer until the first full staging
    // block is transferred, as the staging test below shows.
    JpgStream stream{};
    jpgStreamOpenSink(&stream);
    for (auto [pattern, length] : appends)
        jpgAppendBits(&stream, pattern, length);
    // Closing fills a partial last byte with one-bits, and the flush then moves the staged bytes
    // into the buffer. Only after both does stream.size count every byte. For example, 0b010 then
    // 0b1 plus four fill bits gives 0x5F.
    EXPECT_EQ(JPG_OK, jpgCloseBits(&stream));
    EXPECT_EQ(JPG_OK, jpgStreamFlush(&stream));
    // The bytes are copied out before the buffer is released with jpgFree, because the stream owns
    // it.
    std::vector<uint8_t> bytes(stream.buffer, stream.buffer + stream.size);
    jpgFree(stream.buffer);
    return bytes;
}

} // namespace

TEST(JpegWriterCore, RejectsNullAndForeignHandles)
{
    JpgRect rect{};
    uint8_t *buffer = nullptr;
    uint32_t size = 0;
    // Every entry point refuses a null handle or a null output pointer with
    // JPG_ERR_INVALID_POINTER before touching anything else.
    EXPECT_EQ(JPG_ERR_INVALID_POINTER, jpgWritePrologToMemory(0, nullptr));
    EXPECT_EQ(JPG_ERR_INVALID_POINTER, jpgWriteSetNumberOfChannels(nullptr, 3));
    EXPECT_EQ(JPG_ERR_INVALID_POINTER, jpgWriteSpatialFromRect(nullptr, &rect, 1));
    EXPECT_EQ(JPG_ERR_INVALID_POINTER, jpgWriteFromRect(nullptr, &rect, 1));
    EXPECT_EQ(JPG_ERR_INVALID_POINTER, jpgWriteEpilogToMemory(nullptr, &buffer, &size));
    EXPECT_EQ(JPG_ERR_INVALID_POINTER, jpgWriteFreeBitstream(nullptr));
    // A block that is not a context (wrong tag) is refused, not used.
    alignas(JpgContext) uint8_t foreign[sizeof(JpgContext)] = {};
    // The zero-filled block has the right size but not the tag value checked in
    // ContextIsRecognisedByTagAndSize, so validation rejects it.
    EXPECT_EQ(JPG_ERR_INVALID_POINTER, jpgWriteSetNumberOfChannels(reinterpret_cast<JpgHandle>(foreign), 3));

    JpgHandle handle = nullptr;
    ASSERT_EQ(JPG_OK, jpgWritePrologToMemory(0, &handle));
    EXPECT_EQ(JPG_ERR_INVALID_POINTER, jpgWriteSpatialFromRect(handle, nullptr, 1));
    // The zero-initialised rect has no data pointer, so even a valid handle refuses it.
    EXPECT_EQ(JPG_ERR_INVALID_POINTER, jpgWriteFromRect(handle, &rect, 1)); // rect without data
    EXPECT_EQ(JPG_ERR_INVALID_POINTER, jpgWriteEpilogToMemory(handle, nullptr, &size));
    EXPECT_EQ(JPG_ERR_INVALID_POINTER, jpgWriteEpilogToMemory(handle, &buffer, nullptr));
    // Every test that opens a prolog ends through FinishEncoding, which returns the bytes written.
    FinishEncoding(handle);
}

TEST(JpegWriterCore, ChannelCountOutsideOneToFourIsRefusedAndContextStaysUsable)
{
    JpgHandle handle = nullptr;
    ASSERT_EQ(JPG_OK, jpgWritePrologToMemory(0, &handle));
    // Counts 0 and 5 fall outside 1..4, so they are refused without changing the context. The
    // following call with 4 still succeeds.
    EXPECT_EQ(JPG_ERR_INVALID_PARAMETER, jpgWriteSetNumberOfChannels(handle, 0));
    EXPECT_EQ(JPG_ERR_INVALID_PARAMETER, jpgWriteSetNumberOfChannels(handle, 5));
    EXPECT_EQ(JPG_OK, jpgWriteSetNumberOfChannels(handle, 4));
    // The 10 bytes are the same frameless stream as in the next test: SOI 2, DNL 6 and EOI 2. The
    // accepted count adds no bytes on its own.
    EXPECT_EQ(10u, FinishEncoding(handle).size());
}

TEST(JpegWriterCore, EncodingWithoutFrameIsSoiDnlOfZeroLinesEoi)
{
    JpgHandle handle = nullptr;
    ASSERT_EQ(JPG_OK, jpgWritePrologToMemory(0, &handle));
    // FF D8 is SOI. FF DC 00 04 00 00 is a DNL segment of length 4 giving zero lines. FF D9 is
    // EOI.
    EXPECT_EQ((std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xDC, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xD9}),
              FinishEncoding(handle));
}

TEST(JpegWriterCore, ContextIsRecognisedByTagAndSize)
{
    JpgHandle handle = nullptr;
    ASSERT_EQ(JPG_OK, jpgWritePrologToMemory(0, &handle));
    // A second context is created directly, beside the handle, so that validation can be tried on
    // a raw context.
    JpgContext *context = jpgCreateContext();
    ASSERT_NE(nullptr, context);
    EXPECT_EQ(context, jpgValidateContext(context));
    EXPECT_EQ(0x4A504547u, context->tag);
    // Validation checks the size field as well as the tag, so a size of 1 makes an otherwise
    // correct context unrecognised.
    context->size = 1;
    EXPECT_EQ(nullptr, jpgValidateContext(context));
    // The size is set back before destroying, so the context is recognised again when it is
    // released.
    context->size = sizeof(JpgContext);
    EXPECT_EQ(JPG_OK, jpgDestroyContext(context));
    EXPECT_EQ(nullptr, jpgValidateContext(nullptr));
    FinishEncoding(handle);
}

TEST(JpegWriterCore, FullStagingBufferIsTransferredOnceAtTheFourThousandNinetySixthByte)
{
    JpgStream stream{};
    jpgStreamOpenSink(&stream);
    // The staging area holds kJpgStagingSize bytes. With one byte short of full, nothing reaches
    // the output: size stays 0 and buffer stays null.
    for (size_t i = 0; i < kJpgStagingSize - 1; ++i)
        ASSERT_EQ(JPG_OK, jpgStreamPutByte(&stream, static_cast<uint8_t>(i)));
    EXPECT_EQ(0u, stream.size);
    EXPECT_EQ(nullptr, stream.buffer);
    // The byte that fills the staging area triggers one transfer. The buffer is allocated with a
    // capacity of 65536, all kJpgStagingSize bytes move, and staged drops to 0.
    ASSERT_EQ(JPG_OK, jpgStreamPutByte(&stream, 0xAB));
    EXPECT_EQ(kJpgStagingSize, stream.size);
    EXPECT_EQ(size_t{65536}, stream.capacity);
    EXPECT_EQ(0u, stream.staged);
    // After the transfer nothing is left staged, so the flush changes neither size nor the last
    // byte.
    EXPECT_EQ(JPG_OK, jpgStreamFlush(&stream));
    EXPECT_EQ(kJpgStagingSize, stream.size);
    EXPECT_EQ(0xAB, stream.buffer[kJpgStagingSize - 1]);
    jpgFree(stream.buffer);
}

TEST(JpegWriterCore, OutputGrowsByWholeStepsAndKeepsEarlierBytes)
{
    JpgStream stream{};
    jpgStreamOpenSink(&stream);
    // 70000 bytes pass the first 65536-byte capacity, so the buffer grows by one whole step to
    // 131072.
    for (uint32_t i = 0; i < 70000; ++i)
        ASSERT_EQ(JPG_OK, jpgStreamPutByte(&stream, static_cast<uint8_t>(i * 7)));
    ASSERT_EQ(JPG_OK, jpgStreamFlush(&stream));
    EXPECT_EQ(size_t{131072}, stream.capacity);
    ASSERT_EQ(size_t{70000}, stream.size);
    // Every 997th byte is compared against i * 7 truncated to 8 bits, showing that growth kept the
    // earlier bytes.
    for (uint32_t i = 0; i < 70000; i += 997)
        ASSERT_EQ(static_cast<uint8_t>(i * 7), stream.buffer[i]);
    jpgFree(stream.buffer);
}

TEST(JpegWriterCore, StreamInErrorStateFailsEveryTransferAndTheEpilog)
{
    JpgHandle handle = nullptr;
    ASSERT_EQ(JPG_OK, jpgWritePrologToMemory(0, &handle));
    // An error value of 2 marks the stream as failed, so the epilog must not hand out any buffer.
    handle->stream.error = 2; // as after a failed growth, which released the buffer
    // The outputs are preset to non-null values to prove that the failing epilog overwrites them
    // with null and 0.
    uint8_t *buffer = reinterpret_cast<uint8_t *>(1);
    uint32_t size = 1;
    EXPECT_EQ(JPG_ERR_WRITE, jpgWriteEpilogToMemory(handle, &buffer, &size));
    EXPECT_EQ(nullptr, buffer);
    EXPECT_EQ(0u, size);
}

TEST(JpegWriterCore, SourceStreamDeliversWhatIsLeftAndNothingPastTheEnd)
{
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    JpgStream stream{};
    jpgStreamOpenSource(&stream, bytes, sizeof bytes);
    uint8_t out[8] = {};
    // Of 5 bytes, 3 are read, then a request for 8 gets only the 2 left, then 0 at the end.
    EXPECT_EQ(3u, jpgStreamRead(&stream, out, 3));
    EXPECT_EQ(2u, jpgStreamRead(&stream, out, 8));
    EXPECT_EQ(0u, jpgStreamRead(&stream, out, 8));
    size_t position = 0;
    // Origin 2 counts from the end: 5 - 2 gives position 3.
    EXPECT_EQ(JPG_OK, jpgStreamSeek(&stream, -2, 2, &position));
    EXPECT_EQ(3u, position);
    // Origin 1 counts from the current position 3, and 3 - 4 would be negative, so the seek fails
    // with JPG_ERR_SEEK.
    EXPECT_EQ(JPG_ERR_SEEK, jpgStreamSeek(&stream, -4, 1, &position));
    // Origin 0 counts from the start. Position 10 lies past the end yet is accepted, and a read
    // there returns 0 bytes.
    EXPECT_EQ(JPG_OK, jpgStreamSeek(&stream, 10, 0, &position));
    EXPECT_EQ(0u, jpgStreamRead(&stream, out, 1));
}

TEST(JpegWriterCore, SegmentTakesNoMoreContentThanDeclared)
{
    JpgHandle handle = nullptr;
    ASSERT_EQ(JPG_OK, jpgWritePrologToMemory(0, &handle));
    uint8_t content[70] = {};
    uint32_t written = 0;
    // 0xFFBF and 0xFFFF are refused as segment markers, and a content length of 0 is refused too.
    EXPECT_EQ(JPG_ERR_INVALID_PARAMETER, jpgBeginSegment(handle, 0xFFBF, 65));
    EXPECT_EQ(JPG_ERR_INVALID_PARAMETER, jpgBeginSegment(handle, 0xFFFF, 65));
    EXPECT_EQ(JPG_ERR_INVALID_PARAMETER, jpgBeginSegment(handle, 0xFFE0, 0));
    ASSERT_EQ(JPG_OK, jpgBeginSegment(handle, 0xFFE0, 65));
    EXPECT_EQ(JPG_ERR_INVALID_POINTER, jpgWriteSegmentContent(handle, nullptr, 5, &written));
    EXPECT_EQ(JPG_ERR_INVALID_PARAMETER, jpgWriteSegmentContent(handle, content, 0, &written));
    // Of the 70 bytes offered, only the declared 65 are taken, and written reports 65.
    EXPECT_EQ(JPG_OK, jpgWriteSegmentContent(handle, content, 70, &written));
    EXPECT_EQ(65u, written);
    // Once the declared length is reached, further content returns JPG_SEGMENT_COMPLETE instead of
    // writing.
    EXPECT_EQ(JPG_SEGMENT_COMPLETE, jpgWriteSegmentContent(handle, content, 1, &written));
    // Staged bytes are SOI (2), then marker and length field (4), then 65 content bytes, so 71 in
    // all.
    EXPECT_EQ(2u + 4u + 65u, handle->stream.staged);
    FinishEncoding(handle);
}

TEST(JpegWriterCore, CodeListsFollowAnnexC)
{
    JpgHuffSlot slot{};
    // Codes are assigned canonically: each code is the previous code plus one, shifted left
    // whenever the length grows. For example, 00 at length 2 is followed by 010 at length 3.
    ASSERT_EQ(JPG_OK, jpgBuildCodeList(&slot, kJpgDcLuminanceCounts.data(), kJpgDcLuminanceSymbols.data()));
    // Table K.3: 00, 010..110, 1110, 11110, ..., 111111110
    const std::pair<uint32_t, int> expected[12] = {
        {0b00, 2},   {0b010, 3},   {0b011, 3},    {0b100, 3},     {0b101, 3},      {0b110, 3},
        {0b1110, 4}, {0b11110, 5}, {0b111110, 6}, {0b1111110, 7}, {0b11111110, 8}, {0b111111110, 9}};
    ASSERT_EQ(12, slot.count);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(expected[i].first, slot.codes[i].code) << i;
        EXPECT_EQ(expected[i].second, slot.codes[i].length) << i;
        EXPECT_EQ(i, slot.codes[i].symbol);
    }
    // An entry of length 0 behind the last code ends the list, and maxLength holds the longest
    // code, 9.
    EXPECT_EQ(0, slot.codes[12].length);
    EXPECT_EQ(9, slot.maxLength);

    ASSERT_EQ(JPG_OK, jpgBuildCodeList(&slot, kJpgLosslessCounts.data(), kJpgLosslessSymbols.data()));
    ASSERT_EQ(17, slot.count);
    // The lossless counts give 17 codes. The last one, for category 16, is thirteen ones and a
    // zero: 14 bits.
    EXPECT_EQ(0b11111111111110u, slot.codes[16].code);
    EXPECT_EQ(14, slot.codes[16].length);
    jpgReleaseHuffSlot(&slot);
}

TEST(JpegWriterCore, ImpossibleHuffmanCountsAreRefusedBeforeBuilding)
{
    JpgHuffSlot slot{};
    ASSERT_EQ(JPG_OK, jpgBuildCodeList(&slot, kJpgDcLuminanceCounts.data(), kJpgDcLuminanceSymbols.data()));
    const uint8_t symbols[256] = {};
    const uint8_t threeOfLengthOne[16] = {3};
    const uint8_t overfullLengthThree[16] = {0, 2, 5};
    // Three codes of length 1 need more than the 2 that exist. In the next table, two codes of
    // length 2 leave room for only 4 of length 3, not 5.
    EXPECT_EQ(JPG_ERR_BAD_STREAM, jpgBuildCodeList(&slot, threeOfLengthOne, symbols));
    EXPECT_EQ(JPG_ERR_BAD_STREAM, jpgBuildCodeList(&slot, overfullLengthThree, symbols));
    // The refused builds leave the earlier 12-code list in place.
    EXPECT_EQ(12, slot.count); // the slot keeps its table
    const uint8_t fullLengthTwo[16] = {0, 4};
    // Four codes of length 2 exactly fill the code space, so this table is accepted.
    EXPECT_EQ(JPG_OK, jpgBuildCodeList(&slot, fullLengthTwo, symbols));
    jpgReleaseHuffSlot(&slot);
}

TEST(JpegWriterCore, AnnexKAcTablesHoldEveryRunSizeSymbolOnce)
{
    for (const auto *symbols : {&kJpgAcLuminanceSymbols, &kJpgAcChrominanceSymbols}) {
        std::vector<int> seen(256, 0);
        for (uint8_t s : *symbols)
            ++seen[s];
        for (int rs = 0; rs < 256; ++rs) {
            const int size = rs & 15;
            // AC symbols are run/size bytes. The valid ones are sizes 1..10 for each of 16 runs
            // (160), plus 0x00 and 0xF0. That makes 162, the count checked below.
            const bool valid = (size >= 1 && size <= 10) || rs == 0x00 || rs == 0xF0;
            EXPECT_EQ(valid ? 1 : 0, seen[static_cast<size_t>(rs)]) << rs;
        }
    }
    EXPECT_EQ(162u, jpgDhtSymbolCount(kJpgAcLuminanceCounts.data()));
    EXPECT_EQ(162u, jpgDhtSymbolCount(kJpgAcChrominanceCounts.data()));
}

TEST(JpegWriterCore, CategoriesAndAdditionalBits)
{
    struct Case {
        int32_t value;
        uint32_t size;
        uint32_t bits;
    };
    // The size is the bit length of |value|. A negative value carries the low size bits of value -
    // 1. For example, -3 has size 2 and bits of -4, which is 00, and -2048 has size 12 and bits of
    // -2049, which is 0x7FF. The value 32768 is category 16, which carries no bits.
    const Case cases[] = {{0, 0, 0},      {1, 1, 1},          {-1, 1, 0},        {2047, 11, 2047},
                          {-2047, 11, 0}, {2048, 12, 2048},   {-2048, 12, 2047}, {-3, 2, 0},
                          {5, 3, 5},      {32767, 15, 32767}, {-32767, 15, 0},   {32768, 16, 0}};
    for (const Case &c : cases) {
        const JpgCategory category = jpgCategory(c.value);
        EXPECT_EQ(c.size, category.size) << c.value;
        EXPECT_EQ(c.bits, category.bits) << c.value;
    }
}

TEST(JpegWriterCore, FilledLastByteOfOnesIsStuffed)
{
    // 5 one-bits complete to 0xFF, which needs a 0x00 behind it.
    EXPECT_EQ((std::vector<uint8_t>{0xFF, 0x00}), bitsToBytes({{0x1F, 5}}));
    // 010, 1 and the fill bits 1111 make 0x5F. Since that is not 0xFF, no zero byte follows.
    EXPECT_EQ((std::vector<uint8_t>{0x5F}), bitsToBytes({{0b010, 3}, {0b1, 1}}));
}

TEST(JpegWriterCore, ExactlyThirtyTwoBitsLeaveNoFillByte)
{
    // 32 bits fill exactly four bytes, so closing adds no padded byte.
    EXPECT_EQ((std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78}), bitsToBytes({{0x1234, 16}, {0x5678, 16}}));
    // A full word with 0xFF in it takes the stuffing path.
    EXPECT_EQ((std::vector<uint8_t>{0x12, 0xFF, 0x00, 0x56, 0x78}),
              bitsToBytes({{0x12FF, 16}, {0x5678, 16}}));
}

TEST(JpegWriterCore, WordsStraddlingTheStagingEndStuffCorrectly)
{
    // 1200 words of 0xFFFFFFFF: 9600 bytes after stuffing, crossing the 4096-byte transfers.
    std::vector<std::pair<uint32_t, uint32_t>> appends(2400, {0xFFFF, 16});
    const std::vector<uint8_t> bytes = bitsToBytes(appends);
    ASSERT_EQ(9600u, bytes.size());
    for (size_t i = 0; i < bytes.size(); i += 2) {
        ASSERT_EQ(0xFF, bytes[i]);
        ASSERT_EQ(0x00, bytes[i + 1]);
    }
}

TEST(JpegWriterCore, FeatureProbeIsStableAndInstallsMatchingKernels)
{
    const uint32_t features = jpgGetCpuFeatures();
    // The probe gives the same mask on every call, and only the low three bits may be set.
    EXPECT_EQ(features, jpgGetCpuFeatures());
    EXPECT_EQ(0u, features & ~7u);
#if defined(__x86_64__)
    EXPECT_EQ(7u, features); // MMX, SSE and SSE2 are part of x86-64
#endif
    // Every processor that runs these tests (x86 with SSE, or one without x86 sets to probe) writes with the
    // matrix kernels, so that all of them produce the same bytes: with SSE2 where the build has it.
#ifdef KLV_JPEG_SSE2_WRITER_KERNELS
    EXPECT_EQ(&kJpgMatrixSse2Kernels, jpgInstallWriterKernels(features));
#else
    EXPECT_EQ(&kJpgMatrixKernels, jpgInstallWriterKernels(features));
#endif
}

TEST(JpegWriterCore, GenericKernelsOnlyOnX86WithoutMmxAndSse)
{
    struct Case {
        uint32_t features;
        bool x86;
        const JpgWriterKernels *expected;
    };
#ifdef KLV_JPEG_SSE2_WRITER_KERNELS
    const JpgWriterKernels *withSse2 = &kJpgMatrixSse2Kernels;
#else
    const JpgWriterKernels *withSse2 = &kJpgMatrixKernels;
#endif
    const Case cases[] = {
        {JPG_CPU_MMX | JPG_CPU_SSE | JPG_CPU_SSE2, true, withSse2},
        {JPG_CPU_SSE2, true, withSse2},
        {JPG_CPU_SSE2, false, &kJpgMatrixKernels}, // no x86 processor reports it; nothing to choose by
        {JPG_CPU_SSE, true, &kJpgMatrixKernels},
        {JPG_CPU_MMX, true, &kJpgMatrixKernels},
        {0, true, &kJpgGenericKernels}, // an old x86 processor, or a failed probe
        {0, false, &kJpgMatrixKernels}, // ARM, s390x, POWER: nothing to probe
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.expected, jpgChooseWriterKernels(c.features, c.x86)) << c.features << " x86=" << c.x86;
}
