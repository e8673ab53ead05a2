// ImageSet: parses the input raw file and produces the four images of a QRF file
// (0 preview JPEG, 1 thumbnail JPEG, 2 binned RGB, 3 lossless raw).
#ifndef KLV_PIPELINE_IMAGESET_H
#define KLV_PIPELINE_IMAGESET_H

#include <cstdint>

class MemoryStream;

class ImageSet {
public:
    ImageSet();
    ~ImageSet();
    ImageSet(const ImageSet&) = delete;
    ImageSet& operator=(const ImageSet&) = delete;

    // Identifies the camera and copies the strips the images need; false for anything not convertible.
    bool ParseInput(MemoryStream* input);
    // Builds image index (0..3); false when it cannot be built.
    bool BuildImage(int index);
    // Byte length of a built image; 0 for an unknown index.
    uint32_t GetImageSize(int index) const;
    // Copies at most the image's byte count into destination; returns the number of bytes copied.
    uint32_t CopyImage(int index, uint8_t* destination, uint32_t length) const;
};

#endif
