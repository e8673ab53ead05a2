// Raw strip decoding: the codec reader delivers the mosaic in row order straight into the caller's buffer,
// then the three correction passes run in place on it in one sweep (each pass rewrites every sample, so
// separate buffers per pass would only add copies).
#include "pipeline/RawDecoder.h"

#include "jpeg/jpg.h"
#include "pipeline/RawCorrection.h"
#include "tiff/TiffTags.h"

#include <vector>

namespace {

// Calibration tags: the response curve in the raw sub-IFD, the rest in the private IFD.
constexpr uint16_t kTagGrayResponseCurve = 291;
constexpr uint16_t kTagColumnOffsets = 1039;
constexpr uint16_t kTagRowOffsets = 1040;
constexpr uint16_t kTagBlockGains = 2408;

bool ReadShortTag(const RawFileView &file, uint64_t ifd, uint16_t tag, std::vector<uint16_t> &values)
{
    const auto entry = file.FindTag(ifd, tag);
    return entry && file.ReadU16Array(*entry, values);
}

bool LoadCorrectionTables(const RawFileView &file, uint32_t ifd0Offset, CorrectionTables &tables)
{
    const auto rawIfd = FindRawSubIfd(file, ifd0Offset);
    if (!rawIfd || !ReadShortTag(file, *rawIfd, kTagGrayResponseCurve, tables.curve)) {
        return false;
    }
    const auto privateTag = file.FindTag(ifd0Offset, kTagPrivateIfd);
    const auto privateIfd = privateTag ? file.FirstValue(*privateTag) : std::nullopt;
    if (!privateIfd || !ReadShortTag(file, *privateIfd, kTagColumnOffsets, tables.columnOffsets) ||
        !ReadShortTag(file, *privateIfd, kTagRowOffsets, tables.rowOffsets)) {
        return false;
    }
    const auto gainsTag = file.FindTag(*privateIfd, kTagBlockGains);
    const auto gains = gainsTag ? file.ValueBytes(*gainsTag, 1) : std::nullopt;
    if (!gains) {
        return false;
    }
    tables.blockGains = *gains;
    return true;
}

// Reads the whole lossless frame into the mosaic. The frame must supply exactly the model's mosaic.
bool DecodeLosslessStrip(JpgHandle reader, std::span<uint16_t> mosaic, const CameraGeometry &camera,
                         RawGeometry &geometry)
{
    uint32_t process = 0;
    if (jpgReadGetProcess(reader, &process) != JPG_OK || process != JPG_PROCESS_LOSSLESS ||
        jpgReadGetNumberOfChannels(reader, &geometry.nf) != JPG_OK ||
        jpgReadGetBitsPerSample(reader, &geometry.p) != JPG_OK ||
        jpgReadGetImageSize(reader, &geometry.x, &geometry.y) != JPG_OK) {
        return false;
    }
    // One-byte samples (P of 8 or less) would not be a mosaic of 16-bit values.
    if (geometry.p <= 8 || geometry.p > 16 || geometry.nf <= 0 || geometry.x <= 0 ||
        int64_t{geometry.nf} * geometry.x != camera.width || geometry.y != int64_t{camera.height} ||
        mosaic.size() != size_t{camera.width} * camera.height) {
        return false;
    }
    JpgRect rect{};
    rect.width = geometry.x;
    rect.height = geometry.y;
    rect.channels = geometry.nf;
    rect.bitsPerSample = geometry.p;
    rect.bitsPerPixel = geometry.nf * 16;
    rect.bytesPerLine = (rect.bitsPerPixel * geometry.x + 7) / 8;
    rect.data = reinterpret_cast<uint8_t *>(mosaic.data());
    rect.dataSize = static_cast<int32_t>(mosaic.size_bytes());
    return jpgReadSpatialToRect(reader, &rect, geometry.y) == JPG_OK;
}

} // namespace

std::optional<uint32_t> FindRawSubIfd(const RawFileView &file, uint32_t ifd0Offset)
{
    const auto subIfds = file.FindTag(ifd0Offset, kTagSubIfds);
    return subIfds ? file.LongAt(*subIfds, 1) : std::nullopt;
}

bool DecodeRawData(const RawFileView &file, std::span<const uint8_t> rawStream, std::span<uint16_t> mosaic,
                   uint32_t ifd0Offset, const CameraGeometry &camera, RawGeometry &geometry)
{
    CorrectionTables tables;
    if (!LoadCorrectionTables(file, ifd0Offset, tables) || rawStream.empty() ||
        rawStream.size() > INT32_MAX) {
        return false;
    }
    JpgHandle reader = nullptr;
    if (jpgReadPrologFromMemory(rawStream.data(), static_cast<int32_t>(rawStream.size()), 0, &reader) !=
        JPG_OK) {
        return false;
    }
    const bool decoded = DecodeLosslessStrip(reader, mosaic, camera, geometry);
    if (jpgReadEpilog(reader) != JPG_OK || !decoded) {
        return false;
    }
    return CorrectMosaic(mosaic, camera.width, camera.height, tables);
}
