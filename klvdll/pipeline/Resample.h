// Bilinear resampling of 8-bit RGB pictures and the letterboxed thumbnail canvas built from it.
#ifndef KLV_PIPELINE_RESAMPLE_H
#define KLV_PIPELINE_RESAMPLE_H

#include <cstdint>
#include <span>

// The input's small picture: 156 x 104 pixels of 8-bit red, green, blue.
inline constexpr uint32_t kPictureWidth = 156;
inline constexpr uint32_t kPictureHeight = 104;
inline constexpr uint32_t kPictureBytes = kPictureWidth * kPictureHeight * 3;

// The thumbnail: the picture enlarged to 160 x 106 on a black 160 x 120 canvas, 7 black rows above it.
inline constexpr uint32_t kThumbnailWidth = 160;
inline constexpr uint32_t kThumbnailHeight = 120;
inline constexpr uint32_t kThumbnailPictureHeight = 106;
inline constexpr uint32_t kThumbnailTopRows = 7;
inline constexpr uint32_t kThumbnailBytes = kThumbnailWidth * kThumbnailHeight * 3;

// Fills destination (dstWidth x dstHeight x 3 bytes) from source (srcWidth x srcHeight x 3 bytes) with one
// scale, source width / destination width in single precision, for both axes. Neighbours are addressed
// in the source's row-major pixel sequence; one beyond the last source pixel reads as the last pixel.
// Nothing is written when the buffers are smaller than their sizes say.
void ResampleBilinearRgb8(std::span<uint8_t> destination, uint32_t dstWidth, uint32_t dstHeight,
                          std::span<const uint8_t> source, uint32_t srcWidth, uint32_t srcHeight);

// The 160 x 120 thumbnail canvas from the 156 x 104 picture: black bands at rows 0..6 and 113..119.
// canvas must hold kThumbnailBytes and picture kPictureBytes; false otherwise.
bool BuildThumbnailCanvas(std::span<const uint8_t> picture, std::span<uint8_t> canvas);

#endif
