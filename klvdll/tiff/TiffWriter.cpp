// TiffWriter: layout and serialization of the output tree behind the 16-byte QRF header.
//
// Each IFD is followed by its value area: the out-of-line values of its entries in entry order, each
// padded to an even length, and right after a pointer entry's value the whole sub-IFD it points to.
// Layout and Serialize walk the tree in the same order, so the positions Layout hands out are the
// positions Serialize writes at.
#include "tiff/TiffWriter.h"

#include "tiff/MemoryStream.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

namespace {
bool WriteAll(Stream &stream, const void *bytes, uint32_t n)
{
    uint32_t put = 0;
    stream.Write(n, bytes, &put);
    return put == n;
}

// A MakerNote-style pointer (UNDEFINED) is replaced by the sub-IFD itself: its own bytes are never
// written, so its value takes no room however large its count has become.
bool IsReplacedBySubIfd(const IfdEntry &entry)
{
    return IsSubIfdPointerTag(entry.Tag()) && entry.Type() == TiffType::Undefined;
}

// The chain holds its IFDs in order; for a chain read from a file this loads them.
template <class F> void ForEachIfd(IfdChain &chain, F &&f)
{
    for (uint32_t i = 0; Ifd *ifd = chain.GetIfd(i); ++i)
        f(i, *ifd);
}

template <class F> void ForEachEntry(Ifd &ifd, F &&f)
{
    for (uint32_t j = 0; j < ifd.EntryCount(); ++j)
        if (IfdEntry *entry = ifd.GetEntry(j))
            f(*entry);
}

// Marks a chain as being walked for the lifetime of the guard; Enter is false when it already is.
class ActiveChain {
public:
    ActiveChain(std::vector<const IfdChain *> &active, const IfdChain &chain) : active_(active)
    {
        entered_ = std::find(active.begin(), active.end(), &chain) == active.end();
        if (entered_)
            active.push_back(&chain);
    }
    ~ActiveChain()
    {
        if (entered_)
            active_.pop_back();
    }
    bool Entered() const { return entered_; }

private:
    std::vector<const IfdChain *> &active_;
    bool entered_;
};
} // namespace

bool IsSubIfdPointerTag(uint16_t tag)
{
    return tag == kTagMakerNote || tag == kTagExifIfd || tag == kTagInteropIfd || tag == kTagSubIfds;
}

TiffWriter::TiffWriter()
    : header_(kByteOrderLittle, kTiffMagic, kQrfHeaderSize), mainChain_(&header_, 0), exifChain_(&header_, 0),
      makerNoteChain_(&header_, 0), interopChain_(&header_, 0)
{
}

TiffWriter::~TiffWriter() = default;

void TiffWriter::AddDataBlock(const uint8_t *data, uint32_t size)
{
    DataBlock block{{}, size, 0};
    if (size)
        block.pieces.emplace_back(data, size);
    dataBlocks_.push_back(std::move(block));
}

bool TiffWriter::AddDataBlock(std::initializer_list<std::span<const uint8_t>> pieces)
{
    uint64_t size = 0;
    DataBlock block{{}, 0, 0};
    for (std::span<const uint8_t> piece : pieces) {
        size += piece.size();
        if (!piece.empty())
            block.pieces.push_back(piece);
    }
    if (size > UINT32_MAX)
        return false;
    block.size = static_cast<uint32_t>(size);
    dataBlocks_.push_back(std::move(block));
    return true;
}

IfdChain *TiffWriter::ChainForPointer(uint16_t tag)
{
    switch (tag) {
    case kTagMakerNote:
        return &makerNoteChain_;
    case kTagExifIfd:
        return &exifChain_;
    case kTagInteropIfd:
        return &interopChain_;
    default:
        return nullptr;
    }
}

uint32_t TiffWriter::Layout(IfdChain &chain, uint32_t offset)
{
    const uint64_t end = LayoutChain(chain, offset);
    if (end > UINT32_MAX)
        layoutOverflow_ = true;
    else if (&chain == &mainChain_)
        fileEnd_ = static_cast<uint32_t>(end);
    return static_cast<uint32_t>(end);
}

uint64_t TiffWriter::LayoutChain(IfdChain &chain, uint64_t offset)
{
    const ActiveChain guard(activeChains_, chain);
    if (!guard.Entered())
        return offset; // a chain inside itself would never end
    ForEachIfd(chain, [&](uint32_t i, Ifd &ifd) {
        offset += 2 + 12 * uint64_t{ifd.EntryCount()} + 4;
        ForEachEntry(ifd, [&](IfdEntry &entry) {
            if (entry.IsOutOfLine() && !IsReplacedBySubIfd(entry)) {
                entry.SetValueField(static_cast<uint32_t>(offset));
                offset += entry.ValueSize() + (entry.ValueSize() & 1);
            }
            if (!IsSubIfdPointerTag(entry.Tag()))
                return;
            const uint32_t here = static_cast<uint32_t>(offset);
            if (entry.Type() == TiffType::Long)
                entry.SetValues(&here, 4);
            else if (entry.Type() == TiffType::Undefined)
                entry.SetValueField(here);
            if (IfdChain *sub = ChainForPointer(entry.Tag()))
                offset = LayoutChain(*sub, offset);
        });
        if (&chain == &mainChain_ && i < dataBlocks_.size()) {
            dataBlocks_[i].offset = static_cast<uint32_t>(offset);
            offset += dataBlocks_[i].size;
        }
        if (chain.GetIfd(i + 1))
            ifd.SetNext(static_cast<uint32_t>(offset));
    });
    return offset;
}

bool TiffWriter::Serialize(IfdChain &chain, Stream &stream)
{
    const ActiveChain guard(activeChains_, chain);
    if (!guard.Entered())
        return true;
    const TiffHeader &header = *chain.Header();
    bool ok = true;
    ForEachIfd(chain, [&](uint32_t i, Ifd &ifd) {
        MemoryStreamRef area(new MemoryStream(0));
        ForEachEntry(ifd, [&](IfdEntry &entry) {
            if (entry.IsOutOfLine() && !IsReplacedBySubIfd(entry)) {
                const uint8_t pad = 0;
                ok = entry.WriteValueTo(*area) && ok;
                if (entry.ValueSize() & 1)
                    ok = WriteAll(*area, &pad, 1) && ok;
            }
            if (!IsSubIfdPointerTag(entry.Tag()))
                return;
            const uint32_t start = area->Position();
            if (IfdChain *sub = ChainForPointer(entry.Tag()))
                ok = Serialize(*sub, *area) && ok;
            if (entry.Type() == TiffType::Undefined)
                entry.SetCount(area->Position() - start);
        });
        ok = ok && !area->HasWriteFailed();

        bool written = header.WriteU16(stream, ifd.EntryCount());
        for (uint32_t j = 0; written && j < ifd.EntryCount(); ++j) {
            uint8_t raw[12] = {};
            if (const IfdEntry *entry = ifd.GetEntry(j)) {
                header.Store16(raw, entry->Tag());
                header.Store16(raw + 2, entry->Type());
                header.Store32(raw + 4, entry->Count());
                const std::vector<uint8_t> &value = entry->ValueBuffer();
                if (entry->IsOutOfLine())
                    header.Store32(raw + 8, entry->ValueField());
                else
                    std::copy_n(value.begin(), std::min<size_t>(4, value.size()), raw + 8);
            }
            written = WriteAll(stream, raw, 12);
        }
        written = written && header.WriteU32(stream, ifd.Next());
        area->Seek(0, kSeekStart);
        written = written && stream.CopyFrom(area->Length(), area.get()) == kStreamOk;
        if (&chain == &mainChain_ && i < dataBlocks_.size())
            for (std::span<const uint8_t> piece : dataBlocks_[i].pieces)
                written = written && WriteAll(stream, piece.data(), static_cast<uint32_t>(piece.size()));
        ok = ok && written;
    });
    return ok;
}

int32_t TiffWriter::WriteFile(uint8_t **buffer, uint32_t *size)
{
    *buffer = nullptr;
    if (layoutOverflow_)
        return kWriteNoMemory;
    try {
        // The layout knows the file's length: the stream starts at that size and is written in place, and
        // its block becomes the caller's buffer. A serialization that ends anywhere else is refused, since
        // the offsets in the file would not match its bytes. The writes only ever append, so one that ends
        // at the layout's end has written every byte: no zero fill is needed first, and none of a block
        // that an earlier conversion used can show through.
        const uint32_t expected = fileEnd_;
        MemoryStreamRef out(new MemoryStream(expected, kUnsetBytes));
        if (expected && out->Length() != expected)
            return kWriteNoMemory;
        out->Open();
        const uint8_t order[2] = {static_cast<uint8_t>(header_.ByteOrder() >> 8),
                                  static_cast<uint8_t>(header_.ByteOrder())};
        bool ok = WriteAll(*out, order, 2) && header_.WriteU16(*out, header_.Magic()) &&
                  header_.WriteU32(*out, header_.FirstIfdOffset()) && WriteAll(*out, marker_, 4);
        // The header's last field names IFD3. Without an IFD2 it is written as 0, so the header keeps
        // the 16 bytes the layout counted on.
        const Ifd *ifd2 = mainChain_.GetIfd(2);
        ok = ok && header_.WriteU32(*out, ifd2 ? ifd2->Next() : 0);
        ok = ok && Serialize(mainChain_, *out) && !out->HasWriteFailed();
        if (!ok || (expected && out->Position() != expected))
            return kWriteNoMemory;
        const uint32_t length = out->Length();
        uint8_t *block = out->TakeBuffer();
        if (!block)
            return kWriteNoMemory;
        *buffer = block;
        *size = length;
        return 0;
    } catch (const std::bad_alloc &) {
        return kWriteNoMemory;
    }
}
