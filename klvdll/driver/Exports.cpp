// The two exports of KLVDLL. No exception leaves them: whatever escapes the converter becomes a
// result code, and the output pointer is null after every failure.
#include "KLVDLL.h"

#include "driver/QrfConverter.h"

#include <cstdlib>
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
    try {
        QrfConverter converter;
        result = converter.Run(input, inputSize, output, outputSize);
    } catch (const std::bad_alloc &) {
        result = KLV_NO_MEMORY;
    } catch (...) {
        result = KLV_NOT_CONVERTED;
    }
    if (result != KLV_OK && *output) {
        std::free(*output);
        *output = nullptr;
    }
    return result;
}

extern "C" int32_t KLVDLL_CALL FreeBuffer(void *buffer)
{
    std::free(buffer);
    return 0;
}
