// Output images 0 and 1: the input's small RGB picture as a baseline JPEG at its own size, and enlarged
// onto the letterboxed thumbnail canvas.
#include "pipeline/JpegWrappers.h"
#include "pipeline/OutputImage.h"
#include "pipeline/Resample.h"

#include <algorithm>
#include <cstring>

namespace {

// Encodes 8-bit RGB pixels and keeps the stream as the image's bytes.
bool EncodePicture(const uint8_t *pixels, uint32_t width, uint32_t height, std::vector<uint8_t> &bytes)
{
    JpegBitstream stream;
    if (!EncodeBaselineJpeg(pixels, static_cast<int32_t>(width), static_cast<int32_t>(height), 8, 3,
                            stream)) {
        return false;
    }
    return KeepBitstream(stream, bytes);
}

} // namespace

uint32_t OutputImage::CopyTo(uint8_t *destination, uint32_t length) const
{
    const uint32_t count = std::min(length, GetSize());
    if (destination == nullptr || count == 0) {
        return 0;
    }
    std::memcpy(destination, Bytes().data(), count);
    return count;
}

void OutputImage::Clear()
{
    bytes_.clear();
    stream_.reset();
    streamSize_ = 0;
}

void OutputImage::AdoptStream(uint8_t *data, uint32_t size)
{
    Clear();
    stream_.reset(data);
    streamSize_ = size;
}

void OutputImage::StreamRelease::operator()(uint8_t *data) const
{
    FreeJpegBitstream(data); // a block of the kept heap; the codec's release takes it back
}

bool PreviewImage::Build(const ImageSource &source)
{
    Clear();
    // The strip's size is the camera's word only: a short one must not be read past its end.
    if (source.strip.size() < kPictureBytes) {
        return false;
    }
    return EncodePicture(source.strip.data(), kPictureWidth, kPictureHeight, bytes_);
}

bool ThumbnailImage::Build(const ImageSource &source)
{
    Clear();
    std::vector<uint8_t> canvas(kThumbnailBytes);
    if (!BuildThumbnailCanvas(source.strip, canvas)) {
        return false;
    }
    return EncodePicture(canvas.data(), kThumbnailWidth, kThumbnailHeight, bytes_);
}
