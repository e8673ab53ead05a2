// A small TIFF builder for transfer tests: IFD0 entries and a private IFD (tag 33424), in either byte
// order, with every number written by hand from the TIFF layout (not through the library's writer).
#ifndef KLV_TESTS_METADATA_INPUTTIFF_H
#define KLV_TESTS_METADATA_INPUTTIFF_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TiffReader;
class MemoryStream;

class InputTiff {
public:
    explicit InputTiff(bool littleEndian = true) : little_(littleEndian) {}

    // Entries of IFD0 (private = false) or of the private IFD.
    InputTiff& Ascii(uint16_t tag, const std::string& text, bool privateIfd = false); // with terminator
    InputTiff& Raw(uint16_t tag, uint16_t type, const std::string& bytes, bool privateIfd = false);
    InputTiff& Short(uint16_t tag, std::vector<uint16_t> values, bool privateIfd = false);
    InputTiff& Long(uint16_t tag, std::vector<uint32_t> values, bool privateIfd = false);
    InputTiff& Rational(uint16_t tag, std::vector<std::pair<uint32_t, uint32_t>> values, bool privateIfd = false,
                        uint16_t type = 5);
    // Bytes appended after everything else, right behind the private IFD's values.
    InputTiff& Trailer(const std::string& bytes);

    std::vector<uint8_t> Build() const;

private:
    struct Entry {
        uint16_t tag;
        uint16_t type;
        uint32_t count;
        std::vector<uint8_t> value; // in the file's byte order
    };
    InputTiff& Add(bool privateIfd, Entry entry);
    void Put16(std::vector<uint8_t>& out, uint16_t v) const;
    void Put32(std::vector<uint8_t>& out, uint32_t v) const;
    void Patch32(std::vector<uint8_t>& out, size_t at, uint32_t v) const;
    // Writes one IFD at the end of out (word-aligned) and its values behind it; returns its offset.
    uint32_t WriteIfd(std::vector<uint8_t>& out, const std::vector<Entry>& entries, size_t* pointerSlot) const;

    bool little_;
    std::vector<Entry> ifd0_;
    std::vector<Entry> private_;
    std::string trailer_;
};

// A reader over bytes, owning the stream copy for the reader's lifetime.
class InputReader {
public:
    explicit InputReader(const std::vector<uint8_t>& bytes);
    ~InputReader();
    InputReader(const InputReader&) = delete;
    InputReader& operator=(const InputReader&) = delete;
    TiffReader& Reader() { return *reader_; }

private:
    MemoryStream* stream_;
    TiffReader* reader_;
};

#endif
