// The converter's metadata operations: the transfer of the input's metadata and the settings lookup.
#include "driver/QrfConverter.h"
#include "metadata/MetadataTransfer.h"
#include "tiff/TiffReader.h"
#include "tiff/TiffWriter.h"

void QrfConverter::TransferMetadata()
{
    if (GetReader() != nullptr && GetWriter() != nullptr)
        metadata::TransferMetadata(*GetReader(), *GetWriter());
}

std::optional<std::string> QrfConverter::FindSetting(const char* key) const
{
    if (GetReader() == nullptr)
        return std::nullopt;
    return metadata::FindSetting(*GetReader(), key);
}
