// XXH64 as its author describes it: four lanes over 32-byte stripes, then the tail and a final mix.
#include "Hash64.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace batch {
namespace {

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9ULL;
constexpr uint64_t kPrime4 = 0x85EBCA77C2B2AE63ULL;
constexpr uint64_t kPrime5 = 0x27D4EB2F165667C5ULL;

// Little-endian loads: one load on little-endian hosts (the byte loop is not always merged into one), and
// the plain byte loop elsewhere.
uint64_t Load64(const uint8_t* p)
{
    if constexpr (std::endian::native == std::endian::little) {
        uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    } else {
        uint64_t v = 0;
        // Reads from p[7] down to p[0], so p[0] ends up in the low byte, giving the same value as
        // the memcpy on a little-endian host.
        for (int i = 7; i >= 0; --i)
            v = (v << 8) | p[i];
        return v;
    }
}

uint32_t Load32(const uint8_t* p)
{
    // Always built byte by byte in little-endian order, whatever the host; only the tail in Value
    // uses it.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// One lane step: add input times kPrime2, rotate by 31, multiply by kPrime1. Stripes use it, and
// so do Merge and the 8-byte tail with a zero lane.
uint64_t Round(uint64_t lane, uint64_t input)
{
    lane += input * kPrime2;
    lane = std::rotl(lane, 31);
    return lane * kPrime1;
}

uint64_t Merge(uint64_t hash, uint64_t lane)
{
    hash ^= Round(0, lane);
    return hash * kPrime1 + kPrime4;
}

} // namespace

// The four lanes start at different offsets from the seed. seed_ is kept because Value needs it
// for inputs under 32 bytes, which never touch the lanes.
Hash64::Hash64(uint64_t seed)
    : lanes_{seed + kPrime1 + kPrime2, seed + kPrime2, seed, seed - kPrime1}, seed_(seed), pending_{}
{
}

void Hash64::Stripe(const uint8_t* p)
{
    for (int i = 0; i < 4; ++i)
        lanes_[i] = Round(lanes_[i], Load64(p + 8 * i));
}

void Hash64::Update(std::span<const uint8_t> bytes)
{
    // Counts every byte, including those left pending. Value adds this count to the hash and uses
    // it to choose how to start.
    total_ += bytes.size();
    const uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    // Completes a partial stripe first, so stripes stay aligned to the stream. For example, with
    // 20 pending and 50 new bytes: 12 complete the stripe, 32 make one more, and 6 become pending.
    if (pendingSize_ > 0) {
        const std::size_t take = std::min(n, sizeof pending_ - pendingSize_);
        std::memcpy(pending_ + pendingSize_, p, take);
        pendingSize_ += take;
        p += take;
        n -= take;
        if (pendingSize_ < sizeof pending_)
            return;
        Stripe(pending_);
        pendingSize_ = 0;
    }
    // The lanes stay in registers over the stripes: this loop is where the time goes.
    uint64_t l0 = lanes_[0], l1 = lanes_[1], l2 = lanes_[2], l3 = lanes_[3];
    for (; n >= 32; p += 32, n -= 32) {
        l0 = Round(l0, Load64(p));
        l1 = Round(l1, Load64(p + 8));
        l2 = Round(l2, Load64(p + 16));
        l3 = Round(l3, Load64(p + 24));
    }
    lanes_[0] = l0;
    lanes_[1] = l1;
    lanes_[2] = l2;
    lanes_[3] = l3;
    if (n > 0)
        std::memcpy(pending_, p, n);
    // The tail of under 32 bytes waits for the next Update or for Value.
    pendingSize_ = n;
}

void Hash64::Update(std::span<const uint16_t> samples)
{
    if constexpr (std::endian::native == std::endian::little) {
        Update(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(samples.data()), samples.size_bytes()));
    } else {
        uint8_t staged[512];
        while (!samples.empty()) {
            // The stage holds 512 bytes, so at most 256 samples are swapped per pass.
            const std::size_t n = std::min(samples.size(), sizeof staged / 2);
            for (std::size_t i = 0; i < n; ++i) {
                staged[2 * i] = static_cast<uint8_t>(samples[i] & 0xFF);
                staged[2 * i + 1] = static_cast<uint8_t>(samples[i] >> 8);
            }
            Update(std::span<const uint8_t>(staged, 2 * n));
            samples = samples.subspan(n);
        }
    }
}

// Works on copies of the state, so a later Update continues the same stream.
uint64_t Hash64::Value() const
{
    uint64_t h;
    // At 32 bytes or more at least one stripe went through the lanes; below that the lanes still
    // hold their initial values and are not used.
    if (total_ >= 32) {
        h = std::rotl(lanes_[0], 1) + std::rotl(lanes_[1], 7) + std::rotl(lanes_[2], 12) +
            std::rotl(lanes_[3], 18);
        for (uint64_t lane : lanes_)
            h = Merge(h, lane);
    } else {
        h = seed_ + kPrime5;
    }
    h += total_;
    const uint8_t* p = pending_;
    std::size_t n = pendingSize_;
    // The up to 31 pending bytes go in as 8-byte words, then one 4-byte word, then single bytes.
    // For example, 13 bytes become one word, one 4-byte piece and one byte.
    for (; n >= 8; p += 8, n -= 8) {
        h ^= Round(0, Load64(p));
        h = std::rotl(h, 27) * kPrime1 + kPrime4;
    }
    if (n >= 4) {
        h ^= uint64_t{Load32(p)} * kPrime1;
        h = std::rotl(h, 23) * kPrime2 + kPrime3;
        p += 4;
        n -= 4;
    }
    for (; n > 0; ++p, --n) {
        h ^= *p * kPrime5;
        h = std::rotl(h, 11) * kPrime1;
    }
    // Final mix of shifts and multiplies, so that every input bit affects every output bit.
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    h ^= h >> 32;
    return h;
}

} // namespace batch
