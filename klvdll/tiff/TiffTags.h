// Tag numbers the TIFF structures and the driver name in code.
#ifndef KLV_TIFF_TIFFTAGS_H
#define KLV_TIFF_TIFFTAGS_H

#include <cstdint>

constexpr uint16_t kTagModel = 272;
constexpr uint16_t kTagStripOffsets = 273;
constexpr uint16_t kTagStripByteCounts = 279;
constexpr uint16_t kTagSubIfds = 330;
constexpr uint16_t kTagJpegInterchangeFormat = 513;
constexpr uint16_t kTagJpegInterchangeFormatLength = 514;
constexpr uint16_t kTagPrivateIfd = 33424;
// Pointers to sub-IFDs in the output.
constexpr uint16_t kTagExifIfd = 0x8769;
constexpr uint16_t kTagMakerNote = 0x927C;
constexpr uint16_t kTagInteropIfd = 0xA005;

#endif
