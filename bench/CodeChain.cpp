#include "CodeChain.h"

#include <algorithm>

namespace klvbench {

namespace {

constexpr uint8_t kJpgMarker = 0xFF;
constexpr size_t kPadding = 16; // zero bytes behind the data, so that a refill near its end stays inside

uint32_t BigEndian16(const uint8_t *p)
{
    return uint32_t{p[0]} << 8 | p[1];
}

uint64_t BigEndian64(const uint8_t *p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = v << 8 | p[i];
    return v;
}

// The 16-bit lookup of one Huffman table of a lossless scan: for every value of the next 16 bits, the
// length of the code they start with plus its additional bits (category S, none for S = 16).
bool BuildTable(std::span<const uint8_t> counts, std::span<const uint8_t> symbols,
                std::array<uint8_t, 65536> &table)
{
    table.fill(16); // bits no code starts with: the walk moves on all the same
    uint32_t code = 0;
    size_t k = 0;
    for (uint32_t length = 1; length <= 16; ++length, code <<= 1) {
        for (uint32_t n = 0; n < counts[length - 1]; ++n, ++code) {
            if (k >= symbols.size() || symbols[k] > 16 || code >= (1u << length))
                return false;
            const uint32_t category = symbols[k++];
            const auto total = static_cast<uint8_t>(length + (category == 16 ? 0 : category));
            const uint32_t first = code << (16 - length);
            std::fill(table.begin() + first, table.begin() + first + (1u << (16 - length)), total);
        }
    }
    return true;
}

} // namespace

bool PrepareCodeChain(std::span<const uint8_t> stream, CodeChain &chain)
{
    std::array<std::vector<uint8_t>, 4> dht; // counts and symbols of each DC table as the stream gave them
    uint64_t samplesPerComponent = 0;
    uint32_t components = 0;
    if (stream.size() < 4 || stream[0] != kJpgMarker || stream[1] != 0xD8)
        return false;
    size_t p = 2;
    while (p + 4 <= stream.size()) {
        if (stream[p] != kJpgMarker)
            return false;
        const uint8_t marker = stream[p + 1];
        const uint32_t length = BigEndian16(&stream[p + 2]);
        if (length < 2 || p + 2 + length > stream.size())
            return false;
        const std::span<const uint8_t> segment = stream.subspan(p + 4, length - 2);
        p += 2 + length;
        if (marker == 0xC4) { // DHT: one or more tables
            for (size_t t = 0; t + 17 <= segment.size();) {
                size_t symbols = 0;
                for (size_t i = 1; i <= 16; ++i)
                    symbols += segment[t + i];
                if ((segment[t] >> 4) != 0 || t + 17 + symbols > segment.size())
                    return false;
                dht[segment[t] & 3].assign(segment.begin() + static_cast<std::ptrdiff_t>(t + 1),
                                           segment.begin() + static_cast<std::ptrdiff_t>(t + 17 + symbols));
                t += 17 + symbols;
            }
        } else if (marker == 0xC3 && segment.size() >= 6) { // SOF3: P, Y, X, Nf
            components = segment[5];
            samplesPerComponent = uint64_t{BigEndian16(&segment[1])} * BigEndian16(&segment[3]);
        } else if (marker == 0xDD && segment.size() >= 2 && BigEndian16(&segment[0]) != 0) {
            return false;            // restart intervals: the walk would have to realign at each
        } else if (marker == 0xDA) { // SOS: the scan's tables, then its data up to the next marker
            const uint32_t inScan = segment.empty() ? 0 : segment[0];
            if (inScan == 0 || inScan != components || segment.size() < 1 + 2 * size_t{inScan} ||
                samplesPerComponent == 0)
                return false;
            chain.longs.assign(inScan, {});
            chain.singles.assign(inScan, {});
            chain.pairs.assign(inScan, {});
            for (uint32_t c = 0; c < inScan; ++c) {
                const std::vector<uint8_t> &table = dht[segment[2 + 2 * c] >> 4 & 3];
                if (table.size() < 16 ||
                    !BuildTable(std::span(table).first(16), std::span(table).subspan(16), chain.longs[c]))
                    return false;
                for (uint32_t index = 0; index < 4096; ++index) {
                    const uint32_t total = chain.longs[c][index << 4];
                    chain.singles[c][index] = total <= 12 ? static_cast<uint8_t>(total) : 0;
                }
            }
            for (uint32_t c = 0; c < inScan; ++c) {
                const auto &second = chain.singles[(c + 1) % inScan];
                for (uint32_t index = 0; index < 4096; ++index) {
                    const uint32_t first = chain.singles[c][index];
                    const uint32_t rest = first == 0 ? 0 : second[(index << first) & 4095];
                    chain.pairs[c][index] =
                        rest != 0 && first + rest <= 12 ? static_cast<uint8_t>(first + rest) : 0;
                }
            }
            chain.data.clear();
            for (size_t q = p; q < stream.size(); ++q) {
                chain.data.push_back(stream[q]);
                if (stream[q] == kJpgMarker) {
                    if (q + 1 >= stream.size() || stream[q + 1] != 0x00) {
                        chain.data.pop_back(); // a marker ends the scan
                        break;
                    }
                    ++q; // the stuffed zero byte
                }
            }
            chain.data.insert(chain.data.end(), kPadding, 0);
            chain.codes = samplesPerComponent * inScan;
            return true;
        }
    }
    return false;
}

uint64_t WalkCodeChain(const CodeChain &chain)
{
    const uint8_t *data = chain.data.data();
    const size_t lastRefill = chain.data.size() - kPadding;
    const size_t components = chain.singles.size();
    uint64_t bits = 0;  // the next bits, first at the top
    uint32_t held = 0;  // how many of them are real: at least 24 between steps once begun
    size_t next = 0;    // the next byte to take into the buffer
    uint64_t taken = 0; // bits the codes took
    size_t c = 0;       // the component of the next code
    for (uint64_t code = 0; code < chain.codes;) {
        if (held < 16) { // only before the first code
            bits |= BigEndian64(data + next) >> held;
            next += (63 - held) / 8;
            held += 8 * ((63 - held) / 8);
        }
        // The lookup takes the bits held before this step's refill, so that it need not wait for it: the
        // chain is the index, the table load and the shift by what it gave.
        const uint64_t index = bits >> 52;
        uint32_t length = chain.pairs[c][index];
        if (length != 0 && code + 2 <= chain.codes) {
            code += 2;
            c = (c + 2) % components;
        } else {
            length = chain.singles[c][index];
            if (length == 0)
                length = chain.longs[c][bits >> 48];
            code += 1;
            c = c + 1 == components ? 0 : c + 1;
        }
        bits |= BigEndian64(data + next) >> held; // at least 56 bits held: enough for any code
        const uint32_t bytes = (63 - held) / 8;
        next = std::min(next + bytes, lastRefill);
        held += 8 * bytes;
        bits <<= length;
        held -= length;
        taken += length;
    }
    return taken;
}

} // namespace klvbench
