// TiffBuilder: writes small TIFF files byte by byte, in either byte order, for tests. IFDs are laid out
// in creation order after the 8-byte header, each followed by its out-of-line values (padded to even
// length); blobs (strip data) come last. Entries may refer to IFDs and blobs by index; raw entries
// and raw offsets allow broken files.
#ifndef KLV_TESTS_SUPPORT_TIFFBUILDER_H
#define KLV_TESTS_SUPPORT_TIFFBUILDER_H

#include "tiff/MemoryStream.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TiffBuilder {
public:
    explicit TiffBuilder(bool littleEndian = true);

    // A new IFD; returns its index. The header points at IFD 0 unless SetFirstIfdRaw says otherwise.
    size_t AddIfd();

    void AddBytes(size_t ifd, uint16_t tag, uint16_t type, const std::vector<uint8_t> &bytes);
    // ASCII with its terminator (count = length + 1).
    void AddAscii(size_t ifd, uint16_t tag, const std::string &text);
    void AddShorts(size_t ifd, uint16_t tag, const std::vector<uint16_t> &values);
    void AddLongs(size_t ifd, uint16_t tag, const std::vector<uint32_t> &values);
    // RATIONAL (or SRATIONAL with type 10): numerator, denominator pairs.
    void AddRationals(size_t ifd, uint16_t tag, const std::vector<std::pair<uint32_t, uint32_t>> &values,
                      uint16_t type = 5);
    // LONG values holding the file offsets of other IFDs (SubIFDs, private IFD pointers).
    void AddIfdOffsets(size_t ifd, uint16_t tag, const std::vector<size_t> &targets);
    // LONG values holding the file offsets of blobs (strip offsets).
    void AddBlobOffsets(size_t ifd, uint16_t tag, const std::vector<size_t> &blobs);
    // An entry written exactly as given, with no value bytes placed anywhere.
    void AddRawEntry(size_t ifd, uint16_t tag, uint16_t type, uint32_t count, uint32_t valueField);

    size_t AddBlob(const std::vector<uint8_t> &bytes);
    void LinkNext(size_t ifd, size_t next);
    void SetNextRaw(size_t ifd, uint32_t offset);
    void SetFirstIfdRaw(uint32_t offset);

    std::vector<uint8_t> Build() const;
    uint32_t IfdOffset(size_t ifd) const;
    uint32_t BlobOffset(size_t blob) const;

private:
    enum class Ref { None, Ifd, Blob };
    struct Entry {
        uint16_t tag;
        uint16_t type;
        uint32_t count;
        uint32_t unit; // bytes per stored unit: 1, 2 or 4
        std::vector<uint32_t> units;
        Ref ref = Ref::None;
        std::optional<uint32_t> rawField;
        uint32_t ValueSize() const { return static_cast<uint32_t>(units.size()) * unit; }
    };
    struct IfdData {
        std::vector<Entry> entries;
        std::optional<size_t> next;
        std::optional<uint32_t> rawNext;
    };
    struct Positions {
        std::vector<uint32_t> ifds;
        std::vector<std::vector<uint32_t>> values; // per IFD, per entry: out-of-line value offset
        std::vector<uint32_t> blobs;
        uint32_t end;
    };
    Positions Place() const;
    void Put16(std::vector<uint8_t> &out, size_t at, uint32_t v) const;
    void Put32(std::vector<uint8_t> &out, size_t at, uint32_t v) const;
    uint32_t Resolve(const Entry &e, uint32_t unitValue, const Positions &p) const;

    bool little_;
    std::vector<IfdData> ifds_;
    std::vector<std::vector<uint8_t>> blobs_;
    std::optional<uint32_t> firstIfdRaw_;
};

// A memory stream holding a copy of bytes (one reference, released when the holder goes).
MemoryStreamRef MakeStream(const std::vector<uint8_t> &bytes);

#endif
