// FillDefaultTags: every IFD and entry of the output, created in file order with its default value.
// Nothing else creates entries, so the tags, order, types and counts of a QRF file are decided here and by
// the tag dictionary.
#include "metadata/DefaultTagsData.h"
#include "metadata/ValueText.h"
#include "tiff/TiffWriter.h"

namespace {
IfdChain& ChainOf(TiffWriter& writer, defaults::Chain chain)
{
    switch (chain) {
    case defaults::Chain::Exif: return writer.ExifChain();
    case defaults::Chain::MakerNote: return writer.MakerNoteChain();
    case defaults::Chain::Interop: return writer.InteropChain();
    case defaults::Chain::Main: break;
    }
    return writer.MainChain();
}

void CreateEntry(TiffWriter& writer, const defaults::DefaultTag& row)
{
    // A row whose IFD or tag cannot be had is skipped; the builders report nothing.
    Ifd* ifd = ChainOf(writer, row.chain).GetOrCreateIfd(row.ifd);
    if (ifd == nullptr)
        return;
    IfdEntry* entry = ifd->SetEntry(row.tag, row.text, 0, row.type);
    if (entry == nullptr)
        return;
    if (row.count != 0) {
        entry->SetCount(row.count);
        entry->Resize();
    }
    if (!row.numbers.empty())
        StoreNumbers(*entry, row.numbers.data(), row.numbers.size());
    if (!row.bytes.empty())
        entry->SetValues(row.bytes.data(), static_cast<uint32_t>(row.bytes.size()));
}
} // namespace

void TiffWriter::FillDefaultTags()
{
    for (const defaults::DefaultTag& row : defaults::kDefaultTags)
        CreateEntry(*this, row);
}
