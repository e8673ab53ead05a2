// The reader's bit level: byte refills, the slow bit fill with stuffing and markers, restarts, and the
// construction of the two-level decoding lookups of a DC-class Huffman table.
#include "jpeg/jpgRVLC.h"

#include <cstring>
#include <new>

int jpgFetchByte(JpgBitSource& source)
{
    if (source.next < source.limit)
        return *source.next++;
    JpgStream* stream = source.stream;
    constexpr uint32_t memorySource = kJpgStreamMemory | kJpgStreamReading;
    if ((stream->mode & memorySource) == memorySource && stream->position < stream->size) {
        // A stream held in memory is read in place: the rest of it becomes the staged bytes, which spares
        // copying every byte through the staging buffer and lets the bit fill take eight bytes at a time
        // up to the very end. The position moves as a read of all of them would move it.
        source.next = stream->base + stream->position;
        source.limit = stream->base + stream->size;
        stream->position = stream->size;
        return *source.next++;
    }
    const size_t got = jpgStreamRead(stream, stream->staging, kJpgStagingSize);
    if (got == 0) {
        source.endState = source.endState == kJpgSourceOpen ? kJpgSourceFailed : kJpgSourceExhausted;
        return -1;
    }
    source.next = stream->staging;
    source.limit = stream->staging + got;
    return *source.next++;
}

namespace {

JPG_INLINE void appendByte(JpgBitSource& source, uint32_t byte)
{
    source.acc |= static_cast<uint64_t>(byte) << (56 - source.bits);
    source.bits += 8;
}

} // namespace

JpgBitSource jpgFillBitsSlow(JpgBitSource source)
{
    // Bytes below the held bits were placed there as stored; bytes are appended here with stuffing
    // removed, so they must go.
    source.acc &= ~(~uint64_t{0} >> source.bits);
    // At most 47 bits held, so a 0xFF with its follower (16 bits) still leaves a bit of the 64-bit buffer
    // unused, as jpgFillBits needs.
    while (source.bits < 48) {
        const int byte = jpgFetchByte(source);
        if (byte < 0) {
            // Past the end the data continues with 1-bits; the count lets the line decoder stop a
            // stream that claims more data than it holds.
            ++source.paddedBytes;
            appendByte(source, 0xFF);
            continue;
        }
        appendByte(source, static_cast<uint32_t>(byte));
        if (byte != 0xFF)
            continue;
        const int follower = jpgFetchByte(source);
        if (follower < 0)
            ++source.paddedBytes; // the 0xFF already stands for eight 1-bits
        else if (follower != 0x00)
            appendByte(source, static_cast<uint32_t>(follower)); // a marker: both bytes as data
    }
    return source;
}

JpgStatus jpgReadRestart(JpgBitSource& source, bool& restartFound, bool& eoiSeen)
{
    // The encoder completed the interval's last byte with 1-bits (T.81 F.1.2.3); drop them.
    const uint32_t rest = source.bits & 7;
    source.acc <<= rest;
    source.bits -= rest;
    for (;;) {
        if (source.bits < 16)
            source = jpgFillBitsSlow(source);
        const uint32_t value = static_cast<uint32_t>(source.acc >> 48);
        if (value < 0xFFC0)
            return JPG_OK; // entropy-coded data: no marker here
        if (value >= kJpgRST0 && value <= kJpgRST0 + 7) {
            // One marker per boundary: what follows is data, even a stuffed 0xFF before a byte >= 0xC0.
            source.acc <<= 16;
            source.bits -= 16;
            restartFound = true;
            return JPG_OK;
        }
        if (value == kJpgEOI) {
            eoiSeen = true;
            return JPG_OK;
        }
        // Padding is appended behind every byte of the stream, so while a byte of the stream is still held
        // the buffer holds bits / 8 - paddedBytes of them, from the top.
        if (value == 0xFFFF && source.bits / 8 > source.paddedBytes) {
            // A fill byte before the marker (T.81 B.1.1.2); bytes of the stream only, so the loop ends.
            source.acc <<= 8;
            source.bits -= 8;
            continue;
        }
        return JPG_ERR_BAD_STREAM;
    }
}

namespace {

// EXTEND of T.81 F.2.2.1 for categories 1..15.
int32_t extend(uint32_t value, uint32_t category)
{
    const uint32_t half = 1u << (category - 1);
    return value >= half ? static_cast<int32_t>(value)
                         : static_cast<int32_t>(value) - static_cast<int32_t>((half << 1) - 1);
}

void freeDecoder(JpgHuffDecoder* decoder)
{
    jpgFree(decoder);
}

// Additional bits that follow a code of the category: none for 0 and 16 (H.1.2.2). Categories above 16
// get none either; a lossless scan rejects such a table before it decodes with it.
uint32_t additionalBits(uint32_t category)
{
    return category < 16 ? category : 0;
}

// An entry of either level (layout in jpgRVLC.h).
uint64_t makeEntry(uint32_t consumed, uint32_t mask, int32_t difference)
{
    return static_cast<uint64_t>(static_cast<uint32_t>(difference)) << 32 | mask << 8 | consumed;
}

// Number of codes, from the start of the list, that the first level takes: those of up to maxBits bits
// (T.81 codes grow in length, so the rest follow them).
uint32_t countFirstLevelCodes(const JpgCode* codes, uint32_t maxBits)
{
    uint32_t taken = 0;
    while (codes[taken].length != 0 && codes[taken].length <= maxBits)
        ++taken;
    return taken;
}

void fillFirstLevel(uint64_t* first, const JpgCode* codes, uint32_t taken, uint32_t k)
{
    for (uint32_t n = 0; n < taken; ++n) {
        const uint32_t length = codes[n].length;
        const uint32_t category = codes[n].symbol;
        const uint32_t extra = additionalBits(category);
        const uint32_t consumed = length + extra;
        const uint32_t codeStart = codes[n].code << (k - length);
        if (consumed > k) {
            // The additional bits lie beyond the index: the entry gives the code, the decoder reads them.
            const uint64_t entry = makeEntry(consumed, (1u << extra) - 1, 0);
            for (uint32_t i = 0; i < (1u << (k - length)); ++i)
                first[codeStart + i] = entry;
            continue;
        }
        const uint32_t spare = k - consumed;
        for (uint32_t v = 0; v < (1u << extra); ++v) {
            const int32_t difference = category == 16 ? 32768 : extra == 0 ? 0 : extend(v, extra);
            const uint64_t entry = makeEntry(consumed, 0, difference);
            const uint32_t start = codeStart | v << spare;
            for (uint32_t i = 0; i < (1u << spare); ++i)
                first[start + i] = entry;
        }
    }
}

} // namespace

JpgStatus jpgBuildHuffDecoder(JpgHuffSlot* slot, uint32_t maxFirstBits)
{
    const JpgCode* codes = slot->codes;
    if (codes == nullptr)
        return JPG_ERR_BAD_STREAM;
    constexpr uint32_t k = kJpgFirstLevelBits;
    const uint32_t taken = countFirstLevelCodes(codes, maxFirstBits < k ? maxFirstBits : k);

    // Second level over the remaining codes: they all share their first c bits (1-bits), so those are
    // masked off and the D - c bits after them index the table.
    const uint32_t rest = static_cast<uint32_t>(slot->count) - taken;
    uint32_t leadingOnes = 0;
    uint32_t longest = 0;
    if (rest > 0) {
        const uint32_t aligned = (codes[taken].code << (16 - codes[taken].length)) & 0xFFFF;
        while (leadingOnes < 16 && (aligned & (0x8000u >> leadingOnes)) != 0)
            ++leadingOnes;
        for (uint32_t n = taken; n < static_cast<uint32_t>(slot->count); ++n)
            longest = codes[n].length > longest ? codes[n].length : longest;
    }
    const uint32_t secondEntries = rest > 0 ? 1u << (longest - leadingOnes) : 1u;

    const size_t firstBytes = sizeof(uint64_t) << k;
    const size_t bytes = sizeof(JpgHuffDecoder) + firstBytes + secondEntries * sizeof(uint64_t);
    auto* block = static_cast<uint8_t*>(jpgAlloc(bytes));
    if (block == nullptr)
        return JPG_ERR_NO_MEMORY;
    auto* decoder = new (block) JpgHuffDecoder{};
    // The header is a multiple of 8 bytes and the codec heap aligns its blocks, so the entries are aligned.
    static_assert(sizeof(JpgHuffDecoder) % alignof(uint64_t) == 0);
    auto* first = reinterpret_cast<uint64_t*>(block + sizeof(JpgHuffDecoder));
    auto* second = reinterpret_cast<uint64_t*>(block + sizeof(JpgHuffDecoder) + firstBytes);

    std::memset(first, 0, firstBytes); // entries at or above L are never read
    fillFirstLevel(first, codes, taken, k);
    // L: where the taken codes end, in k-bit indexes. Canonical codes fill [0, end) without gaps, and every
    // taken code is at most k bits long, so the end falls on a k-bit boundary. When every code is taken,
    // indexes beyond the last code (an incomplete table) still reach the empty second level and fail.
    const uint32_t end = taken == 0 ? 0u : (codes[taken - 1].code + 1) << (16 - codes[taken - 1].length);
    decoder->firstLimit = end >> (16 - k);

    std::memset(second, 0, secondEntries * sizeof(uint64_t)); 
    decoder->secondMask = rest > 0 ? 0xFFFFu >> leadingOnes : 0;
    decoder->secondShift = rest > 0 ? 16 - longest : 0;
    for (uint32_t n = taken; n < static_cast<uint32_t>(slot->count); ++n) {
        const uint32_t length = codes[n].length;
        const uint32_t category = codes[n].symbol;
        const uint32_t extra = additionalBits(category);
        const uint32_t aligned = codes[n].code << (16 - length);
        const uint32_t start = (aligned & decoder->secondMask) >> decoder->secondShift;
        const uint64_t entry = makeEntry(length + extra, (1u << extra) - 1, category == 16 ? 32768 : 0);
        for (uint32_t i = 0; i < (1u << (longest - length)); ++i)
            second[start + i] = entry;
    }

    uint32_t reach = 0;
    for (uint32_t n = 0; n < taken; ++n) {
        const uint32_t consumed = codes[n].length + additionalBits(codes[n].symbol);
        reach = consumed > reach ? consumed : reach;
    }
    decoder->firstNeed = reach + kJpgFirstLevelBits;

    uint32_t maxSymbol = 0;
    for (const JpgCode* c = codes; c->length != 0; ++c)
        maxSymbol = c->symbol > maxSymbol ? c->symbol : maxSymbol;
    decoder->maxSymbol = maxSymbol;
    decoder->first = first;
    decoder->second = second;

    if (slot->decoder != nullptr && slot->freeDecoder != nullptr)
        slot->freeDecoder(slot->decoder);
    slot->decoder = decoder;
    slot->freeDecoder = freeDecoder;
    return JPG_OK;
}

namespace {

// A code and its additional bits at the top of a kJpgPairBits-bit window, of which `avail` bits count,
// resolved through the first level: its bits and its difference if both fit (the difference into 12
// bits); 0 bits when they do not (a code longer than the first level takes, too many additional bits,
// category 16).
struct Resolved {
    uint32_t consumed;
    int32_t difference;
};

Resolved resolvedAt(const JpgHuffDecoder* table, uint32_t window, uint32_t avail)
{
    const uint32_t index = window >> (kJpgPairBits - kJpgFirstLevelBits);
    if (index >= table->firstLimit)
        return {0, 0};
    const uint64_t entry = table->first[index];
    const auto consumed = static_cast<uint32_t>(entry) & 0xFF;
    const auto mask = static_cast<uint32_t>(entry >> 8) & 0xFFFF;
    if (consumed == 0 || consumed > avail)
        return {0, 0};
    int32_t difference = static_cast<int32_t>(static_cast<uint32_t>(entry >> 32));
    if (mask != 0) {
        // Additional bits beyond the first level's index but within the window.
        const uint32_t value = (window >> (kJpgPairBits - consumed)) & mask;
        difference = value > (mask >> 1) ? static_cast<int32_t>(value)
                                          : static_cast<int32_t>(value) - static_cast<int32_t>(mask);
    }
    if (difference < -2048 || difference > 2047)
        return {0, 0};
    return {consumed, difference};
}

} // namespace

void jpgBuildPairLookup(const JpgHuffDecoder* first, const JpgHuffDecoder* second, uint32_t* pairs)
{
    static_assert(kJpgPairBits >= kJpgFirstLevelBits && kJpgPairBits < 16);
    for (uint32_t i = 0; i < kJpgPairEntries; ++i) {
        pairs[i] = 0;
        const Resolved a = resolvedAt(first, i, kJpgPairBits - 1);
        if (a.consumed == 0)
            continue;
        // The bits behind the first code, padded with zeros that the second must not reach.
        const uint32_t behind = (i << a.consumed) & (kJpgPairEntries - 1);
        const Resolved b = resolvedAt(second, behind, kJpgPairBits - a.consumed);
        if (b.consumed == 0)
            continue;
        pairs[i] = (a.consumed + b.consumed) | (static_cast<uint32_t>(a.difference) & 0xFFF) << 8 |
                   (static_cast<uint32_t>(b.difference) & 0xFFF) << 20;
    }
}
