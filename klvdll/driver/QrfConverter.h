// QrfConverter: one conversion from an input raw file to a QRF file. It owns the reader, the writer
// and the image set, runs the steps in their fixed order and turns every failure into a result code.
#ifndef KLV_DRIVER_QRFCONVERTER_H
#define KLV_DRIVER_QRFCONVERTER_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class ImageSet;
class MemoryStream;
class TiffReader;
class TiffWriter;

class QrfConverter {
public:
    QrfConverter();
    QrfConverter(const QrfConverter &) = delete;
    QrfConverter &operator=(const QrfConverter &) = delete;
    virtual ~QrfConverter();

    // The whole conversion: 0, 2, 3 or 39 (see KLVDLL.h). *output is null after any failure.
    int32_t Run(const uint8_t *input, uint32_t inputSize, uint8_t **output, uint32_t *outputSize);

    TiffReader *GetReader() const { return reader_.get(); }
    TiffWriter *GetWriter() const { return writer_.get(); }
    // The input stream: a read-only view of the caller's bytes; valid while the reader lives.
    MemoryStream *GetInputStream() const { return inputStream_; }

    // Copies the input's metadata into the entries FillDefaultTags created (the metadata unit
    // provides the body).
    void TransferMetadata();
    // The value of a key in the camera-settings text of the private IFD, or nothing (the metadata unit
    // provides the body).
    std::optional<std::string> FindSetting(const char *key) const;

private:
    int32_t CreateComponents(MemoryStream *stream);
    int32_t BuildImages(MemoryStream *stream);
    int32_t Assemble(uint8_t **output, uint32_t *outputSize);

    std::unique_ptr<TiffReader> reader_;
    std::unique_ptr<TiffWriter> writer_;
    MemoryStream *inputStream_ = nullptr;
    std::unique_ptr<ImageSet> imageSet_;
};

#endif
