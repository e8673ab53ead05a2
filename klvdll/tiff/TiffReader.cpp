// TiffReader: finds the input's chains (main, two SubIFDs, the camera's private IFD) and looks up
// entries in their first IFDs.
#include "tiff/TiffReader.h"

#include "tiff/MemoryStream.h"

#include <cstring>

namespace {
// The models whose raw files carry the private IFD this library reads.
bool IsSupportedModel(const char *model)
{
    return std::strcmp(model, "ZYL T7100C") == 0 || std::strcmp(model, "ZYL T7700C") == 0;
}
} // namespace

IfdEntry *FindInFirstIfd(IfdChain *chain, uint16_t tag)
{
    Ifd *ifd = chain ? chain->GetIfd(0) : nullptr;
    return ifd ? ifd->FindEntry(tag) : nullptr;
}

TiffReader::TiffReader(MemoryStream *stream) : header_(stream), mainChain_(&header_, header_.FirstIfdOffset())
{
    Ifd *ifd0 = mainChain_.GetIfd(0);
    if (!ifd0)
        return;
    if (IfdEntry *subIfds = ifd0->FindEntry(kTagSubIfds)) {
        for (uint32_t i = 0; i < 2; ++i) {
            uint32_t offset = 0;
            if (subIfds->GetValueAt(i, offset) == kEntryOk)
                subChains_[i] = std::make_unique<IfdChain>(&header_, offset);
        }
    }
    char model[21] = {}; // 20 bytes of the value and a terminator that is always there
    if (IfdEntry *entry = ifd0->FindEntry(kTagModel))
        entry->GetValues(model, 20);
    IfdEntry *privateIfd = ifd0->FindEntry(kTagPrivateIfd);
    uint32_t offset = 0;
    if (IsSupportedModel(model) && privateIfd && privateIfd->GetValueAt(0, offset) == kEntryOk)
        privateChain_ = std::make_unique<IfdChain>(&header_, offset);
}

TiffReader::~TiffReader() = default;

IfdEntry *TiffReader::FindInIfd0(uint16_t tag)
{
    return FindInFirstIfd(&mainChain_, tag);
}

IfdEntry *TiffReader::FindInSubIfd(uint32_t index, uint16_t tag)
{
    return FindInFirstIfd(SubIfdChain(index), tag);
}

IfdEntry *TiffReader::FindInPrivateIfd(uint16_t tag)
{
    return FindInFirstIfd(privateChain_.get(), tag);
}
