// Decoding a baseline JPEG stream with libjpeg-turbo, an independent decoder, to see that it is whole.
#ifndef KLV_BATCH_JPEGCHECK_H
#define KLV_BATCH_JPEGCHECK_H

#include <cstdint>
#include <span>
#include <string>

namespace batch {

// Empty when the stream decodes to its last line without error or warning, or when this build has no
// libjpeg-turbo (ChecksJpegImages() says which); else libjpeg's message.
std::string CheckBaselineJpeg(std::span<const uint8_t> jpeg);

} // namespace batch

#endif
