// Test streams for the reader, written straight from T.81 without the codec's code: a bit writer with byte
// stuffing, canonical Huffman codes from DHT counts (Annex C), and a plain lossless encoder (Annex H) with
// any table, predictor, point transform, restart interval and extra segments.
#ifndef KLV_TESTS_JPEG_READERSTREAMBUILDER_H
#define KLV_TESTS_JPEG_READERSTREAMBUILDER_H

#include <cstdint>
#include <string>
#include <vector>

struct ReaderTable {
    std::vector<uint8_t> counts;  // 16 code counts
    std::vector<uint8_t> symbols; // in code order
};

// T.81 Table K.3 (12 categories) and the 17-category table of the codec's writer for P >= 9.
ReaderTable TableK3();
ReaderTable SeventeenCategoryTable();

// Entropy-coded bits, most significant first; each completed 0xFF byte is followed by 0x00.
class ReaderBitWriter {
public:
    void Put(uint32_t bits, int count);
    void PadWithOnes(); // completes the current byte with 1-bits
    std::vector<uint8_t> bytes;

private:
    uint32_t pending_ = 0;
    int pendingBits_ = 0;
};

// Appends the code of `category` and its additional bits for difference d (F.1.2.1, H.1.2.2).
void PutDifference(ReaderBitWriter &out, const ReaderTable &table, int32_t difference);

struct ReaderImage {
    int width = 0;
    int height = 0;
    int components = 1;
    int precision = 8;
    int predictor = 1;             // Ss; 0 codes the following lines with predictor 1 but writes Ss = 0
    int pointTransform = 0;        // Al; the samples are given already shifted (what the reader delivers)
    int restartInterval = 0;       // DRI value in samples; RSTn after each line that completes it
    std::vector<uint16_t> samples; // height x width x components
};

struct ReaderStreamOptions {
    ReaderTable table = TableK3();
    std::vector<std::vector<uint8_t>> segmentsBeforeFrame; // whole segments, marker included
    bool writeEoi = true;
    // When not empty, these differences are coded instead of those of the samples (one per sample).
    std::vector<int32_t> differences;
    // Frame component indexes in the order the scan lists and codes them (empty: frame order); the
    // samples stay in frame order.
    std::vector<int> scanOrder;
    // When not empty, one table per scan component (identifiers 0, 1, ... in scan order) instead of `table`.
    std::vector<ReaderTable> componentTables;
};

// SOI, extra segments, DHT, [DRI], SOF3, SOS, entropy-coded data, [EOI].
std::vector<uint8_t> BuildLosslessStream(const ReaderImage &image, const ReaderStreamOptions &options = {});

// A marker segment: marker, length, content.
std::vector<uint8_t> Segment(uint16_t marker, const std::vector<uint8_t> &content);

// Frame and scan headers with free fields, for header tests.
std::vector<uint8_t> FrameHeader(uint16_t marker, int precision, int height, int width,
                                 const std::vector<uint8_t> &componentBytes);
std::vector<uint8_t> DhtSegment(int tcth, const ReaderTable &table);

// Samples of a test image: ramps with noise and a few hard edges, within `bits` bits.
std::vector<uint16_t> MakeSamples(int width, int height, int components, int bits, uint32_t seed);

// Reads a file next to this source (tests/jpeg/fixtures/NAME); empty when missing.
std::vector<uint8_t> ReadFixture(const std::string &name);

#endif
