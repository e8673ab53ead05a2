// Raw strip decoding: the codec reader delivers the mosaic in row order straight into the caller's buffer,
// a band of rows at a time, and the three correction passes run in place on each band in one sweep while
// it is still in cache (each pass rewrites every sample, so separate buffers per pass would only add
// copies).
#include "pipeline/RawDecoder.h"

#include "jpeg/jpg.h"
#include "pipeline/RawCorrection.h"
#include "tiff/TiffTags.h"
#include "tiff/TiffTypes.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

// Calibration tags: the response curve in the raw sub-IFD, the rest in the private IFD.
constexpr uint16_t kTagGrayResponseCurve = 291;
constexpr uint16_t kTagColumnOffsets = 1039;
constexpr uint16_t kTagRowOffsets = 1040;
constexpr uint16_t kTagBlockGains = 2408;

// Largest BlockGains count converted from a wider type: three planes of 64 Ki gains, far more than either
// camera's table (3 x 24384 at most). Byte tables are used in place and need no such bound.
constexpr uint32_t kMaxConvertedGains = 3 * 65536;

// The first n values of a calibration table, read by its field type. Each must lie in [low, high], the
// range the pass can use as a 16-bit value (stored in two's complement); a table of another type, or
// with a value outside that range, counts as missing.
bool ReadTable(const RawFileView &file, uint64_t ifd, uint16_t tag, uint32_t n, int64_t low, int64_t high,
               std::vector<uint16_t> &table)
{
    const auto entry = file.FindTag(ifd, tag);
    std::vector<int64_t> values;
    if (!entry || !file.ReadIntegers(*entry, n, values)) {
        return false;
    }
    table.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        if (values[i] < low || values[i] > high) {
            return false;
        }
        table[i] = static_cast<uint16_t>(values[i] & 0xFFFF);
    }
    return true;
}

// The number of values of a table, when it is there.
std::optional<uint32_t> TableCount(const RawFileView &file, uint64_t ifd, uint16_t tag)
{
    const auto entry = file.FindTag(ifd, tag);
    return entry ? std::optional<uint32_t>(entry->count) : std::nullopt;
}

// BlockGains: bytes (BYTE or UNDEFINED) are used where they lie; a wider integer type is converted,
// each gain 0..255.
bool ReadBlockGains(const RawFileView &file, uint64_t ifd, CorrectionTables &tables)
{
    const auto entry = file.FindTag(ifd, kTagBlockGains);
    if (!entry) {
        return false;
    }
    if (entry->type == TiffType::Byte || entry->type == TiffType::Undefined) {
        const auto gains = file.ValueBytes(*entry, 1);
        if (gains) {
            tables.blockGains = *gains;
        }
        return gains.has_value();
    }
    std::vector<int64_t> values;
    if (entry->count > kMaxConvertedGains || !file.ReadIntegers(*entry, entry->count, values)) {
        return false;
    }
    tables.convertedGains.resize(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] < 0 || values[i] > 255) {
            return false;
        }
        tables.convertedGains[i] = static_cast<uint8_t>(values[i]);
    }
    tables.blockGains = tables.convertedGains;
    return true;
}

// The three tables, each read by its field type and only as far as the mosaic uses it: the curve's
// first 1025 entries (a larger sample fails the conversion anyway), one offset per column and per row.
bool LoadCorrectionTables(const RawFileView &file, uint32_t ifd0Offset, const CameraGeometry &camera,
                          CorrectionTables &tables)
{
    const auto rawIfd = FindRawSubIfd(file, ifd0Offset);
    if (!rawIfd ||
        !ReadTable(file, *rawIfd, kTagGrayResponseCurve, kMaxRawSample + 1, 0, UINT16_MAX, tables.curve)) {
        return false;
    }
    const auto privateTag = file.FindTag(ifd0Offset, kTagPrivateIfd);
    const auto privateIfd = privateTag ? file.FirstValue(*privateTag) : std::nullopt;
    if (!privateIfd || TableCount(file, *privateIfd, kTagColumnOffsets) != camera.width ||
        TableCount(file, *privateIfd, kTagRowOffsets) != camera.height) {
        return false;
    }
    // Offsets take part in 16-bit arithmetic that wraps: a SHORT 0xFFFF and an SSHORT -1 are both -1.
    if (!ReadTable(file, *privateIfd, kTagColumnOffsets, camera.width, INT16_MIN, UINT16_MAX,
                   tables.columnOffsets) ||
        !ReadTable(file, *privateIfd, kTagRowOffsets, camera.height, INT16_MIN, UINT16_MAX,
                   tables.rowOffsets)) {
        return false;
    }
    return ReadBlockGains(file, *privateIfd, tables);
}

// Reads the whole lossless frame and corrects it band by band, into area: the whole mosaic, or room for
// one band that every band reuses. Each corrected band goes to bands, when given. The frame must supply
// exactly the model's mosaic.
bool DecodeLosslessStrip(JpgHandle reader, std::span<uint16_t> area, const CameraGeometry &camera,
                         MosaicCorrector &corrector, MosaicBands *bands, RawGeometry &geometry)
{
    uint32_t process = 0;
    if (jpgReadGetProcess(reader, &process) != JPG_OK || process != JPG_PROCESS_LOSSLESS ||
        jpgReadGetNumberOfChannels(reader, &geometry.nf) != JPG_OK ||
        jpgReadGetBitsPerSample(reader, &geometry.p) != JPG_OK ||
        jpgReadGetImageSize(reader, &geometry.x, &geometry.y) != JPG_OK) {
        return false;
    }
    // One-byte samples (P of 8 or less) would not be a mosaic of 16-bit values.
    const size_t mosaicSize = size_t{camera.width} * camera.height;
    const bool wholeMosaic = area.size() == mosaicSize;
    if (geometry.p <= 8 || geometry.p > 16 || geometry.nf <= 0 || geometry.x <= 0 ||
        int64_t{geometry.nf} * geometry.x != camera.width || geometry.y != int64_t{camera.height} ||
        (!wholeMosaic && area.size() != size_t{kRowsPerBand} * camera.width)) {
        return false;
    }
    if (bands != nullptr && !bands->Begin(geometry)) {
        return false;
    }
    JpgRect rect{};
    rect.width = geometry.x;
    rect.channels = geometry.nf;
    rect.bitsPerSample = geometry.p;
    rect.bitsPerPixel = geometry.nf * 16;
    rect.bytesPerLine = (rect.bitsPerPixel * geometry.x + 7) / 8;
    for (uint32_t row = 0; row < camera.height; row += kRowsPerBand) {
        const uint32_t rows = std::min(kRowsPerBand, camera.height - row);
        uint16_t *band = wholeMosaic ? area.data() + size_t{row} * camera.width : area.data();
        rect.height = static_cast<int32_t>(rows);
        rect.data = reinterpret_cast<uint8_t *>(band);
        rect.dataSize = static_cast<int32_t>(size_t{rows} * camera.width * sizeof(uint16_t));
        if (jpgReadSpatialToRect(reader, &rect, static_cast<int32_t>(rows)) != JPG_OK) {
            return false;
        }
        corrector.CorrectRows(band, row, rows);
        if (bands != nullptr) {
            bands->Take(band, row, rows);
        }
    }
    return true;
}

// The decoding both entry points share: area is the whole mosaic or one band's room.
bool Decode(const RawFileView &file, std::span<const uint8_t> rawStream, std::span<uint16_t> area,
            uint32_t ifd0Offset, const CameraGeometry &camera, MosaicBands *bands, RawGeometry &geometry)
{
    CorrectionTables tables;
    if (!LoadCorrectionTables(file, ifd0Offset, camera, tables) || rawStream.empty() ||
        rawStream.size() > INT32_MAX) {
        return false;
    }
    MosaicCorrector corrector;
    if (!corrector.Prepare(camera.width, camera.height, tables)) {
        return false;
    }
    JpgHandle reader = nullptr;
    if (jpgReadPrologFromMemory(rawStream.data(), static_cast<int32_t>(rawStream.size()), 0, &reader) !=
        JPG_OK) {
        return false;
    }
    const bool decoded = DecodeLosslessStrip(reader, area, camera, corrector, bands, geometry);
    if (jpgReadEpilog(reader) != JPG_OK || !decoded) {
        return false;
    }
    return corrector.SamplesInRange();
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
    if (mosaic.size() != size_t{camera.width} * camera.height) {
        return false;
    }
    return Decode(file, rawStream, mosaic, ifd0Offset, camera, nullptr, geometry);
}

bool DecodeRawDataInBands(const RawFileView &file, std::span<const uint8_t> rawStream, uint32_t ifd0Offset,
                          const CameraGeometry &camera, MosaicBands &bands, RawGeometry &geometry)
{
    std::vector<uint16_t> band(size_t{kRowsPerBand} * camera.width);
    return Decode(file, rawStream, band, ifd0Offset, camera, &bands, geometry);
}
