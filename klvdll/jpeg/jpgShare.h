// Internals shared by the codec's writer and reader: the context record behind every handle, the byte
// stream, Huffman table slots and code lists (T.81 Annex C), marker segments and the category rule.
#ifndef KLV_JPEG_JPGSHARE_H
#define KLV_JPEG_JPGSHARE_H

#include "jpeg/jpg.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Marker codes (T.81 Table B.1).
inline constexpr uint32_t kJpgSOF0 = 0xFFC0;
inline constexpr uint32_t kJpgSOF1 = 0xFFC1;
inline constexpr uint32_t kJpgSOF2 = 0xFFC2;
inline constexpr uint32_t kJpgSOF3 = 0xFFC3;
inline constexpr uint32_t kJpgDHT = 0xFFC4;
inline constexpr uint32_t kJpgRST0 = 0xFFD0;
inline constexpr uint32_t kJpgSOI = 0xFFD8;
inline constexpr uint32_t kJpgEOI = 0xFFD9;
inline constexpr uint32_t kJpgSOS = 0xFFDA;
inline constexpr uint32_t kJpgDQT = 0xFFDB;
inline constexpr uint32_t kJpgDNL = 0xFFDC;
inline constexpr uint32_t kJpgDRI = 0xFFDD;

// "JPEG" read as a big-endian number identifies a live context.
inline constexpr uint32_t kJpgContextTag = 0x4A504547;

// Context flags.
inline constexpr uint32_t kJpgFlagInitial = 0x08200000;
inline constexpr uint32_t kJpgFlagFirstLine = 0x04000000; // next line starts a restart interval
inline constexpr uint32_t kJpgFlagPrologDone = 0x20000000;
inline constexpr uint32_t kJpgFlagOptionBit1 = 0x00000002;

inline constexpr size_t kJpgStagingSize = 4096;
inline constexpr uint32_t kJpgGrowthStep = 65536;

// One entry of a code list: the code right-aligned, its symbol and length (0 ends the list).
struct JpgCode {
    uint32_t code;
    uint16_t symbol;
    uint16_t length;
};

// Writer forms of a Huffman table (T.81 Annex C, indexed by symbol): DC category k or AC run/size RS.
// The shifted form holds code << size and length + size, ready to take the size additional bits.
struct JpgHuffEncoder {
    uint32_t code[256];
    uint8_t length[256];
    uint32_t shiftedCode[256];
    uint8_t shiftedLength[256];
};

// Reader lookups are the reader's own; the slot only holds them and their release routine.
struct JpgHuffDecoder;
using JpgHuffDecoderFree = void (*)(JpgHuffDecoder *);

struct JpgHuffSlot {
    JpgCode *codes;    // code list in code order, ended by a length-0 entry; null when empty
    int32_t count;     // number of symbols
    int32_t maxLength; // longest code length
    JpgHuffEncoder *encoder;
    JpgHuffDecoder *decoder;
    JpgHuffDecoderFree freeDecoder;
};

// DHT content of one table: Tc/Th byte, 16 code counts, the symbols in code order.
struct JpgDhtData {
    uint8_t tcth;
    uint8_t counts[16];
    uint8_t symbols[256];
};

// Lossless code of a difference: total bit count and the pattern code << S | additional bits.
struct JpgLosslessCode {
    uint32_t length;
    uint32_t pattern;
};
inline constexpr int32_t kJpgLosslessRange = 2047; // the table covers -2047..+2047
inline constexpr int32_t kJpgLosslessEntries = 2 * kJpgLosslessRange + 1;
// The writer's table holds each code packed in one word: the pattern (at most 20 bits: a code of 9 bits at
// most and 11 additional bits) above its bit count in the low byte, so that one load gives both.
inline constexpr uint32_t kJpgPackedLengthBits = 8;

// A baseline quantization table as the block coder divides by it, in zig-zag order: each divisor c (8 x the
// table entry e, as the transform's output is 8 x the DCT) as its rounding addend c >> 1 and the multiplier
// that stands in for the division (jpgQuantize in jpgWVLC.h); and the same division in 16-bit lanes
// (jpgQuantizeBlockSse2): the addend, and the multiplier and scale of e (jpgLaneDivisorOf).
struct JpgDivisors {
    uint32_t multiplier[64];
    uint32_t half[64];
    // No alignment asked: the context comes from the heap, which 32-bit Windows aligns to 8 bytes only.
    uint16_t laneHalf[64];
    uint16_t laneMultiplier[64];
    uint16_t laneScale[64];
};

struct JpgComponent {
    uint32_t ci;
    uint32_t sampling; // H in the high nibble, V in the low nibble
    uint32_t tq;
    uint32_t td;
    uint32_t ta;
    uint32_t blocksPerMcu;
    int32_t previousDc;
    const JpgDivisors *divisors;     // the component's quantization table (context-owned)
    const JpgHuffEncoder *dcEncoder; // context-owned
    const JpgHuffEncoder *acEncoder; // context-owned
};

// Byte stream: a sink growing one output buffer, or a source over the caller's bytes.
inline constexpr uint32_t kJpgStreamMemory = 1;
inline constexpr uint32_t kJpgStreamWriting = 2;
inline constexpr uint32_t kJpgStreamReading = 4;

struct JpgStream {
    uint32_t mode;
    uint8_t *buffer;     // sink: output buffer
    const uint8_t *base; // source: first byte
    size_t size;         // sink: bytes written; source: total size
    size_t position;     // source: read position
    size_t capacity;     // sink
    size_t growth;       // sink
    size_t staged;
    uint32_t accumulator; // pending bits, right-aligned
    uint32_t freeBits;    // 32 = empty
    uint32_t error;       // 0 normal, 2 after a failed write into the output buffer
    uint8_t staging[kJpgStagingSize];
};

struct JpgReaderState; // defined by the reader

struct JpgContext {
    uint32_t tag;
    uint32_t size;
    // Frame
    uint32_t frameMarker;
    uint32_t restartInterval;
    uint32_t samplingFactors;
    uint32_t flags;
    uint32_t restartCounter;
    uint32_t linesWritten;
    uint32_t frameStarted;   // the first frame-writing call has written the headers
    uint32_t segmentLength;  // declared content length of the current marker segment
    uint32_t segmentWritten; // content bytes written of it
    uint32_t lines;          // Y
    uint32_t samplesPerLine; // X
    uint32_t precision;      // P
    uint32_t components;     // Nf
    int32_t quality;
    JpgComponent comp[4];
    // MCU geometry (baseline)
    uint32_t hMax;
    uint32_t vMax;
    uint32_t mcuWidth;
    uint32_t mcuHeight;
    uint32_t mcusPerLine;
    uint32_t mcuLines;
    uint32_t restartProgress;
    // Huffman tables: [0] DC class, [1] AC class, by Th
    JpgHuffSlot huff[2][4];
    JpgDhtData dhtBuild[4];
    // Quantization, zig-zag order
    uint32_t quantTables;
    uint32_t quantPrecision;
    int32_t quant[4][64];
    JpgDivisors divisors[2]; // the writer's two tables as the block coder takes them
    // Scan
    uint32_t scanComponents; // Ns
    uint32_t scanSelector[4];
    uint32_t ss; // lossless predictor
    uint32_t se;
    uint32_t ah;
    uint32_t al;
    // Lossless previous line (codec heap)
    uint8_t *previousLine;
    // Lossless code table, packed (kJpgPackedLengthBits), kJpgLosslessEntries entries at d + 2047; every
    // component codes with DC table 0, so one table serves them all
    uint32_t *losslessCodes;
    // Writer kernels chosen at the prolog
    const struct JpgWriterKernels *kernels;
    // Reader's own state, released through the hook by the context's destruction
    JpgReaderState *reader;
    void (*destroyReader)(JpgContext *);
    JpgStream stream;
};

// Context operations.
JpgContext *jpgCreateContext();
JpgContext *jpgValidateContext(JpgHandle handle);
JpgStatus jpgDestroyContext(JpgContext *context);

// Byte stream operations.
void jpgStreamOpenSink(JpgStream *stream);
void jpgStreamOpenSource(JpgStream *stream, const uint8_t *data, size_t size);
JpgStatus jpgStreamWriteOut(JpgStream *stream, const uint8_t *bytes, size_t n); // n <= 4096
JpgStatus jpgStreamFlush(JpgStream *stream);
size_t jpgStreamRead(JpgStream *stream, uint8_t *destination, size_t n);
// origin 0 = start, 1 = current, 2 = end; JPG_ERR_SEEK for a position before the start
JpgStatus jpgStreamSeek(JpgStream *stream, int64_t offset, int origin, size_t *newPosition);
void jpgStreamClose(JpgStream *stream);

// Appends one byte to the staging buffer; a full staging buffer goes to the output buffer. A failed
// transfer leaves the stream in its error state (every later transfer fails too).
inline JpgStatus jpgStreamPutByte(JpgStream *stream, uint8_t byte)
{
    stream->staging[stream->staged++] = byte;
    if (stream->staged == kJpgStagingSize) {
        stream->staged = 0;
        return jpgStreamWriteOut(stream, stream->staging, kJpgStagingSize);
    }
    return JPG_OK;
}

// Big-endian number into bytes: the one place the codec orders multi-byte numbers.
inline void jpgPutBigEndian(uint8_t *destination, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) {
        destination[i] = static_cast<uint8_t>(value & 0xFF);
        value >>= 8;
    }
}

// A 32-bit word in big-endian order, written so that compilers make it one store (with a byte swap where
// the host needs one): the entropy coders store a word per few codes.
inline void jpgPutBigEndian32(uint8_t *destination, uint32_t value)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                              static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    std::memcpy(destination, bytes, 4);
}
inline uint32_t jpgGetBigEndian16(const uint8_t *source)
{
    return static_cast<uint32_t>(source[0]) << 8 | source[1];
}

// Marker segments (the writer's layout). begin: marker in 0xFFC0..0xFFFE, content length not 0.
JpgStatus jpgBeginSegment(JpgContext *context, uint32_t marker, uint32_t contentLength);
// Writes min(n, declared - written) bytes; JPG_SEGMENT_COMPLETE when nothing is left to write.
JpgStatus jpgWriteSegmentContent(JpgContext *context, const uint8_t *bytes, uint32_t n, uint32_t *written);
JpgStatus jpgWriteSegment(JpgContext *context, uint32_t marker, const uint8_t *bytes, uint32_t n);
// Closes pending entropy-coded bits, then puts the marker's two bytes.
JpgStatus jpgPutMarker(JpgContext *context, uint32_t marker);

// Huffman tables. Checks that the counts describe a possible code (JPG_ERR_BAD_STREAM otherwise), then
// replaces the slot's code list, releasing its previous list and derived forms.
JpgStatus jpgBuildCodeList(JpgHuffSlot *slot, const uint8_t counts[16], const uint8_t *symbols);
// Builds the writer's encoding forms of a slot whose code list is built.
JpgStatus jpgBuildEncoder(JpgHuffSlot *slot);
void jpgReleaseHuffSlot(JpgHuffSlot *slot);
// Copies DHT data into the context's build buffer `index` and returns its byte count in DHT layout
// (1 + 16 + symbols).
uint32_t jpgFillDht(JpgDhtData *data, uint8_t tcth, const uint8_t counts[16], const uint8_t *symbols);
uint32_t jpgDhtSymbolCount(const uint8_t counts[16]);

// Category SSSS of a difference or coefficient and its additional bits (T.81 F.1.2.1, H.1.2.2).
struct JpgCategory {
    uint32_t size;
    uint32_t bits;
};
JpgCategory jpgCategory(int32_t value);

// Forced inlining for the per-sample helpers of the line routines.
#if defined(_MSC_VER)
#define JPG_INLINE __forceinline
#else
#define JPG_INLINE inline __attribute__((always_inline))
#endif

// Px of lossless predictors 1..7 (T.81 Table H.1), shared by writer and reader so that both predict alike:
// signed 32-bit values of the unsigned samples; >> is an arithmetic shift.
template <int Predictor> JPG_INLINE int32_t jpgPredict(int32_t ra, int32_t rb, int32_t rc)
{
    if constexpr (Predictor == 1)
        return ra;
    else if constexpr (Predictor == 2)
        return rb;
    else if constexpr (Predictor == 3)
        return rc;
    else if constexpr (Predictor == 4)
        return ra + rb - rc;
    else if constexpr (Predictor == 5)
        return ra + ((rb - rc) >> 1);
    else if constexpr (Predictor == 6)
        return rb + ((ra - rc) >> 1);
    else
        return (ra + rb) >> 1;
}

#endif
