// Test streams for the reader, written from T.81 alone (see ReaderStreamBuilder.h).
#include "ReaderStreamBuilder.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

// Twelve categories 0..11: code 00 for category 0, five 3-bit codes 010..110 for 1..5, then one
// code per length from 4 to 9 bits for 6..11 (category 8 is 111110), so the longest code, for 11,
// is eight 1-bits and a 0.
ReaderTable TableK3()
{
    return {{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
}

// The same start as TableK3 but with one code per length from 4 up to 14 bits, so all 17
// categories fit and category 16 takes the 14-bit code.
ReaderTable SeventeenCategoryTable()
{
    return {{0, 1, 5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0},
            {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
}

// Writes the low count bits of bits, most significant first; higher bits are ignored. Up to seven
// bits wait in pending_ until a byte is full.
void ReaderBitWriter::Put(uint32_t bits, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        pending_ = pending_ << 1 | ((bits >> i) & 1u);
        if (++pendingBits_ == 8) {
            bytes.push_back(static_cast<uint8_t>(pending_));
            // A full 0xFF byte is followed by a stuffed 0x00 so that data is never read as a
            // marker; the decoder must drop it.
            if (pending_ == 0xFF)
                bytes.push_back(0x00);
            pending_ = 0;
            pendingBits_ = 0;
        }
    }
}

// Completes the partial byte with 1-bits and does nothing when the writer is byte-aligned; a byte
// padded to 0xFF is stuffed like any other.
void ReaderBitWriter::PadWithOnes()
{
    while (pendingBits_ != 0)
        Put(1, 1);
}

namespace {

// T.81 C.1 and C.2: the code and length of a symbol, by walking the counts.
void CodeOf(const ReaderTable &table, int symbol, uint32_t &code, int &length)
{
    // next is the canonical code counter: it rises by one per code and doubles at each new length,
    // as in the reader's own table building.
    uint32_t next = 0;
    size_t k = 0;
    for (int l = 1; l <= 16; ++l) {
        for (int i = 0; i < table.counts[l - 1]; ++i, ++k, ++next) {
            if (table.symbols[k] == symbol) {
                code = next;
                length = l;
                return;
            }
        }
        next <<= 1;
    }
    // Every category a difference needs must appear in the table, or building the stream fails
    // with this exception.
    throw std::runtime_error("symbol not in table");
}

void Append(std::vector<uint8_t> &to, const std::vector<uint8_t> &bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

} // namespace

void PutDifference(ReaderBitWriter &out, const ReaderTable &table, int32_t difference)
{
    // The category is the bit count of the magnitude: -10 has magnitude 10, which needs 4 bits, so
    // category 4; 32768 needs 16.
    const uint32_t magnitude = static_cast<uint32_t>(difference < 0 ? -difference : difference);
    int category = 0;
    while ((magnitude >> category) != 0)
        ++category;
    uint32_t code = 0;
    int length = 0;
    CodeOf(table, category, code, length);
    out.Put(code, length);
    if (category == 0 || category == 16)
        return; // category 16 (only 32768) carries no additional bits
    // Negative values are sent as difference - 1 cut to category bits: -10 - 1 = -11, whose low
    // four bits are 0101, the same bits the hand-laid tests write for -10.
    const uint32_t extra =
        difference > 0 ? static_cast<uint32_t>(difference) : static_cast<uint32_t>(difference - 1);
    out.Put(extra & ((1u << category) - 1), category);
}

// The two-byte length counts itself and the content but not the marker.
std::vector<uint8_t> Segment(uint16_t marker, const std::vector<uint8_t> &content)
{
    const size_t length = content.size() + 2;
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(marker >> 8), static_cast<uint8_t>(marker),
                                  static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    Append(bytes, content);
    return bytes;
}

// componentBytes holds three bytes per component, so the component count written is its size over
// three.
std::vector<uint8_t> FrameHeader(uint16_t marker, int precision, int height, int width,
                                 const std::vector<uint8_t> &componentBytes)
{
    std::vector<uint8_t> content = {
        static_cast<uint8_t>(precision), static_cast<uint8_t>(height >> 8),
        static_cast<uint8_t>(height),    static_cast<uint8_t>(width >> 8),
        static_cast<uint8_t>(width),     static_cast<uint8_t>(componentBytes.size() / 3)};
    Append(content, componentBytes);
    return Segment(marker, content);
}

std::vector<uint8_t> DhtSegment(int tcth, const ReaderTable &table)
{
    // tcth is sent as the table's class and destination byte, followed by the 16 counts and then
    // the symbols.
    std::vector<uint8_t> content = {static_cast<uint8_t>(tcth)};
    Append(content, table.counts);
    Append(content, table.symbols);
    return Segment(0xFFC4, content);
}

namespace {

// ra is the left sample, rb the one above and rc the one above-left; predictor 1 and any unknown
// value take ra.
int32_t Predict(int predictor, int32_t ra, int32_t rb, int32_t rc)
{
    switch (predictor) {
    case 2:
        return rb;
    case 3:
        return rc;
    case 4:
        return ra + rb - rc;
    case 5:
        // Integer division truncates toward zero, so odd negative halves subtract one more: rb -
        // rc = -3 gives -3/2 = -1, then -2, the floor of -1.5.
        return ra + (rb - rc) / 2 - ((rb - rc) < 0 && (rb - rc) % 2 != 0 ? 1 : 0); // floor division
    case 6:
        return rb + (ra - rc) / 2 - ((ra - rc) < 0 && (ra - rc) % 2 != 0 ? 1 : 0);
    case 7:
        return (ra + rb) / 2;
    default:
        return ra;
    }
}

// The differences of an image, T.81 H.1.2.1, reduced modulo 2^16 into -32767..32768 (H.1.2.2).
std::vector<int32_t> Differences(const ReaderImage &im)
{
    std::vector<int32_t> out;
    const int n = im.components;
    bool firstLine = true;
    long sinceRestart = 0;
    auto at = [&](int x, int y, int c) {
        return static_cast<int32_t>(im.samples[(static_cast<size_t>(y) * im.width + x) * n + c]);
    };
    for (int y = 0; y < im.height; ++y) {
        for (int x = 0; x < im.width; ++x) {
            for (int c = 0; c < n; ++c) {
                int32_t prediction = 0;
                // The first sample of a line is predicted from the one above, except at the start
                // of the scan or after a restart, where it is 2^(P - Pt - 1): 128 for 8 bits and
                // no point transform.
                if (x == 0)
                    prediction = firstLine ? 1 << (im.precision - im.pointTransform - 1) : at(0, y - 1, c);
                else if (firstLine)
                    prediction = at(x - 1, y, c);
                else
                    prediction = Predict(im.predictor, at(x - 1, y, c), at(x, y - 1, c), at(x - 1, y - 1, c));
                // Masking to 16 bits and mapping values above 32768 down keeps every difference in
                // -32767..32768: a raw -1 becomes 65535 and then -1 again.
                int32_t d = (at(x, y, c) - prediction) & 0xFFFF;
                out.push_back(d > 32768 ? d - 65536 : d);
            }
        }
        firstLine = false;
        sinceRestart += im.width;
        // Lines are counted whole, so firstLine returns only when a line ends exactly at the
        // restart interval; BuildLosslessStream places its markers by the same count.
        if (im.restartInterval != 0 && sinceRestart == im.restartInterval) {
            firstLine = true;
            sinceRestart = 0;
        }
    }
    return out;
}

} // namespace

std::vector<uint8_t> BuildLosslessStream(const ReaderImage &im, const ReaderStreamOptions &options)
{
    std::vector<uint8_t> stream = {0xFF, 0xD8};
    for (const auto &segment : options.segmentsBeforeFrame)
        Append(stream, segment);
    std::vector<ReaderTable> tables = options.componentTables;
    // Without per-component tables only table 0 is written and every Td is 0, all components
    // sharing options.table.
    if (tables.empty())
        tables.assign(static_cast<size_t>(im.components), options.table);
    for (size_t t = 0; t < tables.size(); ++t)
        if (t == 0 || !options.componentTables.empty())
            Append(stream, DhtSegment(static_cast<int>(t), tables[t]));
    const uint8_t tableOf = options.componentTables.empty() ? 0 : 1; // Td = scan position when 1
    if (im.restartInterval != 0)
        Append(stream, Segment(0xFFDD, {static_cast<uint8_t>(im.restartInterval >> 8),
                                        static_cast<uint8_t>(im.restartInterval)}));
    std::vector<int> order = options.scanOrder;
    if (order.empty())
        for (int c = 0; c < im.components; ++c)
            order.push_back(c);
    std::vector<uint8_t> components;
    std::vector<uint8_t> sos = {static_cast<uint8_t>(im.components)};
    for (int c = 0; c < im.components; ++c) {
        components.insert(components.end(), {static_cast<uint8_t>(c + 1), 0x11, 0});
        sos.insert(sos.end(), {static_cast<uint8_t>(order[c] + 1), static_cast<uint8_t>(tableOf * c << 4)});
    }
    Append(stream, FrameHeader(0xFFC3, im.precision, im.height, im.width, components));
    sos.insert(sos.end(), {static_cast<uint8_t>(im.predictor), 0, static_cast<uint8_t>(im.pointTransform)});
    Append(stream, Segment(0xFFDA, sos));

    ReaderImage coded = im;
    // The header keeps the given predictor; the differences are computed with predictor 1 when it
    // is 0.
    if (coded.predictor == 0)
        coded.predictor = 1;
    std::vector<int32_t> differences = options.differences.empty() ? Differences(coded) : options.differences;
    // T.81 A.2.3: within a pixel the data units follow the scan's order.
    for (size_t pixel = 0; pixel + im.components <= differences.size(); pixel += im.components) {
        const std::vector<int32_t> frameOrder(differences.begin() + pixel,
                                              differences.begin() + pixel + im.components);
        for (int c = 0; c < im.components; ++c)
            differences[pixel + c] = frameOrder[order[c]];
    }
    ReaderBitWriter bits;
    const size_t perLine = static_cast<size_t>(im.width) * im.components;
    long sinceRestart = 0;
    int restartNumber = 0;
    for (size_t i = 0; i < differences.size(); ++i) {
        // The table is chosen by scan position, matching the Td written above when per-component
        // tables are given.
        PutDifference(bits, tables[i % static_cast<size_t>(im.components)], differences[i]);
        if ((i + 1) % perLine != 0 || im.restartInterval == 0)
            continue;
        sinceRestart += im.width;
        // No marker follows the last line, so the data ends straight before EOI; each marker comes
        // after padding so it starts on a byte boundary.
        if (sinceRestart == im.restartInterval && i + 1 < differences.size()) {
            bits.PadWithOnes();
            // The marker is appended directly rather than through Put, which would stuff a zero
            // after its 0xFF.
            bits.bytes.insert(bits.bytes.end(), {0xFF, static_cast<uint8_t>(0xD0 + restartNumber)});
            // Restart numbers cycle RST0..RST7.
            restartNumber = (restartNumber + 1) & 7;
            sinceRestart = 0;
        }
    }
    bits.PadWithOnes();
    Append(stream, bits.bytes);
    if (options.writeEoi)
        stream.insert(stream.end(), {0xFF, 0xD9});
    return stream;
}

std::vector<uint16_t> MakeSamples(int width, int height, int components, int bits, uint32_t seed)
{
    const int32_t top = (1 << bits) - 1;
    std::vector<uint16_t> samples;
    // The state is a linear congruential generator seeded from seed, so each seed gives the same
    // samples on every run.
    uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < components; ++c) {
                state = state * 1664525u + 1013904223u;
                // A smooth ramp over x, y and the component, scaled into 0..top.
                int32_t v = static_cast<int32_t>((static_cast<int64_t>(x * 37 + y * 23 + c * 101) * top) /
                                                 (37 * width + 23 * height + 303));
                // The top byte of the state adds noise: for 8 bits, top is 255, so it ranges from
                // 0 - 7 to 16 - 7, that is -7..9.
                v += static_cast<int32_t>(state >> 24) % (top / 16 + 2) - top / 32;
                // Some samples jump to 0 or top so that large differences occur between the smooth
                // ones.
                if ((x * 7 + y * 3) % 13 == 0)
                    v = (state >> 8) % 2 == 0 ? 0 : top;
                samples.push_back(static_cast<uint16_t>(v < 0 ? 0 : (v > top ? top : v)));
            }
        }
    }
    return samples;
}

std::vector<uint8_t> ReadFixture(const std::string &name)
{
    // The folder comes from the build: __FILE__ may be relative to the build folder (ccache base_dir).
    const std::string path = std::string(KLV_JPEG_FIXTURES) + name;
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
