// The two exports of KLVDLL. Until the converter is in place every input is refused.
#include "KLVDLL.h"

#include <cstdlib>

extern "C" int32_t QRFConvert(const uint8_t* input, uint32_t inputSize, uint8_t** output, uint32_t* outputSize)
{
    (void)input;
    (void)inputSize;
    (void)outputSize;
    if (output)
        *output = nullptr;
    return KLV_NOT_CONVERTED;
}

extern "C" int32_t FreeBuffer(void* buffer)
{
    std::free(buffer);
    return 0;
}
