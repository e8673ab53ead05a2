// One conversion as the library's export makes it; see ConversionCall.h.
#include "driver/ConversionCall.h"

#include "KLVDLL.h"
#include "driver/QrfConverter.h"
#include "memory/KeptBlocks.h"

#include <new>

int32_t ConvertOneCall(const uint8_t *input, uint32_t inputSize, uint8_t **output, uint32_t *outputSize)
{
    *output = nullptr;
    int32_t result = KLV_NOT_CONVERTED;
    const KeptBlocksCall call;
    try {
        QrfConverter converter;
        result = converter.Run(input, inputSize, output, outputSize);
    } catch (const std::bad_alloc &) {
        // Running out of memory anywhere in the conversion reports 3; any other exception reports
        // 2.
        result = KLV_NO_MEMORY;
    } catch (...) {
        result = KLV_NOT_CONVERTED;
    }
    // A failed run may still leave a buffer in *output; it goes back to the kept blocks here, so
    // *output is null after every failure.
    if (result != KLV_OK && *output) {
        KeptRelease(*output);
        *output = nullptr;
    }
    return result;
}
