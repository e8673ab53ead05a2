// The reader's bit level (T.81 F.2.2, H.2): bytes from the stream's 4096-byte staging buffer, byte
// stuffing removed, a left-aligned bit buffer, and Huffman decoding of lossless differences through a
// two-level lookup built when a DHT segment is read.
#ifndef KLV_JPEG_JPGRVLC_H
#define KLV_JPEG_JPGRVLC_H

#include "jpeg/jpgShare.h"

#include <cstdint>

#if defined(_MSC_VER)
#define JPG_INLINE __forceinline
#else
#define JPG_INLINE inline __attribute__((always_inline))
#endif

// End state of the stream: a refill that delivers no byte makes it failed, a further one exhausted.
inline constexpr uint32_t kJpgSourceOpen = 0;
inline constexpr uint32_t kJpgSourceFailed = 1;
inline constexpr uint32_t kJpgSourceExhausted = 2;

// Bytes and bits of the reader. The line routines copy it into a local for the length of a line so that
// the bit buffer stays in registers, and store it back afterwards.
struct JpgBitSource {
    uint64_t acc;         // bit buffer, next bit in the most significant position, unused bits zero
    uint32_t bits;        // valid bits in acc; whole bytes are appended, so bits % 8 is the current byte's rest
    uint32_t endState;    // kJpgSource...
    const uint8_t* next;  // next staged byte
    const uint8_t* limit; // end of the staged bytes
    JpgStream* stream;    // its staging buffer holds the staged bytes
    uint32_t paddedBytes; // bytes of 1-bits appended because the stream had none left
};

// Decoding lookups of a DC-class table (the class a lossless scan uses).
// First level: k index bits; an entry resolves code, additional bits and EXTEND at once:
// difference (signed 16 bits) << 16 | SSSS << 8 | bits consumed. Indexes at or above the limit L go to
// the second level: ((next 16 bits) & M) >> S indexes entries of SSSS << 8 | code length, 0 = no code.
struct JpgHuffDecoder {
    uint32_t firstShift;  // 64 - k, so that acc >> firstShift is the first-level index
    uint32_t firstLimit;  // L
    uint32_t secondMask;  // M
    uint32_t secondShift; // S
    uint32_t maxSymbol;   // largest symbol value (category) of the table
    const uint32_t* first;
    const uint16_t* second;
};

// Longest first-level index: codes whose length plus category exceed it go to the second level.
inline constexpr uint32_t kJpgFirstLevelBits = 9;

// Builds the decoding lookups of a slot whose code list is built and installs them with their release
// routine. maxFirstBits below 9 moves more codes to the second level (0: second level only).
JpgStatus jpgBuildHuffDecoder(JpgHuffSlot* slot, uint32_t maxFirstBits = kJpgFirstLevelBits);

// Next byte of the stream, or -1 when it has none (the end state advances).
int jpgFetchByte(JpgBitSource& source);

// Appends entropy-coded bytes until more than 48 bits are held: 0xFF 0x00 gives the data byte 0xFF, 0xFF
// followed by any other byte gives both as 16 data bits (a marker inside the data), a missing byte eight
// 1-bits. Taken and returned by value so that the caller's copy never has its address taken.
JpgBitSource jpgFillBitsSlow(JpgBitSource source);

// Holds at least 32 bits afterwards, enough for one code and its additional bits.
JPG_INLINE void jpgFillBits(JpgBitSource& source)
{
    // Common case: four staged bytes without 0xFF (no stuffing or marker among them), appended at once.
    if (source.limit - source.next >= 4) {
        const uint32_t word = static_cast<uint32_t>(source.next[0]) << 24 |
                              static_cast<uint32_t>(source.next[1]) << 16 |
                              static_cast<uint32_t>(source.next[2]) << 8 | source.next[3];
        const uint32_t inverted = ~word;
        if (((inverted - 0x01010101u) & word & 0x80808080u) == 0) {
            source.acc |= static_cast<uint64_t>(word) << (32 - source.bits);
            source.bits += 32;
            source.next += 4;
            return;
        }
    }
    source = jpgFillBitsSlow(source);
}

// Decodes one difference (T.81 F.2.2.3 DECODE with F.2.2.1 EXTEND, H.1.2.2 for category 16).
// False for a prefix that matches no code. The table's categories must be 16 or less.
JPG_INLINE bool jpgDecodeDifference(JpgBitSource& source, const JpgHuffDecoder* table, int32_t& difference)
{
    if (source.bits < 32)
        jpgFillBits(source);
    const uint32_t index = static_cast<uint32_t>(source.acc >> table->firstShift);
    if (index < table->firstLimit) {
        const uint32_t entry = table->first[index];
        const uint32_t consumed = entry & 0xFF;
        source.acc <<= consumed;
        source.bits -= consumed;
        difference = static_cast<int16_t>(static_cast<uint16_t>(entry >> 16));
        return true;
    }
    const uint32_t window = static_cast<uint32_t>(source.acc >> 48);
    const uint32_t entry = table->second[(window & table->secondMask) >> table->secondShift];
    if (entry == 0)
        return false;
    const uint32_t length = entry & 0xFF;
    const uint32_t category = entry >> 8;
    source.acc <<= length;
    source.bits -= length;
    if (category == 0) {
        difference = 0;
    } else if (category == 16) {
        difference = 32768;
    } else {
        const uint32_t value = static_cast<uint32_t>(source.acc >> (64 - category));
        source.acc <<= category;
        source.bits -= category;
        const uint32_t half = 1u << (category - 1);
        difference = value >= half ? static_cast<int32_t>(value)
                                   : static_cast<int32_t>(value) - static_cast<int32_t>((half << 1) - 1);
    }
    return true;
}

// Restart at a line end (T.81 H.2.1 with E.2.5): drops the rest of the current byte, then skips fill bytes
// and consumes one RST0..RST7 (restartFound) or notes EOI (eoiSeen, left unconsumed); entropy-coded data
// ends the search as well. Any other marker gives JPG_ERR_BAD_STREAM.
JpgStatus jpgReadRestart(JpgBitSource& source, bool& restartFound, bool& eoiSeen);

#endif
