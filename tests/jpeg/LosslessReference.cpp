// Reference lossless decoder: markers by a linear walk, Huffman codes matched one bit at a time against
// the (length, code) pairs of T.81 Annex C, predictions per Table H.1.
#include "LosslessReference.h"

#include <map>
#include <utility>

namespace {

// Reads the entropy-coded data most significant bit first, from the byte at position on; position
// ends one past the last byte it has consumed, which the caller uses afterwards to look for EOI.
struct BitReader {
    const uint8_t *data;
    size_t size;
    size_t position;
    int bitsLeft = 0;
    uint8_t current = 0;

    bool nextBit(int &bit)
    {
        if (bitsLeft == 0) {
            if (position >= size)
                return false;
            current = data[position++];
            // In the scan, 0xFF followed by 0x00 stands for a data byte 0xFF; 0xFF followed by
            // anything else is a marker, and reading stops with false.
            if (current == 0xFF) {
                if (position >= size || data[position] != 0x00)
                    return false; // a marker inside the scan
                ++position;       // stuffed zero
            }
            bitsLeft = 8;
        }
        --bitsLeft;
        bit = (current >> bitsLeft) & 1;
        return true;
    }
};

using CodeMap = std::map<std::pair<int, uint32_t>, int>; // (length, code) -> symbol

// Builds the canonical codes: the codes of one length are consecutive, and the next length starts
// from the last code plus one, shifted left. Example: counts 0, 2, 1 with symbols a, b, c give a =
// 00, b = 01 and c = 100, because code 2 is shifted to 4 before length 3.
CodeMap buildCodes(const uint8_t *counts, const uint8_t *symbols)
{
    CodeMap map;
    uint32_t code = 0;
    int k = 0;
    for (int length = 1; length <= 16; ++length) {
        for (int i = 0; i < counts[length - 1]; ++i)
            map[{length, code++}] = symbols[k++];
        code <<= 1;
    }
    return map;
}

// Extends the code one bit at a time and looks up each (length, code) pair, so the first match is
// the symbol; no match within 16 bits is an error. The symbol is the difference's category, which
// is followed by that many extra bits, except for category 16, which has none and always means
// 32768.
bool decodeDifference(BitReader &bits, const CodeMap &codes, int32_t &difference)
{
    uint32_t code = 0;
    for (int length = 1; length <= 16; ++length) {
        int bit = 0;
        if (!bits.nextBit(bit))
            return false;
        code = code << 1 | static_cast<uint32_t>(bit);
        const auto found = codes.find({length, code});
        if (found == codes.end())
            continue;
        const int category = found->second;
        if (category == 0) {
            difference = 0;
        } else if (category == 16) {
            difference = 32768;
        } else {
            int32_t value = 0;
            for (int i = 0; i < category; ++i) {
                if (!bits.nextBit(bit))
                    return false;
                value = value << 1 | bit;
            }
            // F.2.2.1 EXTEND
            difference = value < (1 << (category - 1)) ? value - (1 << category) + 1 : value;
        }
        return true;
    }
    return false;
}

// Any predictor value outside 1 to 6 falls to the average of left and above, so 7 and invalid
// values are treated alike.
int32_t prediction(int predictor, int32_t ra, int32_t rb, int32_t rc)
{
    switch (predictor) {
    case 1:
        return ra;
    case 2:
        return rb;
    case 3:
        return rc;
    case 4:
        return ra + rb - rc;
    case 5:
        return ra + ((rb - rc) >> 1);
    case 6:
        return rb + ((ra - rc) >> 1);
    default:
        return (ra + rb) >> 1;
    }
}

} // namespace

// Walks the segments in order, skipping the ones it does not know by their length. DHT keeps only
// DC-class tables, by id. SOF3 fills the image header, and the first SOS decodes the whole image
// and then returns.
std::string DecodeLosslessReference(const uint8_t *data, size_t size, ReferenceLosslessImage &image)
{
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return "no SOI";
    std::map<int, CodeMap> dcTables;
    std::vector<int> frameIds;
    size_t position = 2;
    while (true) {
        if (position + 4 > size || data[position] != 0xFF)
            return "marker expected";
        const int marker = data[position + 1];
        const size_t length = static_cast<size_t>(data[position + 2]) << 8 | data[position + 3];
        const uint8_t *content = data + position + 4;
        // The length field counts its own two bytes, so a value below 2 cannot be a segment.
        if (length < 2 || position + 2 + length > size)
            return "segment beyond the end";
        const size_t contentLength = length - 2;
        position += 2 + length;
        if (marker == 0xC4) {
            size_t p = 0;
            while (p < contentLength) {
                const int tcth = content[p];
                int total = 0;
                for (int i = 0; i < 16; ++i)
                    total += content[p + 1 + static_cast<size_t>(i)];
                if (p + 17 + static_cast<size_t>(total) > contentLength)
                    return "DHT too short";
                if ((tcth >> 4) == 0)
                    dcTables[tcth & 15] = buildCodes(content + p + 1, content + p + 17);
                p += 17 + static_cast<size_t>(total);
            }
        } else if (marker == 0xC3) {
            image.precision = content[0];
            image.height = content[1] << 8 | content[2];
            image.width = content[3] << 8 | content[4];
            image.components = content[5];
            for (int i = 0; i < image.components; ++i)
                frameIds.push_back(content[6 + 3 * i]);
        } else if (marker == 0xDA) {
            const int ns = content[0];
            if (ns != image.components)
                return "scan does not carry every component";
            std::vector<const CodeMap *> tables;
            for (int i = 0; i < ns; ++i) {
                // The table id is the high nibble of the second byte, and the component ids must
                // follow the frame's order.
                const auto found = dcTables.find(content[2 + 2 * i] >> 4);
                if (found == dcTables.end() || content[1 + 2 * i] != frameIds[static_cast<size_t>(i)])
                    return "scan component without table";
                tables.push_back(&found->second);
            }
            // In a lossless scan, Ss carries the predictor and the low nibble of Ah/Al carries the
            // point transform.
            image.predictor = content[1 + 2 * ns];
            const int pt = content[3 + 2 * ns] & 15;
            const size_t nf = static_cast<size_t>(image.components);
            const size_t w = static_cast<size_t>(image.width);
            image.samples.assign(w * static_cast<size_t>(image.height) * nf, 0);
            // Starts right after the SOS segment, where the entropy-coded data begins.
            BitReader bits{data, size, position};
            // Sums wrap modulo 2^8 or 2^16, so a difference of 32768 added to any 16-bit
            // prediction still gives the sample back.
            const uint32_t mask = image.precision <= 8 ? 0xFF : 0xFFFF;
            for (size_t y = 0; y < static_cast<size_t>(image.height); ++y)
                for (size_t x = 0; x < w; ++x)
                    for (size_t c = 0; c < nf; ++c) {
                        int32_t d = 0;
                        if (!decodeDifference(bits, *tables[c], d))
                            return "bad code at line " + std::to_string(y);
                        auto at = [&](size_t yy, size_t xx) {
                            return static_cast<int32_t>(image.samples[(yy * w + xx) * nf + c]);
                        };
                        int32_t px = 0;
                        // The first sample of the image is predicted from the precision alone: P
                        // 12 with Pt 0 gives 2048. The rest of the first row uses the left
                        // neighbour, and the rest of the first column uses the one above.
                        if (y == 0 && x == 0)
                            px = 1 << (image.precision - pt - 1);
                        else if (y == 0)
                            px = at(y, x - 1);
                        else if (x == 0)
                            px = at(y - 1, x);
                        else
                            px = prediction(image.predictor, at(y, x - 1), at(y - 1, x), at(y - 1, x - 1));
                        image.samples[(y * w + x) * nf + c] =
                            static_cast<uint16_t>(static_cast<uint32_t>(px + d) & mask);
                    }
            // After the scan: padding, then EOI.
            size_t end = bits.position;
            // Padding bits left in the last byte are not checked; the two bytes after it must be
            // EOI.
            if (end + 2 > size || data[end] != 0xFF || data[end + 1] != 0xD9)
                return "EOI does not follow the scan";
            return "";
        }
    }
}
