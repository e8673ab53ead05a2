// Ifd and IfdChain: image file directories and the chains their next offsets form. IFDs read from a
// stream load lazily (an IFD when first asked for, an entry when first asked for); IFDs built in
// memory hold exactly the entries created in them.
#ifndef KLV_TIFF_IFD_H
#define KLV_TIFF_IFD_H

#include "tiff/IfdEntry.h"

#include <cstdint>
#include <memory>
#include <vector>

class TiffHeader;

// A chain longer than this is cut: the inputs have one or two IFDs per chain and a QRF file four, so
// the limit is never reached by a real file, while a hostile chain of many tiny overlapping IFDs (which
// revisit detection alone does not stop) ends early instead of costing time and memory.
constexpr uint32_t kMaxIfdsPerChain = 64;

class Ifd {
public:
    // offset: where the entry count stands (0 for an IFD built in memory).
    Ifd(TiffHeader *header, uint32_t offset, uint16_t entryCount);
    Ifd(const Ifd &) = delete;
    Ifd &operator=(const Ifd &) = delete;
    virtual ~Ifd();

    uint16_t EntryCount() const { return entryCount_; }
    uint32_t Offset() const { return offset_; }
    uint32_t Next() const { return next_; }
    void SetNext(uint32_t next) { next_ = next; }
    TiffHeader *Header() const { return header_; }

    // Entry i, loaded on first use; nullptr at or beyond the count or when its bytes are not in the file.
    IfdEntry *GetEntry(uint32_t index);
    // The first entry with the tag, in file order; stops at the first entry that does not load.
    IfdEntry *FindEntry(uint16_t tag);
    // Finds or creates the entry for a tag from the tag dictionary and, with a text, sets its values
    // from the text. type 0xFFFF leaves the type to the dictionary. countHint is not used: the
    // dictionary and the text decide the count. nullptr when the tag is neither here nor known.
    IfdEntry *SetEntry(uint16_t tag, const char *text, uint32_t countHint, uint16_t type);
    // Appends an entry built in memory; nullptr (and the entry dropped) when the IFD is full.
    IfdEntry *AppendEntry(std::unique_ptr<IfdEntry> entry);

private:
    std::vector<std::unique_ptr<IfdEntry>> entries_;
    TiffHeader *header_;
    uint32_t offset_;
    uint32_t next_ = 0;
    uint16_t entryCount_;
};

constexpr uint16_t kAnyType = 0xFFFF;

class IfdChain {
public:
    // pendingOffset: the first IFD still to be loaded from the header's stream; 0 for a chain in memory.
    IfdChain(TiffHeader *header, uint32_t pendingOffset);
    IfdChain(const IfdChain &) = delete;
    IfdChain &operator=(const IfdChain &) = delete;
    virtual ~IfdChain();

    // IFD i, loading IFDs as needed; nullptr when the chain ends before it. An offset that leads back
    // to an IFD of the chain ends the chain.
    Ifd *GetIfd(uint32_t index);
    // IFD i; a chain in memory appends empty IFDs until it exists (up to kMaxIfdsPerChain).
    Ifd *GetOrCreateIfd(uint32_t index);
    // IFDs loaded or created so far.
    uint32_t IfdCount() const { return static_cast<uint32_t>(ifds_.size()); }
    TiffHeader *Header() const { return header_; }

private:
    bool LoadNext();

    TiffHeader *header_;
    std::vector<std::unique_ptr<Ifd>> ifds_;
    uint32_t pendingOffset_;
};

#endif
