// Ifd and IfdChain: lazy loading of directories and entries, and entry creation from the tag
// dictionary for trees built in memory.
#include "tiff/Ifd.h"

#include "metadata/TagDictionary.h"
#include "metadata/ValueText.h"
#include "tiff/MemoryStream.h"
#include "tiff/TiffHeader.h"

#include <algorithm>
#include <cstring>

Ifd::Ifd(TiffHeader *header, uint32_t offset, uint16_t entryCount)
    : header_(header), offset_(offset), entryCount_(entryCount)
{
    // Slots only for the entries whose 12 bytes can lie inside the file: a count of 65535 in a
    // truncated IFD costs nothing beyond what is there. The rest are reported absent.
    uint64_t slots = 0;
    if (header_ && header_->GetStream()) {
        const uint64_t length = header_->GetStream()->Length();
        const uint64_t first = uint64_t{offset} + 2;
        slots = first < length ? std::min<uint64_t>(entryCount, (length - first) / 12) : 0;
    }
    entries_.resize(static_cast<size_t>(slots));
}

Ifd::~Ifd() = default;

IfdEntry *Ifd::GetEntry(uint32_t index)
{
    if (index >= entries_.size())
        return nullptr;
    if (!entries_[index] && header_ && header_->GetStream())
        entries_[index] = IfdEntry::Load(header_, offset_ + 2 + 12 * index);
    return entries_[index].get();
}

IfdEntry *Ifd::FindEntry(uint16_t tag)
{
    for (uint32_t i = 0; i < entries_.size(); ++i) {
        IfdEntry *entry = GetEntry(i);
        if (!entry)
            return nullptr;
        if (entry->Tag() == tag)
            return entry;
    }
    return nullptr;
}

IfdEntry *Ifd::AppendEntry(std::unique_ptr<IfdEntry> entry)
{
    if (entries_.size() >= UINT16_MAX)
        return nullptr;
    entries_.push_back(std::move(entry));
    entryCount_ = static_cast<uint16_t>(entries_.size());
    return entries_.back().get();
}

// The type of a new entry: the requested one, the dictionary's for kAnyType; a SHORT_OR_LONG row
// becomes SHORT unless SHORT or LONG is asked for explicitly.
static uint16_t NewEntryType(uint16_t templateType, uint16_t requested)
{
    if (requested == kAnyType)
        return templateType == SHORT_OR_LONG ? TiffType::Short : templateType;
    if (templateType == SHORT_OR_LONG && requested != TiffType::Short && requested != TiffType::Long)
        return SHORT_OR_LONG;
    return requested;
}

IfdEntry *Ifd::SetEntry(uint16_t tag, const char *text, uint32_t /*countHint*/, uint16_t type)
{
    IfdEntry *entry = FindEntry(tag);
    if (!entry) {
        const TagTemplate *row = FindTagTemplate(tag);
        if (!row)
            return nullptr;
        entry =
            AppendEntry(std::make_unique<IfdEntry>(header_, tag, NewEntryType(row->type, type), row->count));
        if (!entry)
            return nullptr;
    }
    if (text) {
        if (entry->Count() == 0) {
            const size_t length = std::strlen(text);
            const bool bytes = TypeSize(entry->Type()) == 1;
            if (bytes && length >= UINT32_MAX)
                return entry;
            entry->SetCount(bytes ? static_cast<uint32_t>(length + 1) : 1);
            entry->Resize();
        }
        SetValuesFromText(*entry, text);
    }
    return entry;
}

IfdChain::IfdChain(TiffHeader *header, uint32_t pendingOffset)
    : header_(header), pendingOffset_(pendingOffset)
{
}

IfdChain::~IfdChain() = default;

bool IfdChain::LoadNext()
{
    MemoryStream *stream = header_ ? header_->GetStream() : nullptr;
    if (pendingOffset_ == 0 || !stream || ifds_.size() >= kMaxIfdsPerChain)
        return false;
    const uint32_t offset = pendingOffset_;
    pendingOffset_ = 0;
    // An offset that leads back into the chain would load the same IFDs again and again.
    for (const auto &ifd : ifds_)
        if (ifd->Offset() == offset)
            return false;
    if (!SeekToOffset(*stream, offset))
        return false;
    const uint16_t count = header_->ReadU16(stream, offset);
    auto ifd = std::make_unique<Ifd>(header_, offset, count);
    // The next offset follows the entries; an IFD cut off before it ends the chain.
    const uint64_t nextAt = uint64_t{offset} + 2 + 12 * uint64_t{count};
    if (nextAt + 4 <= stream->Length())
        ifd->SetNext(header_->ReadU32(stream, static_cast<int64_t>(nextAt)));
    pendingOffset_ = ifd->Next();
    ifds_.push_back(std::move(ifd));
    return true;
}

Ifd *IfdChain::GetIfd(uint32_t index)
{
    while (index >= ifds_.size())
        if (!LoadNext())
            return nullptr;
    return ifds_[index].get();
}

Ifd *IfdChain::GetOrCreateIfd(uint32_t index)
{
    if (header_ && header_->GetStream())
        return GetIfd(index);
    if (index >= kMaxIfdsPerChain)
        return nullptr;
    while (index >= ifds_.size())
        ifds_.push_back(std::make_unique<Ifd>(header_, 0, 0));
    return ifds_[index].get();
}
