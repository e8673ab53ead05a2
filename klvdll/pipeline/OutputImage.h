// The four images of a QRF file: 0 preview JPEG, 1 letterboxed thumbnail JPEG, 2 binned 16-bit RGB,
// 3 corrected mosaic as lossless JPEG. Each owns its finished bytes.
#ifndef KLV_PIPELINE_OUTPUTIMAGE_H
#define KLV_PIPELINE_OUTPUTIMAGE_H

#include "pipeline/RawDecoder.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// What a build reads: the whole input, the strip its image is made from, and the input's header facts.
struct ImageSource {
    std::span<const uint8_t> file;
    std::span<const uint8_t> strip;
    bool bigEndian = false;
    uint32_t ifd0Offset = 0;
    int model = kUnknownCameraModel;
};

// The corrected mosaic, decoded once for both images made from it. The RGB and the raw image would
// otherwise decode the same strip with the same tables twice and get the same samples.
class CorrectedMosaic {
public:
    // The corrected mosaic of source's raw strip, decoding it on first use; empty when it cannot be had.
    std::span<const uint16_t> Obtain(const ImageSource &source, RawGeometry &geometry);
    void Release();

private:
    // Left uninitialised until the decoder writes every sample: clearing 12 MB first would only cost time.
    std::unique_ptr<uint16_t[]> samples_;
    size_t size_ = 0;
    RawGeometry geometry_;
};

class OutputImage {
public:
    virtual ~OutputImage() = default;
    // Makes the image's bytes; false when it cannot be built (the image then holds no bytes).
    virtual bool Build(const ImageSource &source) = 0;
    uint32_t GetSize() const { return static_cast<uint32_t>(Bytes().size()); }
    // Copies min(length, GetSize ()) bytes and returns that count.
    uint32_t CopyTo(uint8_t *destination, uint32_t length) const;
    std::span<const uint8_t> Bytes() const
    {
        return stream_ ? std::span<const uint8_t>(stream_.get(), streamSize_) : std::span<const uint8_t>(bytes_);
    }

protected:
    // Drops whatever bytes the image holds.
    void Clear();
    // Takes a codec writer's stream as the image's bytes where the codec wrote it: the raw image's
    // megabytes would otherwise be copied once more only to be copied into the QRF file.
    void AdoptStream(uint8_t *data, uint32_t size);

    std::vector<uint8_t> bytes_;

private:
    struct StreamRelease {
        void operator()(uint8_t *data) const;
    };
    std::unique_ptr<uint8_t, StreamRelease> stream_;
    uint32_t streamSize_ = 0;
};

class PreviewImage final : public OutputImage {
public:
    bool Build(const ImageSource &source) override;
};

class ThumbnailImage final : public OutputImage {
public:
    bool Build(const ImageSource &source) override;
};

class RgbImage final : public OutputImage {
public:
    explicit RgbImage(CorrectedMosaic &mosaic) : mosaic_(mosaic) {}
    bool Build(const ImageSource &source) override;

private:
    CorrectedMosaic &mosaic_;
};

class RawImage final : public OutputImage {
public:
    explicit RawImage(CorrectedMosaic &mosaic) : mosaic_(mosaic) {}
    bool Build(const ImageSource &source) override;

private:
    CorrectedMosaic &mosaic_;
};

#endif
