// Output images 2 and 3, both made from the corrected sensor mosaic in one pass over the raw strip: the
// binned RGB image and the mosaic compressed again as lossless JPEG with the frame of the input's raw
// stream.
#include "memory/KeptBlocks.h"
#include "pipeline/Binning.h"
#include "pipeline/JpegWrappers.h"
#include "pipeline/MosaicTap.h"
#include "pipeline/OutputImage.h"
#include "tiff/ByteOrder.h"

#include <bit>
#include <new>
#include <optional>
#include <utility>

namespace {

// Hands each corrected band to the binning and to the lossless writer.
class BandConsumers final : public MosaicBands {
public:
    BandConsumers(RgbBinner *binner, LosslessJpegWriter &writer, JpegBitstream &notes)
        : binner_(binner), writer_(writer), notes_(notes)
    {
    }
    bool Begin(const RawGeometry &geometry) override
    {
        // The raw image is compressed again with exactly the input's frame; a frame the writer refuses
        // fails the raw image only.
        writerOpen_ = writer_.Open(geometry.x, geometry.y, geometry.p, geometry.nf, notes_);
        rowSamples_ = static_cast<uint32_t>(geometry.x) * static_cast<uint32_t>(geometry.nf);
        return true;
    }
    void Take(const uint16_t *rows, uint32_t firstRow, uint32_t count) override
    {
        if (binner_ != nullptr) {
            binner_->TakeRows(rows, firstRow, count);
        }
        if (writerOpen_) {
            // A row of the mosaic is a line of the frame (nf components of x samples).
            writer_.WriteLines(rows, static_cast<int32_t>(count), notes_);
            if (tap_ != nullptr) {
                tap_->Take(rows, firstRow, count, rowSamples_);
            }
        }
    }
    bool WriterOpen() const { return writerOpen_; }

private:
    RgbBinner *binner_;
    LosslessJpegWriter &writer_;
    JpegBitstream &notes_;
    MosaicTap *tap_ = CurrentMosaicTap();
    uint32_t rowSamples_ = 0;
    bool writerOpen_ = false;
};

} // namespace

SensorPass::~SensorPass()
{
    Release();
}

bool SensorPass::Run(const ImageSource &source)
{
    if (ran_) {
        return decoded_;
    }
    Release();
    ran_ = true;
    const CameraGeometry *camera = FindCameraGeometry(source.model);
    const BinningParameters *parameters = FindBinningParameters(source.model);
    if (camera == nullptr) {
        return false;
    }
    std::optional<RgbBinner> binner;
    if (parameters != nullptr) {
        // Not cleared: the binner writes every sample of the image.
        rgbCount_ = size_t{parameters->outputWidth} * parameters->outputHeight * 3;
        rgb_ = static_cast<uint16_t *>(KeptAlloc(rgbCount_ * sizeof(uint16_t)));
        try {
            if (rgb_ != nullptr)
                binner.emplace(*parameters, std::span<uint16_t>(rgb_, rgbCount_));
        } catch (const std::bad_alloc &) {
            binner.reset(); // the RGB image fails; the raw image does not depend on it
        }
    }
    LosslessJpegWriter writer;
    JpegBitstream stream;
    BandConsumers consumers(binner ? &*binner : nullptr, writer, stream);
    RawGeometry geometry;
    const RawFileView file(source.file, source.bigEndian);
    decoded_ = DecodeRawDataInBands(file, source.strip, source.ifd0Offset, *camera, consumers, geometry);
    if (!decoded_) {
        return false; // the writer, unfinished, releases what it began
    }
    if (binner) {
        binner->Finish();
        binned_ = true;
    }
    if (consumers.WriterOpen() && writer.Finish(stream)) {
        raw_ = stream;
    }
    return true;
}

SensorPass::RgbSamples SensorPass::TakeRgb()
{
    if (!binned_ || rgb_ == nullptr)
        return {};
    const RgbSamples samples{rgb_, rgbCount_};
    rgb_ = nullptr;
    rgbCount_ = 0;
    return samples;
}

JpegBitstream SensorPass::TakeRawStream()
{
    return std::exchange(raw_, JpegBitstream{});
}

void SensorPass::Release()
{
    ran_ = false;
    decoded_ = false;
    binned_ = false;
    KeptRelease(rgb_);
    rgb_ = nullptr;
    rgbCount_ = 0;
    if (raw_.data != nullptr) {
        FreeJpegBitstream(raw_.data);
    }
    raw_ = JpegBitstream{};
}

bool RgbImage::Build(const ImageSource &source)
{
    Clear();
    if (!pass_.Run(source)) {
        return false;
    }
    const SensorPass::RgbSamples rgb = pass_.TakeRgb();
    if (rgb.data == nullptr) {
        return false;
    }
    // The block becomes the image's bytes as it is, without a copy. The QRF file is little-endian whatever
    // the host: on a big-endian host each sample's bytes are turned in place first.
    auto *bytes = reinterpret_cast<uint8_t *>(rgb.data);
    if constexpr (std::endian::native != std::endian::little) {
        for (size_t i = 0; i < rgb.count; ++i) {
            StoreU16(bytes + 2 * i, rgb.data[i], true);
        }
    }
    AdoptStream(bytes, static_cast<uint32_t>(rgb.count * sizeof(uint16_t)));
    return true;
}

bool RawImage::Build(const ImageSource &source)
{
    Clear();
    if (!pass_.Run(source)) {
        return false;
    }
    const JpegBitstream stream = pass_.TakeRawStream();
    if (stream.data == nullptr) {
        return false;
    }
    AdoptStream(stream.data, stream.size);
    return true;
}
