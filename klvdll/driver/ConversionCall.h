// One conversion as the library's export makes it, for the export and for programs that link the core.
#ifndef KLV_DRIVER_CONVERSIONCALL_H
#define KLV_DRIVER_CONVERSIONCALL_H

#include <cstdint>

// Converts input into a QRF file in *output. No exception leaves it: whatever escapes the converter
// becomes a result code, and *output is null after every failure. The QRF file is a kept block
// (memory/KeptBlocks.h): it goes back with KeptRelease, which FreeBuffer is. output and outputSize must
// not be null.
int32_t ConvertOneCall(const uint8_t *input, uint32_t inputSize, uint8_t **output, uint32_t *outputSize);

#endif
