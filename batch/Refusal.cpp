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

// What IFD0 shows: its Model text, and whether IFD0 (its entry table, the Model value) lies whole inside
// the file. A file cut short (a copy broken off part-way) loses what lies at its end, and IFD0 is often
// written last.
struct Ifd0View {
    bool intact = false;
    std::string model;
};

Ifd0View ReadIfd0(const TiffBytes& tiff, std::span<const uint8_t> file)
{
    Ifd0View view;
    const auto ifd0 = tiff.Get(4, 4);
    const auto count = ifd0 ? tiff.Get(*ifd0, 2) : std::nullopt;
    if (!count)
        return view;
    // The whole entry table and the next-IFD offset after it.
    if (!tiff.Get(uint64_t{*ifd0} + 2 + 12 * uint64_t{*count}, 4))
        return view;
    for (uint32_t i = 0; i < *count; ++i) {
        const uint64_t entry = uint64_t{*ifd0} + 2 + 12 * uint64_t{i};
        const uint32_t tag = *tiff.Get(entry, 2);
        const uint32_t type = *tiff.Get(entry + 2, 2);
        const uint32_t n = *tiff.Get(entry + 4, 4);
        if (tag != kTagModel || type != kTypeAscii)
            continue;
        const uint64_t at = n <= 4 ? entry + 8 : *tiff.Get(entry + 8, 4);
        if (at > file.size() || file.size() - at < n)
            return view;
        view.model = Printable(file.subspan(static_cast<size_t>(at), n));
        break;
    }
    view.intact = true;
    return view;
}

} // namespace

std::string TiffModelText(std::span<const uint8_t> file)
{
    const auto tiff = OpenTiff(file);
    return tiff ? ReadIfd0(*tiff, file).model : std::string();
}

RefusalKind ClassifyRefusal(std::span<const uint8_t> file)
{
    const auto tiff = OpenTiff(file);
    if (!tiff)
        return RefusalKind::NotTiff;
    const Ifd0View ifd0 = ReadIfd0(*tiff, file);
    // A TIFF header whose IFD0 is not all there is a damaged file, most likely one cut short; which camera
    // wrote it cannot be told.
    if (!ifd0.intact)
        return RefusalKind::Damaged;
    for (const char* supported : kSupportedModels)
        if (ifd0.model == supported)
            return RefusalKind::Damaged;
    return ifd0.model.empty() ? RefusalKind::NoModel : RefusalKind::OtherCamera;
}

std::string DescribeRefusal(std::span<const uint8_t> file)
{
    const std::string model = TiffModelText(file);
    switch (ClassifyRefusal(file)) {
    case RefusalKind::NotTiff:
        return "not a TIFF file, so not a camera raw file (only .tif files of the ZYL T7100C and ZYL T7700C "
               "can be converted)";
    case RefusalKind::Damaged:
        if (model.empty())
            return "a TIFF file that is damaged or cut short (its first directory runs past the end of the "
                   "file); copy it again from the camera or the card";
        return "a " + model +
               " file that could not be converted: damaged or cut short; copy it again from "
               "the camera or the card";
    case RefusalKind::NoModel:
        return "a TIFF file without a camera model, not a raw file of the ZYL T7100C or ZYL T7700C";
    case RefusalKind::OtherCamera:
        break;
    }
    return "a file of another camera (\"" + model + "\"); only the ZYL T7100C and ZYL T7700C are supported";
}

} // namespace batch
