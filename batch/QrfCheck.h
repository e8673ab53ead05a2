// Checking a QRF file's bytes as read back from the disk: that they form a whole QRF file, that its raw
// image decodes to the mosaic the conversion coded, and that its JPEG images decode.
#ifndef KLV_BATCH_QRFCHECK_H
#define KLV_BATCH_QRFCHECK_H

#include <cstdint>
#include <span>
#include <string>

namespace batch {

// Whether the preview and thumbnail are decoded too (libjpeg-turbo is there on Linux builds only).
bool ChecksJpegImages();

// Checks, with the library's own readers: the header; the main chain of exactly four IFDs and the EXIF,
// maker-note and interoperability IFDs; every entry, count and out-of-line value inside the file; the
// four images' data inside the file, the raw image ending it; that the raw image's lossless stream
// decodes, band by band, to samples whose Hash64 (row by row, little-endian) is mosaicDigest; and, where
// ChecksJpegImages, that the preview and thumbnail decode without error or warning. Empty when all holds;
// otherwise what did not, in words.
std::string CheckQrfFile(std::span<const uint8_t> file, uint64_t mosaicDigest);

// The first check alone: empty or what does not hold.
std::string CheckQrfStructure(std::span<const uint8_t> file);

} // namespace batch

#endif
