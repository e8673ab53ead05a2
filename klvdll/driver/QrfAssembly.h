// The last steps of a conversion: image data behind the main chain, layout, the patched image offsets
// and counts, and the serialized QRF file.
#ifndef KLV_DRIVER_QRFASSEMBLY_H
#define KLV_DRIVER_QRFASSEMBLY_H

#include <array>
#include <cstdint>
#include <span>

class TiffWriter;

// The bytes of images 0..3, held by their owner until the file is written.
using QrfImages = std::array<std::span<const uint8_t>, 4>;

// The images are placed behind IFD3 in file order 1, 0, 2, 3 and copied once, straight into the output
// buffer. The writer's main chain must hold IFD0..IFD3. Returns 0, or nonzero when no file can be
// produced (*output is then null).
int32_t WriteQrfFile(TiffWriter &writer, const QrfImages &images, uint8_t **output, uint32_t *outputSize);

// The same with the images in one block: data holds them in file order 1, 0, 2, 3 back to back; sizes[i]
// is the byte length of image i.
int32_t WriteQrfFile(TiffWriter &writer, const uint8_t *data, const uint32_t sizes[4], uint8_t **output,
                     uint32_t *outputSize);

#endif
