// The LibRaw side of the comparison. One LibRaw object is reused (recycle()) so that its set-up cost,
// which a real reader of many files also pays once, stays out of the measured span.
#include "LibRawPeer.h"

#include "Timing.h"

#include <libraw/libraw.h>

#include <cstring>

namespace klvbench {

const char *LibRawVersion()
{
    return LibRaw::version();
}

LibRawPeer::LibRawPeer() : raw_(std::make_unique<LibRaw>(0)) {}

LibRawPeer::~LibRawPeer() = default;

bool LibRawPeer::Unpack(std::span<uint8_t> dng, Elapsed &elapsed, std::vector<uint16_t> *mosaic)
{
    raw_->recycle();
    const Stopwatch watch;
    int status = raw_->open_buffer(dng.data(), dng.size());
    if (status == LIBRAW_SUCCESS)
        status = raw_->unpack();
    elapsed = watch.Read();
    if (status != LIBRAW_SUCCESS || raw_->imgdata.rawdata.raw_image == nullptr)
        return false;
    if (mosaic != nullptr) {
        const auto &sizes = raw_->imgdata.sizes;
        mosaic->resize(static_cast<std::size_t>(sizes.raw_width) * sizes.raw_height);
        const auto *base = reinterpret_cast<const uint8_t *>(raw_->imgdata.rawdata.raw_image);
        for (unsigned row = 0; row < sizes.raw_height; ++row) {
            std::memcpy(mosaic->data() + static_cast<std::size_t>(row) * sizes.raw_width,
                        base + static_cast<std::size_t>(row) * sizes.raw_pitch,
                        sizes.raw_width * sizeof(uint16_t));
        }
    }
    return true;
}

} // namespace klvbench
