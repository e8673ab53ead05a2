// TiffWriter: the output file as a tree of IFDs built in memory (the main chain IFD0..IFD3 and the
// EXIF, maker-note and interoperability IFDs that hang from pointer entries), its layout and its
// serialization behind the 16-byte QRF header.
#ifndef KLV_TIFF_TIFFWRITER_H
#define KLV_TIFF_TIFFWRITER_H

#include "tiff/Ifd.h"
#include "tiff/TiffHeader.h"
#include "tiff/TiffTags.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

class Stream;

constexpr uint32_t kQrfHeaderSize = 16;
constexpr int32_t kWriteNoMemory = 3;

// Image data written behind an IFD of the main chain.
// Its pieces are written back to back; they are not owned: the caller keeps the bytes alive until the
// file is written.
struct DataBlock {
    std::vector<std::span<const uint8_t>> pieces;
    uint32_t size;   // of all pieces together
    uint32_t offset; // set by Layout
};

class TiffWriter {
public:
    TiffWriter();
    TiffWriter(const TiffWriter &) = delete;
    TiffWriter &operator=(const TiffWriter &) = delete;
    virtual ~TiffWriter();

    TiffHeader &Header() { return header_; }
    IfdChain &MainChain() { return mainChain_; }
    IfdChain &ExifChain() { return exifChain_; }
    IfdChain &MakerNoteChain() { return makerNoteChain_; }
    IfdChain &InteropChain() { return interopChain_; }
    std::vector<DataBlock> &DataBlocks() { return dataBlocks_; }
    // Appends a block; the k-th block belongs to IFD k of the main chain.
    void AddDataBlock(const uint8_t *data, uint32_t size);
    // A block made of several pieces in this order; false (and no block) when they pass 4 GiB together.
    bool AddDataBlock(std::initializer_list<std::span<const uint8_t>> pieces);

    // Creates every output IFD and entry with its default value (the metadata unit provides the body).
    void FillDefaultTags();

    // Assigns file positions to the chain's IFDs, out-of-line values, sub-IFDs and (main chain) data
    // blocks, starting at offset; returns the offset just past everything placed.
    uint32_t Layout(IfdChain &chain, uint32_t offset);
    // Writes the chain at the positions Layout chose; false when a write failed.
    bool Serialize(IfdChain &chain, Stream &stream);
    // Writes the whole file into a new malloc block; 0, or 3 (buffer null) when it cannot be produced.
    // After a Layout of the main chain the block is allocated once at the file's final size and written
    // in place.
    int32_t WriteFile(uint8_t **buffer, uint32_t *size);

private:
    // The sub-IFD chain a pointer tag leads to; nullptr for SubIFDs and other tags.
    IfdChain *ChainForPointer(uint16_t tag);
    uint64_t LayoutChain(IfdChain &chain, uint64_t offset);

    // Declared in this order so that destruction runs data blocks, interoperability, maker-note, EXIF
    // and main chains, then the header.
    TiffHeader header_;
    IfdChain mainChain_;
    IfdChain exifChain_;
    IfdChain makerNoteChain_;
    IfdChain interopChain_;
    uint8_t marker_[4] = {'Z', 'Q', 2, 0};
    std::vector<DataBlock> dataBlocks_;
    // Chains being laid out or written right now: a chain that points to itself is not entered again.
    std::vector<const IfdChain *> activeChains_;
    // Set when a layout ran past 4 GiB; such a tree cannot be written.
    bool layoutOverflow_ = false;
    // The end of the file as the last Layout of the main chain placed it; 0 before any.
    uint32_t fileEnd_ = 0;
};

// True for the tags whose entry points to a sub-IFD (MakerNote, Exif IFD, Interoperability IFD, SubIFDs).
bool IsSubIfdPointerTag(uint16_t tag);

#endif
