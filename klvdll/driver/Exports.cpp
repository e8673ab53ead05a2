// The two exports of KLVDLL. No exception leaves them: whatever escapes the converter becomes a
// result code, and the output pointer is null after every failure. The QRF file comes from the library's
// kept blocks, and FreeBuffer gives it back to them for the next conversion.
#include "KLVDLL.h"

#include "driver/QrfConverter.h"
#include "memory/KeptBlocks.h"

#include <new>

extern "C" int32_t KLVDLL_CALL QRFConvert(const uint8_t *input, uint32_t inputSize, uint8_t **output,
                                          uint32_t *outputSize)
{
    if (!output)
        return KLV_NOT_CONVERTED; // nowhere to deliver a result
    *output = nullptr;
    if (!outputSize)
        return KLV_NOT_CONVERTED;
    int32_t result = KLV_NOT_CONVERTED;
    const KeptBlocksCall call;
    try {
        QrfConverter converter;
        result = converter.Run(input, inputSize, output, outputSize);
    } catch (const std::bad_alloc &) {
        result = KLV_NO_MEMORY;
    } catch (...) {
        result = KLV_NOT_CONVERTED;
    }
    if (result != KLV_OK && *output) {
        KeptRelease(*output);
        *output = nullptr;
    }
    return result;
}

extern "C" int32_t KLVDLL_CALL FreeBuffer(void *buffer)
{
    KeptRelease(buffer);
    return 0;
}
