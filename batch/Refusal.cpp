// A small IFD0 walk that finds the Model tag, so that a refused file can be told apart: no TIFF at all,
// another camera, or one of ours that is damaged. The library itself says only "not converted".
#include "Refusal.h"

#include <optional>

namespace batch {
namespace {

constexpr uint16_t kTagModel = 272;
constexpr uint16_t kTypeAscii = 2;
constexpr size_t kLongestModelShown = 64;
constexpr const char* kSupportedModels[] = {"ZYL T7100C", "ZYL T7700C"};

// Reads numbers of the file's byte order; every read is checked and fails as nullopt.
class TiffBytes {
public:
    TiffBytes(std::span<const uint8_t> bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

    std::optional<uint32_t> Get(uint64_t offset, unsigned width) const
    {
        if (offset > bytes_.size() || bytes_.size() - offset < width)
            return std::nullopt;
        uint32_t v = 0;
        for (unsigned i = 0; i < width; ++i) {
            const unsigned shift = bigEndian_ ? 8 * (width - 1 - i) : 8 * i;
            v |= static_cast<uint32_t>(bytes_[offset + i]) << shift;
        }
        return v;
    }
    std::span<const uint8_t> Bytes() const { return bytes_; }

private:
    std::span<const uint8_t> bytes_;
    bool bigEndian_;
};

std::optional<TiffBytes> OpenTiff(std::span<const uint8_t> file)
{
    if (file.size() < 8)
        return std::nullopt;
    if (file[0] == 'I' && file[1] == 'I' && file[2] == 42 && file[3] == 0)
        return TiffBytes(file, false);
    if (file[0] == 'M' && file[1] == 'M' && file[2] == 0 && file[3] == 42)
        return TiffBytes(file, true);
    return std::nullopt;
}

std::string Printable(std::span<const uint8_t> text)
{
    std::string s;
    for (uint8_t c : text) {
        if (c == 0 || s.size() == kLongestModelShown)
            break;
        s += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

} // namespace

std::string TiffModelText(std::span<const uint8_t> file)
{
    const auto tiff = OpenTiff(file);
    if (!tiff)
        return {};
    const auto ifd0 = tiff->Get(4, 4);
    const auto count = ifd0 ? tiff->Get(*ifd0, 2) : std::nullopt;
    if (!count)
        return {};
    for (uint32_t i = 0; i < *count; ++i) {
        const uint64_t entry = uint64_t{*ifd0} + 2 + 12 * uint64_t{i};
        const auto tag = tiff->Get(entry, 2);
        const auto type = tiff->Get(entry + 2, 2);
        const auto n = tiff->Get(entry + 4, 4);
        if (!tag || !type || !n)
            return {};
        if (*tag != kTagModel || *type != kTypeAscii)
            continue;
        const uint64_t at = *n <= 4 ? entry + 8 : tiff->Get(entry + 8, 4).value_or(UINT32_MAX);
        if (at > file.size() || file.size() - at < *n)
            return {};
        return Printable(file.subspan(static_cast<size_t>(at), *n));
    }
    return {};
}

RefusalKind ClassifyRefusal(std::span<const uint8_t> file)
{
    if (!OpenTiff(file))
        return RefusalKind::NotTiff;
    const std::string model = TiffModelText(file);
    for (const char* supported : kSupportedModels)
        if (model == supported)
            return RefusalKind::Damaged;
    return model.empty() ? RefusalKind::NoModel : RefusalKind::OtherCamera;
}

std::string DescribeRefusal(std::span<const uint8_t> file)
{
    const std::string model = TiffModelText(file);
    switch (ClassifyRefusal(file)) {
    case RefusalKind::NotTiff:
        return "not a TIFF file, so not a camera raw file (only .tif files of the ZYL T7100C and ZYL T7700C "
               "can be converted)";
    case RefusalKind::Damaged:
        return "a " + model + " file that could not be converted; it may be damaged or incomplete";
    case RefusalKind::NoModel:
        return "a TIFF file without a camera model, not a raw file of the ZYL T7100C or ZYL T7700C";
    case RefusalKind::OtherCamera:
        break;
    }
    return "a file of another camera (\"" + model + "\"); only the ZYL T7100C and ZYL T7700C are supported";
}

} // namespace batch
