// A 64-bit hash of a byte stream, fed in pieces of any size: the XXH64 function (xxHash), chosen because
// it is strong for its size, fast (several GB/s), and checkable against the xxhsum tool. Used to tell
// whether the bytes read back from the disk are the bytes written, and whether a decoded image holds the
// samples that were coded.
#ifndef KLV_BATCH_HASH64_H
#define KLV_BATCH_HASH64_H

#include <cstddef>
#include <cstdint>
#include <span>

namespace batch {

class Hash64 {
public:
    explicit Hash64(uint64_t seed = 0);
    void Update(std::span<const uint8_t> bytes);
    // 16-bit samples as their little-endian bytes, so that every host gets the same value.
    void Update(std::span<const uint16_t> samples);
    // The hash of everything so far; more can follow.
    uint64_t Value() const;

private:
    void Stripe(const uint8_t* p);

    uint64_t lanes_[4];
    uint64_t seed_;
    uint64_t total_ = 0;
    uint8_t pending_[32];
    std::size_t pendingSize_ = 0;
};

} // namespace batch

#endif
