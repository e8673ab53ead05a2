// Whole conversions of arbitrary bytes: QRFConvert must answer with a code and never touch memory it
// does not own; on failure the output stays null, on success the buffer is a QRF file. Mutations are
// structure-aware (QrfMutator): they change IFD fields, offsets and the raw strip's marker segments.
#include "KLVDLL.h"
#include "QrfMutator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    uint8_t *out = nullptr;
    uint32_t outSize = 0;
    int32_t code = QRFConvert(data, static_cast<uint32_t>(size), &out, &outSize);
    if (code != 0 && out != nullptr)
        std::abort();
    if (code == 0 && (out == nullptr || outSize < 16 || out[0] != 'I' || out[8] != 'Z'))
        std::abort();
    FreeBuffer(out);
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize, unsigned int seed)
{
    return MutateRawFile(data, size, maxSize, seed);
}
