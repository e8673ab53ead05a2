// The four images of a QRF file: 0 preview JPEG, 1 letterboxed thumbnail JPEG, 2 binned 16-bit RGB,
// 3 corrected mosaic as lossless JPEG. Each owns its finished bytes.
#ifndef KLV_PIPELINE_OUTPUTIMAGE_H
#define KLV_PIPELINE_OUTPUTIMAGE_H

#include "pipeline/JpegWrappers.h"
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

// The one pass over the raw strip that images 2 and 3 are made from: decoded, corrected, binned and
// compressed again a band of rows at a time, so that no whole mosaic is held and each band is read while
// it is still in cache. The pass runs when either image is built first; each image then takes its own
// result, so failures are found and reported in the images' order as before.
class SensorPass {
public:
    SensorPass() = default;
    ~SensorPass();
    SensorPass(const SensorPass &) = delete;
    SensorPass &operator=(const SensorPass &) = delete;

    // Runs the pass over source's raw strip unless it has run already; false when the strip cannot be
    // decoded and corrected (both images fail then).
    bool Run(const ImageSource &source);
    // Image 2's samples (host order), handed over once in a block of the library's kept heap (KeptAlloc,
    // released with KeptRelease); data is null when binning failed.
    struct RgbSamples {
        uint16_t *data = nullptr;
        size_t count = 0;
    };
    RgbSamples TakeRgb();
    // Image 3's stream, handed over once; data is null when the encoding failed.
    JpegBitstream TakeRawStream();
    // Forgets the pass and releases what it holds, for the next input.
    void Release();

private:
    bool ran_ = false;
    bool decoded_ = false;
    bool binned_ = false;
    // A kept block rather than a vector: a fresh one would have the kernel fault in and clear its pages
    // on every conversion.
    uint16_t *rgb_ = nullptr;
    size_t rgbCount_ = 0;
    JpegBitstream raw_;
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
        return stream_ ? std::span<const uint8_t>(stream_.get(), streamSize_)
                       : std::span<const uint8_t>(bytes_);
    }

protected:
    // Drops whatever bytes the image holds.
    void Clear();
    // Takes a block of the library's kept heap as the image's bytes where they were written (a codec
    // writer's stream, or the binned RGB samples): they would otherwise be copied once more only to be
    // copied into the QRF file.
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
    explicit RgbImage(SensorPass &pass) : pass_(pass) {}
    bool Build(const ImageSource &source) override;

private:
    SensorPass &pass_;
};

class RawImage final : public OutputImage {
public:
    explicit RawImage(SensorPass &pass) : pass_(pass) {}
    bool Build(const ImageSource &source) override;

private:
    SensorPass &pass_;
};

#endif
