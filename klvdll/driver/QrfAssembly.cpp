// Assembly of the QRF file: the image data as the main chain's data blocks, the layout from offset 16,
// the image offsets and counts patched into IFD0..IFD3, and the serialized file.
#include "driver/QrfAssembly.h"

#include "tiff/TiffTags.h"
#include "tiff/TiffWriter.h"

#include <cstdlib>

namespace {
constexpr int32_t kAssemblyFailed = 3;

struct Patch {
    uint32_t ifd;
    uint16_t tag;
    uint32_t value;
};

// Stores the value in the first entry with the tag; a missing IFD or entry is skipped. False when the
// entry exists but cannot hold the value (a file pointing at the wrong bytes must not be delivered).
bool ApplyPatch(IfdChain &chain, const Patch &patch)
{
    Ifd *ifd = chain.GetIfd(patch.ifd);
    IfdEntry *entry = ifd ? ifd->FindEntry(patch.tag) : nullptr;
    if (!entry)
        return true;
    uint32_t stored = 0;
    return entry->SetValue(patch.value) == kEntryOk && entry->GetValueAt(0, stored) == kEntryOk &&
           stored == patch.value;
}
} // namespace

int32_t WriteQrfFile(TiffWriter &writer, const QrfImages &images, uint8_t **output, uint32_t *outputSize)
{
    *output = nullptr;
    IfdChain &chain = writer.MainChain();
    // Without IFD3 the image data would have no place in the file.
    if (!chain.GetIfd(3))
        return kAssemblyFailed;
    uint32_t sizes[4];
    uint64_t total = 0;
    for (int i = 0; i < 4; ++i) {
        if (images[i].size() > UINT32_MAX)
            return kAssemblyFailed;
        sizes[i] = static_cast<uint32_t>(images[i].size());
        total += sizes[i];
    }
    if (total > UINT32_MAX)
        return kAssemblyFailed;

    // Images 0..2 own no bytes of their own: all image data follows IFD3, in the order 1, 0, 2, 3.
    for (int i = 0; i < 3; ++i)
        writer.AddDataBlock(nullptr, 0);
    writer.AddDataBlock({images[1], images[0], images[2], images[3]});
    writer.Layout(chain, kQrfHeaderSize);

    const std::vector<DataBlock> &blocks = writer.DataBlocks();
    const uint32_t b = blocks.size() >= 4 ? blocks[3].offset : 0;
    if (uint64_t{b} + total > UINT32_MAX)
        return kAssemblyFailed;
    const uint32_t s0 = sizes[0], s1 = sizes[1], s2 = sizes[2], s3 = sizes[3];
    const Patch patches[] = {
        {0, kTagStripOffsets, b + s1},           {0, kTagStripByteCounts, s0},
        {1, kTagJpegInterchangeFormat, b},       {1, kTagJpegInterchangeFormatLength, s1},
        {2, kTagStripOffsets, b + s1 + s0},      {2, kTagStripByteCounts, s2},
        {3, kTagStripOffsets, b + s1 + s0 + s2}, {3, kTagStripByteCounts, s3},
    };
    for (const Patch &patch : patches)
        if (!ApplyPatch(chain, patch))
            return kAssemblyFailed;
    return writer.WriteFile(output, outputSize) == 0 ? 0 : kAssemblyFailed;
}

int32_t WriteQrfFile(TiffWriter &writer, const uint8_t *data, const uint32_t sizes[4], uint8_t **output,
                     uint32_t *outputSize)
{
    if (!data && uint64_t{sizes[0]} + sizes[1] + sizes[2] + sizes[3] != 0)
        return kAssemblyFailed;
    QrfImages images;
    size_t at = 0;
    for (int i : {1, 0, 2, 3}) {
        images[i] = sizes[i] ? std::span<const uint8_t>(data + at, sizes[i]) : std::span<const uint8_t>();
        at += sizes[i];
    }
    return WriteQrfFile(writer, images, output, outputSize);
}
