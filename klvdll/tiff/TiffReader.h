// TiffReader: lazy access to the input file's IFD0, its two SubIFDs and the camera's private IFD.
// It never rejects a file; whatever cannot be read is simply absent.
#ifndef KLV_TIFF_TIFFREADER_H
#define KLV_TIFF_TIFFREADER_H

#include "tiff/Ifd.h"
#include "tiff/TiffHeader.h"
#include "tiff/TiffTags.h"

#include <cstdint>
#include <memory>

class MemoryStream;

class TiffReader {
public:
    // Parses the header and finds the chains; the stream gets a reference of the reader's own.
    explicit TiffReader(MemoryStream *stream);
    TiffReader(const TiffReader &) = delete;
    TiffReader &operator=(const TiffReader &) = delete;
    virtual ~TiffReader();

    // First entry with the tag in IFD0 of the main chain; nullptr when absent.
    IfdEntry *FindInIfd0(uint16_t tag);
    // First entry with the tag in the first IFD of sub-IFD chain 0 or 1.
    IfdEntry *FindInSubIfd(uint32_t index, uint16_t tag);
    // First entry with the tag in the private IFD (only for the two supported camera models).
    IfdEntry *FindInPrivateIfd(uint16_t tag);

    TiffHeader &Header() { return header_; }
    IfdChain &MainChain() { return mainChain_; }
    IfdChain *SubIfdChain(uint32_t index) { return index < 2 ? subChains_[index].get() : nullptr; }
    IfdChain *PrivateChain() { return privateChain_.get(); }

private:
    // Declared in this order so that destruction runs sub-IFD chains, private chain, main chain, header.
    TiffHeader header_;
    IfdChain mainChain_;
    std::unique_ptr<IfdChain> privateChain_;
    std::unique_ptr<IfdChain> subChains_[2];
};

// The first entry with the tag in the first IFD of a chain; nullptr for no chain or no IFD.
IfdEntry *FindInFirstIfd(IfdChain *chain, uint16_t tag);

#endif
