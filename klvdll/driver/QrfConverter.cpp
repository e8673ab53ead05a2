// QrfConverter: the order of a conversion's steps and the result code of each failure.
#include "driver/QrfConverter.h"

#include "KLVDLL.h"
#include "driver/QrfAssembly.h"
#include "memory/KeptBlocks.h"
#include "pipeline/ImageSet.h"
#include "tiff/MemoryStream.h"
#include "tiff/TiffReader.h"
#include "tiff/TiffWriter.h"

#include <array>
#include <cstdlib>
#include <new>
#include <span>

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
    // The input is read where the caller holds it, for the whole call: a copy would double the memory
    // of a conversion and tell nothing new. Input bytes that are not there at all are still what
    // result 39 reports.
    if (input == nullptr && inputSize != 0)
        return KLV_READ_INCOMPLETE;
    MemoryStreamRef stream(new (std::nothrow) MemoryStream(input, inputSize));
    if (!stream)
        return KLV_NO_MEMORY;
    stream->Open();
    if (int32_t result = CreateComponents(stream.get()))
        return result;
    if (int32_t result = BuildImages(stream.get()))
        return result;
    if (Assemble(output, outputSize) != 0) {
        KeptRelease(*output);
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
    // An image that was built can always be delivered (it is a block of bytes the image set holds), so
    // nothing is copied out here: the assembly reads each image once, into the output file.
    for (int i = 0; i < 4; ++i) {
        try {
            if (!imageSet_->BuildImage(i))
                return KLV_NOT_CONVERTED;
        } catch (...) {
            return KLV_NOT_CONVERTED;
        }
    }
    return KLV_OK;
}

int32_t QrfConverter::Assemble(uint8_t **output, uint32_t *outputSize)
{
    try {
        writer_->FillDefaultTags();
        TransferMetadata();
        // The images go straight from the image set into the output file, in file order 1, 0, 2, 3.
        std::array<std::span<const uint8_t>, ImageSet::kImageCount> images;
        for (int i : {1, 0, 2, 3})
            images[i] = imageSet_->GetImageBytes(i);
        return WriteQrfFile(*writer_, images, output, outputSize);
    } catch (...) {
        return KLV_NO_MEMORY;
    }
}
