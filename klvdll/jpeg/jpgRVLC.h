// The reader's bit level (T.81 F.2.2, H.2): bytes from the stream's 4096-byte staging buffer, byte
// stuffing removed, a left-aligned bit buffer, and Huffman decoding of lossless differences through a
// two-level lookup built when a DHT segment is read.
#ifndef KLV_JPEG_JPGRVLC_H
#define KLV_JPEG_JPGRVLC_H

#include "Invariant.h"
#include "jpeg/jpgShare.h"

#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

// End state of the stream: a refill that delivers no byte makes it failed, a further one exhausted.
inline constexpr uint32_t kJpgSourceOpen = 0;
inline constexpr uint32_t kJpgSourceFailed = 1;
inline constexpr uint32_t kJpgSourceExhausted = 2;

// Bytes and bits of the reader. The line routines copy it into a local for the length of a line so that
// the bit buffer stays in registers, and store it back afterwards.
struct JpgBitSource {
    uint64_t acc;         // bit buffer, next bit in the most significant position; the bits below the
                          // held ones are zero or the staged bytes that follow, as stored (jpgFillBits)
    uint32_t bits;        // held bits, at most 63; whole bytes are appended, so bits % 8 is the current
                          // byte's rest
    uint32_t endState;    // kJpgSource...
    const uint8_t *next;  // next staged byte
    const uint8_t *limit; // end of the staged bytes
    JpgStream *stream;    // its staging buffer holds the staged bytes
    uint32_t paddedBytes; // bytes of 1-bits appended because the stream had none left
};

// Decoding lookups of a DC-class table (the class a lossless scan uses). Both levels hold entries of one
// form, so that a code and its additional bits take the same steps on either level; one load fetches it:
//   bits 0..7   bits consumed: code length plus additional bits (none for categories 0 and 16), 1..31
//   bits 8..23  mask of the additional bits still to be read and EXTENDed, 2^SSSS - 1; 0 when the entry
//               has resolved them already or the category has none
//   bits 32..63 the difference as far as the entry resolves it, two's complement (0 when bits are left)
// First level: the next kJpgFirstLevelBits bits index it; it holds the codes of up to that many bits.
// Where a code and its additional bits fit into the index, the entry holds the difference; otherwise it
// holds the code's length and category, and the additional bits are read behind the code. Indexes at or
// above the limit L belong to longer codes and go to the second level: ((next 16 bits) & M) >> S indexes
// its entries, 0 = no code.
// 8-byte aligned so that the lookups placed right behind it are aligned on 32-bit processors too.
struct alignas(alignof(uint64_t)) JpgHuffDecoder {
    uint32_t firstLimit;  // L
    uint32_t secondMask;  // M
    uint32_t secondShift; // S
    uint32_t maxSymbol;   // largest symbol value (category) of the table
    uint32_t firstNeed;   // most bits a first-level entry consumes, plus the next code's index bits
    const uint64_t *first;
    const uint64_t *second;
};

// Index bits of the first level and the longest code it takes: 2^9 entries of 8 bytes stay in the first
// cache level, and the tables of this converter's streams keep every common code within 9 bits. A fixed
// width keeps the index a shift by a constant.
inline constexpr uint32_t kJpgFirstLevelBits = 9;

// Index bits of the pair lookup: the clean frames of this converter's cameras code about 5 bits a
// sample, so two codes with their additional bits fit into 12 bits more often than not; 2^12 entries of
// 4 bytes stay in the first cache level beside the first levels of the tables.
inline constexpr uint32_t kJpgPairBits = 12;
inline constexpr uint32_t kJpgPairEntries = 1u << kJpgPairBits;

// Pair lookup of two tables: the next kJpgPairBits bits index it, and where they begin with a code of
// the first table and its additional bits, followed by a code of the second table and its additional
// bits, the entry gives both differences:
//   bits 0..7    bits consumed by both, 2..kJpgPairBits; 0 when the index does not begin with such a pair
//   bits 8..19   the first difference, 12-bit two's complement
//   bits 20..31  the second difference, 12-bit two's complement
// Made from the first levels of the two tables (codes of up to kJpgFirstLevelBits bits, their additional
// bits read from the index); an entry depends on its consumed bits only, so it is right whenever that
// many bits are held. Category-16 differences do not fit into 12 bits and are left to the tables.
void jpgBuildPairLookup(const JpgHuffDecoder *first, const JpgHuffDecoder *second, uint32_t *pairs);

// Builds the decoding lookups of a slot whose code list is built and installs them with their release
// routine. Codes longer than maxFirstBits (at most 9) go to the second level (0: second level only).
JpgStatus jpgBuildHuffDecoder(JpgHuffSlot *slot, uint32_t maxFirstBits = kJpgFirstLevelBits);

// Next byte of the stream, or -1 when it has none (the end state advances).
int jpgFetchByte(JpgBitSource &source);

// Appends entropy-coded bytes until at least 48 bits are held (63 at most): 0xFF 0x00 gives the data byte
// 0xFF, 0xFF followed by any other byte gives both as 16 data bits (a marker inside the data), a missing
// byte eight 1-bits. Clears what lies below the held bits first. Taken and returned by value so that the
// caller's copy never has its address taken.
JpgBitSource jpgFillBitsSlow(JpgBitSource source);

// The same byte by byte, for any host and compiler.
JPG_INLINE uint64_t jpgLoadBigEndian64Bytewise(const uint8_t *bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = value << 8 | bytes[i];
    return value;
}

// Eight bytes as a big-endian number: the reader's one place for multi-byte order. One load and, on a
// little-endian host, one byte swap: spelled out, because at -O2 compilers leave the byte-by-byte form a
// loop of eight steps, and the line routines run it once or twice per code.
JPG_INLINE uint64_t jpgLoadBigEndian64(const uint8_t *bytes)
{
#if defined(__GNUC__) || defined(__clang__)
    uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    if constexpr (std::endian::native == std::endian::little)
        value = __builtin_bswap64(value);
    else if constexpr (std::endian::native != std::endian::big)
        return jpgLoadBigEndian64Bytewise(bytes);
    return value;
#else
    return jpgLoadBigEndian64Bytewise(bytes);
#endif
}

// Bits held after jpgFillBits: the 9 bits of the next code's first-level index stay held after any code
// and its additional bits (31 at most).
inline constexpr uint32_t kJpgFilledBits = 40;

// One step of jpgFillBits over eight staged bytes. All eight go below the held bits, and as many whole
// bytes as fit count as held (bits ends in 56..63); the rest stay there as stored, to be overlaid with
// the same bytes by the next fill. A 0xFF (stuffing or marker) among the bytes that fit stops it before
// that byte: false then.
JPG_INLINE bool jpgFillWord(JpgBitSource &source)
{
    // Unchecked fills rely on the line's gate (kJpgFillReach staged bytes per code, decodeLine): the
    // eight bytes loaded here must all be staged.
    KLV_INVARIANT(source.limit - source.next >= 8);
    const uint64_t word = jpgLoadBigEndian64(source.next);
    const uint32_t fit = (63 - source.bits) >> 3; // bits is at most 63
    source.acc |= word >> source.bits;
#if defined(__SSE2__) || defined(_M_X64)
    // Bit i set where staged byte i is 0xFF and fits. A 0xFF further on is left to a later fill: looking
    // at the bytes that fit only, each 0xFF turns the branch below once instead of two or three times.
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(source.next));
    const auto ones = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(-1)))) &
                      ((1u << fit) - 1);
    if (ones == 0) [[likely]] {
        source.bits += fit * 8;
        source.next += fit;
        return true;
    }
    const auto before = static_cast<uint32_t>(std::countr_zero(ones)); // bytes before the first 0xFF
#else
    // Top bit of a byte set where the byte is 0xFF (zero in ~word); a borrow can also mark bytes before a
    // 0xFF, but never one before the first 0xFF.
    const uint64_t ones = (~word - 0x0101010101010101u) & word & 0x8080808080808080u;
    if (ones == 0) [[likely]] {
        source.bits += fit * 8;
        source.next += fit;
        return true;
    }
    const uint32_t before = static_cast<uint32_t>(std::countl_zero(ones)) >> 3;
#endif
    const uint32_t taken = fit < before ? fit : before;
    source.bits += taken * 8;
    source.next += taken;
    return before >= fit;
}

// Tops the bit buffer up to 56..63 bits where it can, and holds at least kJpgFilledBits afterwards. Cheap
// enough to run before every code, which spares the decoder a branch on the bit count that large
// differences would make unpredictable. Unchecked: the caller knows that the staged bytes go on well
// beyond the next few (see kJpgFillReach).
template <bool Checked = true> JPG_INLINE void jpgFillBits(JpgBitSource &source)
{
    if (!Checked || source.limit - source.next >= 8) [[likely]] {
        // A 0xFF comes about once in 256 bytes of entropy-coded data, nearly always stuffed (T.81 F.1.2.3):
        // that case is taken here, without a call. The 0xFF is already in place as data.
        if (!jpgFillWord(source) && source.next[0] == 0xFF && source.next[1] == 0x00) [[unlikely]] {
            source.bits += 8; // at most 63: the 0xFF was one of the bytes that fit
            source.next += 2;
            source.acc &= ~(~uint64_t{0} >> source.bits); // the bytes stored below moved up by the zero
            if (!Checked || source.limit - source.next >= 8)
                jpgFillWord(source);
        }
    }
    if (source.bits < kJpgFilledBits) [[unlikely]]
        source = jpgFillBitsSlow(source);
}

// Staged bytes per code that a line may go through, generously: a code with its additional bits takes 31
// bits at most (8 bytes if every byte is stuffed), the buffer runs at most 8 bytes ahead of them, and a
// fill reads up to 18 bytes beyond the next staged one. A line of n codes with more than
// kJpgFillReach * (n + 1) bytes staged cannot reach their end, so its fills need not check for it.
inline constexpr size_t kJpgFillReach = 32;

// Decodes one difference (T.81 F.2.2.3 DECODE with F.2.2.1 EXTEND, H.1.2.2 for category 16) given its
// first-level index. False for a prefix that matches no code. The table's categories must be 16 or less.
// No branch on the category: with a predictor whose neighbours differ much, codes whose additional bits
// lie beyond the index are as common as the rest. The buffer holds 31 bits or more (a 16-bit code and 15
// additional bits), or else Paired: the code follows another one decoded since the last fill, so that it
// holds 9 bits at least (the index); the fills here, rarely needed, restore the promise of jpgFillBits.
template <bool Checked = true, bool Paired = false>
JPG_INLINE bool jpgDecodeIndexed(JpgBitSource &source, const JpgHuffDecoder *table, uint32_t index,
                                 int32_t &difference)
{
    uint64_t entry = 0;
    if constexpr (Paired) {
        if (source.bits < table->firstNeed) [[unlikely]]
            jpgFillBits<Checked>(source);
    }
    if (index < table->firstLimit) [[likely]] {
        entry = table->first[index];
    } else {
        if constexpr (Paired)
            jpgFillBits<Checked>(source);
        const auto window = static_cast<uint32_t>(source.acc >> 48);
        entry = table->second[(window & table->secondMask) >> table->secondShift];
        if (entry == 0)
            return false;
    }
    const auto consumed = static_cast<uint32_t>(entry) & 0xFF;
    const auto mask = static_cast<uint32_t>(entry >> 8) & 0xFFFF;
    // The rotation brings the consumed bits to the bottom; the mask keeps the additional bits.
    const auto value = static_cast<uint32_t>(std::rotl(source.acc, static_cast<int>(consumed))) & mask;
    source.acc <<= consumed;
    source.bits -= consumed;
    // EXTEND: values in the lower half of the category's range stand for value - (2^SSSS - 1); with a zero
    // mask the value is 0 and nothing is subtracted. Spelled as arithmetic, because compilers turn a
    // comparison into a branch, and the sign of a difference is a coin toss.
    const uint32_t lowerHalf = (value - (mask >> 1) - 1) >> 31; // 1 when value <= mask / 2 (both < 2^15)
    const uint32_t negative = mask & (0u - lowerHalf);
    difference = static_cast<int32_t>(static_cast<uint32_t>(entry >> 32)) + static_cast<int32_t>(value) -
                 static_cast<int32_t>(negative);
    return true;
}

JPG_INLINE uint32_t jpgFirstLevelIndex(uint64_t acc)
{
    return static_cast<uint32_t>(acc >> (64 - kJpgFirstLevelBits));
}

// Decodes one difference from any buffer state.
JPG_INLINE bool jpgDecodeDifference(JpgBitSource &source, const JpgHuffDecoder *table, int32_t &difference)
{
    jpgFillBits(source);
    return jpgDecodeIndexed(source, table, jpgFirstLevelIndex(source.acc), difference);
}

// Decodes the next difference of a line, after a jpgFillBits or a decoded code. The index is taken from the
// bits already held, before any fill, so that the table access need not wait for it. Paired: the second
// of two codes decoded after one fill, which fills only where the held bits run short (see
// jpgDecodeIndexed); a fill before each code would cost more than that rarely taken branch.
template <bool Checked = true, bool Paired = false>
JPG_INLINE bool jpgDecodeNextDifference(JpgBitSource &source, const JpgHuffDecoder *table,
                                        int32_t &difference)
{
    const uint32_t index = jpgFirstLevelIndex(source.acc);
    if constexpr (!Paired)
        jpgFillBits<Checked>(source);
    return jpgDecodeIndexed<Checked, Paired>(source, table, index, difference);
}

// Restart at a line end (T.81 H.2.1 with E.2.5): drops the rest of the current byte, then skips fill bytes
// and consumes one RST0..RST7 (restartFound) or notes EOI (eoiSeen, left unconsumed); entropy-coded data
// ends the search as well. Any other marker gives JPG_ERR_BAD_STREAM.
JpgStatus jpgReadRestart(JpgBitSource &source, bool &restartFound, bool &eoiSeen);

#endif
