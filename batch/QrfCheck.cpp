// A QRF file checked from its bytes with the library's TIFF classes and lossless reader: nothing is
// trusted that the file says, every offset and count is held against the file's length.
#include "QrfCheck.h"

#include "Hash64.h"
#include "JpegCheck.h"
#include "jpeg/jpg.h"
#include "tiff/MemoryStream.h"
#include "tiff/TiffReader.h"
#include "tiff/TiffTags.h"

#include <algorithm>
#include <new>
#include <vector>

namespace batch {
namespace {

// CheckHeader requires the first IFD to start right after these 16 header bytes, and CheckIfd
// refuses any IFD that starts inside them.
constexpr uint32_t kQrfHeaderSize = 16;
constexpr uint32_t kMainChainIfds = 4;

// Where each image's data is named: IFD, offset tag, length tag.
struct ImageEntries {
    const char* name;
    uint32_t ifd;
    uint16_t offsetTag;
    uint16_t lengthTag;
};
// The order matches the images array that CheckChains fills: 3 is the raw image that must end the
// file, 0 and 1 are decoded as JPEG, and 2 is only held within the file.
constexpr ImageEntries kImages[] = {
    {"the preview", 0, kTagStripOffsets, kTagStripByteCounts},
    {"the thumbnail", 1, kTagJpegInterchangeFormat, kTagJpegInterchangeFormatLength},
    {"the RGB image", 2, kTagStripOffsets, kTagStripByteCounts},
    {"the raw image", 3, kTagStripOffsets, kTagStripByteCounts},
};

// 64-bit, so the sum of two 32-bit offsets and sizes cannot wrap.
struct Range {
    uint64_t offset = 0;
    uint64_t size = 0;
};

// The IFD's entries, next offset and out-of-line values all lie in the file, and every entry loads.
std::string CheckIfd(Ifd* ifd, uint64_t fileSize, const std::string& name)
{
    if (ifd == nullptr)
        return name + " is missing";
    // The entry count, 12 bytes per entry and the next offset: an IFD at 16 with 10 entries ends
    // at 16 + 2 + 120 + 4 = 142, so the file needs at least 142 bytes.
    const uint64_t end = uint64_t{ifd->Offset()} + 2 + 12 * uint64_t{ifd->EntryCount()} + 4;
    if (ifd->Offset() < kQrfHeaderSize || end > fileSize)
        return name + " lies beyond the end of the file";
    for (uint32_t i = 0; i < ifd->EntryCount(); ++i) {
        const IfdEntry* entry = ifd->GetEntry(i);
        if (entry == nullptr)
            return name + "'s entry " + std::to_string(i) + " cannot be read";
        // Values that fit in the entry lie inside it, and the end check above already covers them.
        if (entry->IsOutOfLine() && uint64_t{entry->ValuePosition()} + entry->ValueSize() > fileSize)
            return name + "'s value of tag " + std::to_string(entry->Tag()) +
                   " lies beyond the end of the file";
    }
    return {};
}

// One value of a one-value entry, or nothing.
bool SingleValue(Ifd* ifd, uint16_t tag, uint32_t& value)
{
    IfdEntry* entry = ifd ? ifd->FindEntry(tag) : nullptr;
    // A count other than one, such as several strips, fails here and is reported as the image
    // having no data.
    return entry != nullptr && entry->Count() == 1 && entry->GetValueAt(0, value) == kEntryOk;
}

// A sub-IFD hung from an entry of parent: one IFD, next offset 0, every entry inside the file.
std::string CheckSubIfd(TiffHeader& header, Ifd* parent, uint16_t tag, uint64_t fileSize,
                        const std::string& name, std::unique_ptr<IfdChain>& chain)
{
    IfdEntry* pointer = parent ? parent->FindEntry(tag) : nullptr;
    if (pointer == nullptr)
        return name + " is missing";
    // A maker note is an UNDEFINED value whose offset is the IFD; the others are one LONG.
    uint32_t at = pointer->ValueField();
    if (tag != kTagMakerNote && (pointer->Count() != 1 || pointer->GetValueAt(0, at) != kEntryOk))
        return name + "'s offset cannot be read";
    // The chain goes to the caller, which keeps it alive while it uses the IFD pointers taken from
    // it.
    chain = std::make_unique<IfdChain>(&header, at);
    Ifd* ifd = chain->GetIfd(0);
    if (std::string problem = CheckIfd(ifd, fileSize, name); !problem.empty())
        return problem;
    if (ifd->Next() != 0)
        return name + " is followed by another IFD";
    return {};
}

std::string CheckHeader(std::span<const uint8_t> file, TiffReader& reader)
{
    TiffHeader& header = reader.Header();
    // Bytes 8 to 11 must hold a fixed signature; bytes 12 to 15 are checked later, against IFD3.
    if (file.size() < kQrfHeaderSize || !header.IsLittleEndian() || header.Magic() != 42 ||
        header.FirstIfdOffset() != kQrfHeaderSize || file[8] != 'Z' || file[9] != 'Q' || file[10] != 2 ||
        file[11] != 0)
        return "the QRF header is not there";
    return {};
}

std::string CheckChains(std::span<const uint8_t> file, TiffReader& reader, Range (&images)[4])
{
    const uint64_t size = file.size();
    IfdChain& main = reader.MainChain();
    for (uint32_t i = 0; i < kMainChainIfds; ++i)
        if (std::string problem = CheckIfd(main.GetIfd(i), size, "IFD" + std::to_string(i)); !problem.empty())
            return problem;
    // GetIfd(3) is not null here: CheckIfd above reports a null IFD as missing.
    if (main.GetIfd(kMainChainIfds - 1)->Next() != 0)
        return "the main chain has more than four IFDs";
    // Load32 reads in the header's byte order, which CheckHeader has required to be little-endian.
    if (reader.Header().Load32(file.data() + 12) != main.GetIfd(3)->Offset())
        return "the header does not name IFD3";

    std::unique_ptr<IfdChain> exif, makerNote, interop;
    TiffHeader& header = reader.Header();
    if (std::string p = CheckSubIfd(header, main.GetIfd(0), kTagExifIfd, size, "the EXIF IFD", exif);
        !p.empty())
        return p;
    // Not null: CheckSubIfd succeeded, so it built the chain and found its first IFD.
    Ifd* exifIfd = exif->GetIfd(0);
    if (std::string p = CheckSubIfd(header, exifIfd, kTagMakerNote, size, "the maker-note IFD", makerNote);
        !p.empty())
        return p;
    const IfdEntry* note = exifIfd->FindEntry(kTagMakerNote);
    // The maker note's whole value, Count bytes from its offset, must lie in the file, not only
    // the IFD at its start.
    if (uint64_t{note->ValueField()} + note->Count() > size)
        return "the maker note lies beyond the end of the file";
    if (std::string p =
            CheckSubIfd(header, exifIfd, kTagInteropIfd, size, "the interoperability IFD", interop);
        !p.empty())
        return p;

    for (int i = 0; i < 4; ++i) {
        const ImageEntries& e = kImages[i];
        uint32_t offset = 0, length = 0;
        if (!SingleValue(main.GetIfd(e.ifd), e.offsetTag, offset) ||
            !SingleValue(main.GetIfd(e.ifd), e.lengthTag, length))
            return std::string(e.name) + " has no data";
        if (uint64_t{offset} + length > size)
            return std::string(e.name) + "'s data lies beyond the end of the file";
        images[i] = {offset, length};
    }
    // Nothing may follow the raw image: with its data at 5000 and 3000 bytes long, only an
    // 8000-byte file passes.
    if (images[3].offset + images[3].size != size)
        return "the raw image does not end the file";
    return {};
}

// The raw image's lossless stream decoded a band of lines at a time, its samples digested as they come.
std::string CheckRawImage(std::span<const uint8_t> stream, uint64_t mosaicDigest)
{
    if (stream.empty() || stream.size() > INT32_MAX)
        return "the raw image is empty or too large";
    JpgHandle reader = nullptr;
    if (jpgReadPrologFromMemory(stream.data(), static_cast<int32_t>(stream.size()), 0, &reader) != JPG_OK)
        return "the raw image's stream does not open";
    uint32_t process = 0;
    int32_t nf = 0, p = 0, x = 0, y = 0;
    std::string problem;
    // Accepts 9 to 16 bits per sample, each held in a 16-bit value; a failure here still reaches
    // the epilog below.
    if (jpgReadGetProcess(reader, &process) != JPG_OK || process != JPG_PROCESS_LOSSLESS ||
        jpgReadGetNumberOfChannels(reader, &nf) != JPG_OK || jpgReadGetBitsPerSample(reader, &p) != JPG_OK ||
        jpgReadGetImageSize(reader, &x, &y) != JPG_OK || p <= 8 || p > 16 || nf <= 0 || x <= 0 || y <= 0)
        problem = "the raw image is not a lossless frame of 16-bit samples";
    // Decoding 16 lines at a time keeps memory to one band rather than the whole mosaic.
    constexpr int32_t kBand = 16;
    std::vector<uint16_t> band;
    Hash64 digest;
    if (problem.empty()) {
        // With 2 channels and 4000 columns, a line has 8000 samples and a band holds 128000
        // samples, or 256000 bytes.
        const size_t lineSamples = size_t(nf) * size_t(x);
        band.resize(lineSamples * kBand);
        JpgRect rect{};
        rect.width = x;
        rect.channels = nf;
        rect.bitsPerSample = p;
        rect.bitsPerPixel = nf * 16;
        // Each sample takes 16 bits whatever p is, so a line is 2 * nf * x bytes.
        rect.bytesPerLine = (rect.bitsPerPixel * x + 7) / 8;
        for (int32_t line = 0; line < y && problem.empty(); line += kBand) {
            const int32_t lines = std::min(kBand, y - line);
            rect.height = lines;
            rect.data = reinterpret_cast<uint8_t*>(band.data());
            rect.dataSize = static_cast<int32_t>(size_t(lines) * lineSamples * sizeof(uint16_t));
            // Only decoded lines are hashed, in line order, and the loop stops at the first band
            // that fails.
            if (jpgReadSpatialToRect(reader, &rect, lines) != JPG_OK)
                problem = "the raw image's stream does not decode";
            else
                digest.Update(std::span<const uint16_t>(band.data(), size_t(lines) * lineSamples));
        }
    }
    // Closed on every path once the prolog has opened it.
    jpgReadEpilog(reader);
    if (problem.empty() && digest.Value() != mosaicDigest)
        problem = "the raw image decodes to other samples than the conversion coded";
    return problem;
}

// The header and every IFD, with where the four images lie.
std::string CheckLayout(std::span<const uint8_t> file, Range (&images)[4])
{
    if (file.size() > UINT32_MAX)
        return "the file is larger than a TIFF file can be";
    // The stream and reader live only for this call; only the four ranges copied into images leave
    // it.
    MemoryStreamRef stream(new MemoryStream(file.data(), static_cast<uint32_t>(file.size())));
    stream->Open();
    TiffReader reader(stream.get());
    if (std::string problem = CheckHeader(file, reader); !problem.empty())
        return problem;
    return CheckChains(file, reader, images);
}

} // namespace

std::string CheckQrfStructure(std::span<const uint8_t> file)
{
    Range images[4];
    // The ranges are filled and then dropped; only the message is returned.
    return CheckLayout(file, images);
}

std::string CheckQrfFile(std::span<const uint8_t> file, uint64_t mosaicDigest)
{
    Range images[4];
    if (std::string problem = CheckLayout(file, images); !problem.empty())
        return problem;
    // CheckChains held each range within the file, so subspan stays inside it.
    const auto bytesOf = [&](int i) { return file.subspan(images[i].offset, images[i].size); };
    // The raw image is checked before the JPEG images, and the first failure is returned.
    if (std::string problem = CheckRawImage(bytesOf(3), mosaicDigest); !problem.empty())
        return problem;
    // The RGB image is not decoded; without libjpeg-turbo, CheckBaselineJpeg returns empty and
    // these pass.
    for (int i : {0, 1})
        if (std::string problem = CheckBaselineJpeg(bytesOf(i)); !problem.empty())
            return std::string(kImages[i].name) + " does not decode (" + problem + ")";
    return {};
}

} // namespace batch
