// LibRaw's DNG path (open_buffer, then unpack) over a minimal DNG that wraps a lossless stream.
#ifndef KLV_BENCH_LIBRAWPEER_H
#define KLV_BENCH_LIBRAWPEER_H

#include "Timing.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class LibRaw;

namespace klvbench {

// LibRaw's version text, e.g. "0.20.2-Release".
const char *LibRawVersion();

class LibRawPeer {
public:
    LibRawPeer();
    ~LibRawPeer();
    LibRawPeer(const LibRawPeer &) = delete;
    LibRawPeer &operator=(const LibRawPeer &) = delete;

    // Opens and unpacks the DNG; `elapsed` receives the time of open_buffer() and unpack(). When `mosaic`
    // is given it receives the unpacked raw samples, row after row, without the row padding LibRaw keeps.
    bool Unpack(std::span<uint8_t> dng, Elapsed &elapsed, std::vector<uint16_t> *mosaic = nullptr);

private:
    std::unique_ptr<LibRaw> raw_;
};

} // namespace klvbench

#endif
