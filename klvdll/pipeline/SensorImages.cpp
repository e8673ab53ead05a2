// Output images 2 and 3, both made from the corrected sensor mosaic: the binned RGB image and the mosaic
// compressed again as lossless JPEG with the frame of the input's raw stream.
#include "pipeline/Binning.h"
#include "pipeline/JpegWrappers.h"
#include "pipeline/OutputImage.h"
#include "tiff/ByteOrder.h"

std::span<const uint16_t> CorrectedMosaic::Obtain(const ImageSource &source, RawGeometry &geometry)
{
    if (samples_ == nullptr) {
        const CameraGeometry *camera = FindCameraGeometry(source.model);
        if (camera == nullptr) {
            return {};
        }
        const size_t size = size_t{camera->width} * camera->height;
        samples_ = std::make_unique_for_overwrite<uint16_t[]>(size);
        const RawFileView file(source.file, source.bigEndian);
        if (!DecodeRawData(file, source.strip, {samples_.get(), size}, source.ifd0Offset, *camera,
                           geometry_)) {
            Release();
            return {};
        }
        size_ = size;
    }
    geometry = geometry_;
    return {samples_.get(), size_};
}

void CorrectedMosaic::Release()
{
    samples_.reset();
    size_ = 0;
}

bool RgbImage::Build(const ImageSource &source)
{
    Clear();
    const BinningParameters *parameters = FindBinningParameters(source.model);
    RawGeometry geometry;
    const std::span<const uint16_t> mosaic =
        parameters ? mosaic_.Obtain(source, geometry) : std::span<const uint16_t>();
    if (mosaic.empty()) {
        return false;
    }
    std::vector<uint16_t> rgb(size_t{parameters->outputWidth} * parameters->outputHeight * 3);
    if (!BinMosaicToRgb(mosaic, rgb, *parameters)) {
        return false;
    }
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
    RawGeometry geometry;
    const std::span<const uint16_t> mosaic = mosaic_.Obtain(source, geometry);
    if (mosaic.empty()) {
        return false;
    }
    JpegBitstream stream;
    const bool encoded =
        EncodeLosslessJpeg(mosaic.data(), geometry.x, geometry.y, geometry.p, geometry.nf, stream);
    // The raw image is the mosaic's last user.
    mosaic_.Release();
    if (!encoded) {
        return false;
    }
    if (stream.data == nullptr) {
        return KeepBitstream(stream, bytes_);
    }
    AdoptStream(stream.data, stream.size);
    return true;
}
