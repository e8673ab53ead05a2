// The two exports of KLVDLL. No exception leaves them: whatever escapes the converter becomes a
// result code, and the output pointer is null after every failure. The QRF file comes from the library's
// kept blocks, and FreeBuffer gives it back to them for the next conversion.
#include "KLVDLL.h"

#include "driver/ConversionCall.h"
#include "memory/KeptBlocks.h"

extern "C" int32_t KLVDLL_CALL QRFConvert(const uint8_t *input, uint32_t inputSize, uint8_t **output,
                                          uint32_t *outputSize)
{
    if (!output)
        return KLV_NOT_CONVERTED; // nowhere to deliver a result
    *output = nullptr;
    if (!outputSize)
        return KLV_NOT_CONVERTED;
    return ConvertOneCall(input, inputSize, output, outputSize);
}

extern "C" int32_t KLVDLL_CALL FreeBuffer(void *buffer)
{
    KeptRelease(buffer);
    return 0;
}
