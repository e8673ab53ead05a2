// QrfConverter: the order of a conversion's steps and the result code of each failure.
#include "driver/QrfConverter.h"

#include "KLVDLL.h"
#include "driver/QrfAssembly.h"
#include "pipeline/ImageSet.h"
#include "tiff/MemoryStream.h"
#include "tiff/TiffReader.h"
#include "tiff/TiffWriter.h"

#include <cstdlib>
#include <new>
#include <vector>

QrfConverter::QrfConverter() = default;

QrfConverter::~QrfConverter()
{
    // The reader goes first: it holds the last reference to the input stream.
    reader_.reset();
    writer_.reset();
    imageSet_.reset();
}

int32_t QrfConverter::Run(const uint8_t *input, uint32_t inputSize, uint8_t **output, uint32_t *outputSize)
{
    *output = nullptr;
    MemoryStreamRef stream(new (std::nothrow) MemoryStream(inputSize));
    if (!stream)
        return KLV_NO_MEMORY;
    stream->Open();
    uint32_t copied = 0;
    stream->Write(inputSize, input, &copied);
    if (copied != inputSize)
        return KLV_READ_INCOMPLETE;
    if (int32_t result = CreateComponents(stream.get()))
        return result;
    if (int32_t result = BuildImages(stream.get()))
        return result;
    if (Assemble(output, outputSize) != 0) {
        std::free(*output);
        *output = nullptr;
        return KLV_NOT_CONVERTED;
    }
    return KLV_OK;
}

int32_t QrfConverter::CreateComponents(MemoryStream *stream)
{
    try {
        reader_ = std::make_unique<TiffReader>(stream);
        writer_ = std::make_unique<TiffWriter>();
        imageSet_ = std::make_unique<ImageSet>();
    } catch (...) {
        return KLV_NO_MEMORY;
    }
    inputStream_ = stream;
    return KLV_OK;
}

int32_t QrfConverter::BuildImages(MemoryStream *stream)
{
    try {
        if (!imageSet_->ParseInput(stream))
            return KLV_NOT_CONVERTED;
    } catch (...) {
        return KLV_NOT_CONVERTED;
    }
    for (int i = 0; i < 4; ++i) {
        try {
            if (!imageSet_->BuildImage(i))
                return KLV_NOT_CONVERTED;
        } catch (...) {
            return KLV_NOT_CONVERTED;
        }
        // Each image is copied out once here, as the assembly will do again, so that an image that
        // cannot be delivered fails the build rather than the file.
        try {
            const uint32_t size = imageSet_->GetImageSize(i);
            std::vector<uint8_t> scratch(size);
            if (imageSet_->CopyImage(i, scratch.data(), size) != size)
                return KLV_NOT_CONVERTED;
        } catch (...) {
            return KLV_NO_MEMORY;
        }
    }
    return KLV_OK;
}

int32_t QrfConverter::Assemble(uint8_t **output, uint32_t *outputSize)
{
    try {
        writer_->FillDefaultTags();
        TransferMetadata();
        uint32_t sizes[4];
        for (int i : {1, 0, 2, 3})
            sizes[i] = imageSet_->GetImageSize(i);
        const uint64_t total = uint64_t{sizes[0]} + sizes[1] + sizes[2] + sizes[3];
        if (total > UINT32_MAX)
            return KLV_NO_MEMORY;
        // One buffer with the images in file order 1, 0, 2, 3; it lives until the file is written.
        std::vector<uint8_t> data(static_cast<size_t>(total));
        size_t at = 0;
        for (int i : {1, 0, 2, 3}) {
            if (imageSet_->CopyImage(i, data.data() + at, sizes[i]) != sizes[i])
                return KLV_NO_MEMORY; // bytes never copied must not reach the file
            at += sizes[i];
        }
        return WriteQrfFile(*writer_, data.data(), sizes, output, outputSize);
    } catch (...) {
        return KLV_NO_MEMORY;
    }
}
