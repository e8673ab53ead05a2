// The TIFF reader on arbitrary bytes: every lookup and accessor over IFD0, the chain behind it, both
// sub-IFDs and the private IFD. Nothing may be read outside the input, and no chain may loop.
#include "tiff/MemoryStream.h"
#include "tiff/TiffReader.h"

#include <cstddef>
#include <cstdint>

namespace {

void TouchEntry(IfdEntry *entry)
{
    if (entry == nullptr)
        return;
    uint8_t buffer[64];
    entry->GetValues(buffer, sizeof buffer);
    (void)entry->ValuePosition();
    for (uint32_t i = 0; i < 3; ++i) {
        uint32_t value = 0, first = 0, second = 0;
        entry->GetValueAt(i, value);
        entry->GetPairAt(i, first, second);
    }
}

void TouchIfd(Ifd *ifd)
{
    if (ifd == nullptr)
        return;
    // A hostile IFD may claim 65535 entries; visiting a bounded number keeps each run short.
    for (uint32_t i = 0; i < 64; ++i)
        TouchEntry(ifd->GetEntry(i));
}

// Tags the converter asks for: image geometry and strips, SubIFDs, the private IFD, metadata.
constexpr uint16_t kTags[] = {256, 257, 258,   259,   270,   271,   272,   273,   279,  290,  291,  305,
                              306, 330, 33424, 33434, 33437, 34665, 36867, 37386, 1005, 1009, 2124, 2408};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    auto *stream = new MemoryStream(0);
    stream->Open();
    uint32_t written = 0;
    stream->Write(static_cast<uint32_t>(size), data, &written);
    {
        TiffReader reader(stream);
        for (uint16_t tag : kTags) {
            TouchEntry(reader.FindInIfd0(tag));
            TouchEntry(reader.FindInSubIfd(0, tag));
            TouchEntry(reader.FindInSubIfd(1, tag));
            TouchEntry(reader.FindInPrivateIfd(tag));
        }
        for (uint32_t i = 0; i < 8; ++i)
            TouchIfd(reader.MainChain().GetIfd(i));
    }
    stream->Release();
    return 0;
}
