// Placeholder until the image pipeline lands: no input is accepted, so no conversion can succeed.
#include "pipeline/ImageSet.h"

ImageSet::ImageSet() = default;
ImageSet::~ImageSet() = default;

bool ImageSet::ParseInput(MemoryStream*)
{
    return false;
}

bool ImageSet::BuildImage(int)
{
    return false;
}

uint32_t ImageSet::GetImageSize(int) const
{
    return 0;
}

uint32_t ImageSet::CopyImage(int, uint8_t*, uint32_t) const
{
    return 0;
}
