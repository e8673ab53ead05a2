// ImageSet: parses the input raw file and produces the four images of a QRF file
// (0 preview JPEG, 1 thumbnail JPEG, 2 binned RGB, 3 lossless raw).
#ifndef KLV_PIPELINE_IMAGESET_H
#define KLV_PIPELINE_IMAGESET_H

#include "pipeline/OutputImage.h"
#include "tiff/MemoryStream.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

class ImageSet {
public:
    static constexpr int kImageCount = 4;

    ImageSet();
    ~ImageSet();
    ImageSet(const ImageSet &) = delete;
    ImageSet &operator=(const ImageSet &) = delete;

    // Identifies the camera and finds the strips the images need; false for anything not convertible.
    // The input is read in place: the image set keeps a reference to the stream, not a copy of it.
    bool ParseInput(MemoryStream *input);
    // Builds image index (0..3); false when it cannot be built.
    bool BuildImage(int index);
    // Byte length of a built image; 0 for an unknown index.
    uint32_t GetImageSize(int index) const;
    // Copies at most the image's byte count into destination; returns the number of bytes copied.
    uint32_t CopyImage(int index, uint8_t *destination, uint32_t length) const;
    // The bytes of a built image, valid until the image set is destroyed or builds it again; empty for
    // an unknown index.
    std::span<const uint8_t> GetImageBytes(int index) const;

    // What ParseInput found: model code (1, 2, or -1), byte order, IFD0 offset and the two strips.
    int GetCameraModel() const { return model_; }
    bool IsBigEndian() const { return bigEndian_; }
    uint32_t GetIfd0Offset() const { return ifd0Offset_; }
    std::span<const uint8_t> GetIfd0Strip() const { return ifd0Strip_; }
    std::span<const uint8_t> GetRawStrip() const { return rawStrip_; }

private:
    bool ParseBytes();
    void Reset();

    MemoryStreamRef input_;              // a reference of our own to the input stream
    std::span<const uint8_t> file_;      // the whole input, inside input_
    std::span<const uint8_t> ifd0Strip_; // the small RGB picture, inside file_
    std::span<const uint8_t> rawStrip_;  // the lossless raw stream, inside file_
    int model_ = kUnknownCameraModel;
    bool bigEndian_ = false;
    uint32_t ifd0Offset_ = 0;
    SensorPass sensorPass_; // shared by images 2 and 3; declared before them, which refer to it
    std::map<int, std::unique_ptr<OutputImage>> images_;
};

#endif
