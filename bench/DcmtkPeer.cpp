// The dcmtk side of the comparison: DJDecompressIJG16Bit and DJCompressIJG16Bit with default parameters.
#include "DcmtkPeer.h"

#include "Timing.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmjpeg/djcparam.h>
#include <dcmtk/dcmjpeg/djdijg16.h>
#include <dcmtk/dcmjpeg/djeijg16.h>
#include <dcmtk/dcmjpeg/djutils.h>

#include <algorithm>

namespace klvbench {
namespace {

const DJCodecParameter &Parameters()
{
    // Colour conversion never applies: the streams have one or two components of raw sensor data.
    static const DJCodecParameter parameters(ECC_lossyYCbCr, EDC_never, EUC_never, EPC_default);
    return parameters;
}

} // namespace

const char *DcmtkVersion()
{
    return OFFIS_DCMTK_VERSION_STRING;
}

bool DcmtkDecode(std::span<uint8_t> stream, std::span<uint16_t> samples, Elapsed &elapsed)
{
    DJDecompressIJG16Bit decoder(Parameters(), OFFalse);
    const Stopwatch watch;
    OFCondition status = decoder.init();
    if (status.good()) {
        status = decoder.decode(stream.data(), static_cast<Uint32>(stream.size()),
                                reinterpret_cast<Uint8 *>(samples.data()),
                                static_cast<Uint32>(samples.size_bytes()), OFFalse);
    }
    elapsed = watch.Read();
    return status.good();
}

bool DcmtkEncode(std::span<const uint16_t> samples, int width, int height, int components,
                 std::vector<uint8_t> &stream, Elapsed &elapsed)
{
    constexpr int kPredictor = 1;
    constexpr int kPointTransform = 0;
    DJCompressIJG16Bit encoder(Parameters(), EJM_lossless, kPredictor, kPointTransform);
    // encode() takes a mutable buffer but only reads it; copy so that the caller's samples stay const.
    std::vector<Uint16> input(samples.begin(), samples.end());
    Uint8 *out = nullptr;
    Uint32 length = 0;
    const EP_Interpretation interpretation = components == 1 ? EPI_Monochrome2 : EPI_Unknown;
    const Stopwatch watch;
    const OFCondition status =
        encoder.encode(static_cast<Uint16>(width), static_cast<Uint16>(height), interpretation,
                       static_cast<Uint16>(components), input.data(), out, length);
    elapsed = watch.Read();
    if (status.good() && out != nullptr)
        stream.assign(out, out + length);
    delete[] out;
    return status.good();
}

} // namespace klvbench
