// ImageSet: reads the input raw file on its own terms (header, Model, SubIFDs, the two strips) and builds
// the four output images from it. Strips are views into the caller's input, never read past it.
#include "pipeline/ImageSet.h"

#include "tiff/MemoryStream.h"
#include "tiff/TiffTags.h"
#include "tiff/TiffTypes.h"

#include <cstring>
#include <new>
#include <string_view>

namespace {

// The Model text up to its first zero byte, compared as a complete string: "ZYL T7100C " is not a match.
int IdentifyModel(const RawFileView &file, uint32_t ifd0Offset)
{
    // A missing Model tag, or one whose bytes cannot be read, gives the unknown code, and
    // ParseBytes then refuses the file.
    const auto entry = file.FindTag(ifd0Offset, kTagModel);
    const auto bytes = entry ? file.ValueBytes(*entry, 1) : std::nullopt;
    if (!bytes) {
        return kUnknownCameraModel;
    }
    std::string_view text(reinterpret_cast<const char *>(bytes->data()), bytes->size());
    // With no zero byte, find returns npos and substr keeps the whole text; "ZYL T7100C\0\0"
    // becomes "ZYL T7100C" and matches code 1.
    text = text.substr(0, text.find('\0'));
    for (const CameraGeometry &camera : kCameraModels) {
        if (text == camera.modelText) {
            return camera.code;
        }
    }
    return kUnknownCameraModel;
}

// The single strip of an IFD, when its offset and byte count lie inside the file.
std::optional<std::span<const uint8_t>> FindStrip(const RawFileView &file, uint64_t ifdOffset)
{
    const auto offsets = file.FindTag(ifdOffset, kTagStripOffsets);
    const auto counts = file.FindTag(ifdOffset, kTagStripByteCounts);
    // Only the first offset and first byte count are used, so each IFD yields one strip.
    const auto offset = offsets ? file.FirstValue(*offsets) : std::nullopt;
    const auto count = counts ? file.FirstValue(*counts) : std::nullopt;
    if (!offset || !count) {
        return std::nullopt;
    }
    return file.Range(*offset, *count);
}

} // namespace

ImageSet::ImageSet()
{
    // Keys 0 to 3 are the indexes the build, size, bytes and copy calls look up; any other index
    // finds no entry.
    images_[0] = std::make_unique<PreviewImage>();
    images_[1] = std::make_unique<ThumbnailImage>();
    images_[2] = std::make_unique<RgbImage>(sensorPass_);
    images_[3] = std::make_unique<RawImage>(sensorPass_);
}

ImageSet::~ImageSet() = default;

void ImageSet::Reset()
{
    // Only the parse state is cleared; images_ is untouched, so images already built keep their
    // bytes.
    sensorPass_.Release();
    file_ = {};
    input_.reset();
    ifd0Strip_ = {};
    rawStrip_ = {};
    model_ = kUnknownCameraModel;
    bigEndian_ = false;
    ifd0Offset_ = 0;
}

bool ImageSet::ParseInput(MemoryStream *input)
{
    Reset();
    uint32_t length = 0;
    // A zero-length stream without data passes here and is then refused by ParseBytes, which needs
    // at least 8 bytes.
    if (input == nullptr || input->GetLength(&length) != kStreamOk || (length != 0 && !input->Data())) {
        return false;
    }
    // The reference taken here is the one input_ holds, and Reset drops it.
    input->AddRef();
    input_.reset(input);
    file_ = std::span<const uint8_t>(input->Data(), length);
    // Resetting after a failed parse leaves no half-set fields and no held stream.
    if (!ParseBytes()) {
        Reset();
        return false;
    }
    return true;
}

bool ImageSet::ParseBytes()
{
    // Eight bytes cover the byte-order mark, the magic number and the IFD0 offset, so the read of
    // bytes 4 to 7 below needs no check.
    if (file_.size() < 8 ||
        (std::memcmp(file_.data(), "II", 2) != 0 && std::memcmp(file_.data(), "MM", 2) != 0)) {
        return false;
    }
    const bool bigEndian = file_[0] == 'M';
    const RawFileView file(file_, bigEndian);
    if (file.U16(2) != kTiffMagic) {
        return false;
    }
    const uint32_t ifd0Offset = *file.U32(4);
    const int model = IdentifyModel(file, ifd0Offset);
    if (model == kUnknownCameraModel) {
        return false;
    }
    const auto rawIfd = FindRawSubIfd(file, ifd0Offset);
    if (!rawIfd) {
        return false;
    }
    const auto ifd0Strip = FindStrip(file, ifd0Offset);
    const auto rawStrip = FindStrip(file, *rawIfd);
    if (!ifd0Strip || !rawStrip) {
        return false;
    }
    // Members are set only after every lookup succeeds, so a refused file leaves them as Reset
    // left them.
    bigEndian_ = bigEndian;
    ifd0Offset_ = ifd0Offset;
    model_ = model;
    ifd0Strip_ = *ifd0Strip;
    rawStrip_ = *rawStrip;
    return true;
}

bool ImageSet::BuildImage(int index)
{
    const auto image = images_.find(index);
    if (image == images_.end()) {
        return false;
    }
    ImageSource source;
    source.file = file_;
    // Images 0 and 1 (preview and thumbnail) read the IFD0 picture; images 2 and 3 read the raw
    // strip.
    source.strip = index <= 1 ? ifd0Strip_ : rawStrip_;
    source.bigEndian = bigEndian_;
    source.ifd0Offset = ifd0Offset_;
    source.model = model_;
    // Running out of memory while building becomes a false return; other exceptions propagate.
    try {
        return image->second->Build(source);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

uint32_t ImageSet::GetImageSize(int index) const
{
    const auto image = images_.find(index);
    return image == images_.end() ? 0 : image->second->GetSize();
}

std::span<const uint8_t> ImageSet::GetImageBytes(int index) const
{
    const auto image = images_.find(index);
    return image == images_.end() ? std::span<const uint8_t>() : image->second->Bytes();
}

uint32_t ImageSet::CopyImage(int index, uint8_t *destination, uint32_t length) const
{
    const auto image = images_.find(index);
    // An unknown index copies nothing and returns 0.
    return image == images_.end() ? 0 : image->second->CopyTo(destination, length);
}
