// Output images 2 and 3, both made from the corrected sensor mosaic in one pass over the raw strip: the
// binned RGB image and the mosaic compressed again as lossless JPEG with the frame of the input's raw
// stream.
#include "pipeline/Binning.h"
#include "pipeline/JpegWrappers.h"
#include "pipeline/MosaicTap.h"
#include "pipeline/OutputImage.h"
#include "tiff/ByteOrder.h"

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
        rgb_.resize(size_t{parameters->outputWidth} * parameters->outputHeight * 3);
        try {
            binner.emplace(*parameters, rgb_);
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

JpegBitstream SensorPass::TakeRawStream()
{
    return std::exchange(raw_, JpegBitstream{});
}

void SensorPass::Release()
{
    ran_ = false;
    decoded_ = false;
    binned_ = false;
    std::vector<uint16_t>().swap(rgb_);
    if (raw_.data != nullptr) {
        FreeJpegBitstream(raw_.data);
    }
    raw_ = JpegBitstream{};
}

bool RgbImage::Build(const ImageSource &source)
{
    Clear();
    if (!pass_.Run(source) || pass_.Rgb() == nullptr) {
        return false;
    }
    const std::vector<uint16_t> &rgb = *pass_.Rgb();
    // The QRF file is little-endian whatever the host.
    bytes_.resize(rgb.size() * 2);
    for (size_t i = 0; i < rgb.size(); ++i) {
        StoreU16(bytes_.data() + 2 * i, rgb[i], true);
    }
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
