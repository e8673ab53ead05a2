// Hash64 against values printed by xxhsum -H1 (xxHash 0.8.1, Debian's xxhash package), an independent
// implementation of the same function; fed whole, in pieces and as 16-bit samples.
#include "Hash64.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Pattern(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 7 + 3);
    return v;
}

uint64_t HashOf(std::span<const uint8_t> bytes)
{
    batch::Hash64 h;
    h.Update(bytes);
    return h.Value();
}

} // namespace

TEST(Hash64, MatchesXxhsumForEveryTailAndStripeLength)
{
    struct Case {
        std::vector<uint8_t> bytes;
        uint64_t xxhsum;
    };
    const std::string a = "a", abc = "abc";
    const Case cases[] = {
        {{}, 0xef46db3751d8e999ULL},
        {{a.begin(), a.end()}, 0xd24ec4f1a98c6e5bULL},
        {{abc.begin(), abc.end()}, 0x44bc2cf5ad770999ULL},
        {Pattern(31), 0xa2aa5f33cc4a6119ULL}, // one byte short of a stripe: the short path
        {Pattern(32), 0x23c3c17ef790fd97ULL}, // one stripe exactly
        {Pattern(100), 0xa61f8d4c170fe531ULL},
        {Pattern(1000), 0x5f235fa033f1a3fbULL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HashOf(c.bytes), c.xxhsum) << c.bytes.size() << " bytes";
}

TEST(Hash64, PiecesOfAnySizeGiveTheHashOfTheWhole)
{
    const auto bytes = Pattern(1000);
    for (size_t piece : {1u, 3u, 31u, 32u, 33u, 500u}) {
        batch::Hash64 h;
        for (size_t at = 0; at < bytes.size(); at += piece)
            h.Update(std::span<const uint8_t>(bytes).subspan(at, std::min(piece, bytes.size() - at)));
        EXPECT_EQ(h.Value(), 0x5f235fa033f1a3fbULL) << "pieces of " << piece;
    }
    // Samples are hashed as their little-endian bytes, whatever the host's order.
    std::vector<uint16_t> samples(500);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    batch::Hash64 h;
    h.Update(std::span<const uint16_t>(samples).first(7));
    h.Update(std::span<const uint16_t>(samples).subspan(7));
    EXPECT_EQ(h.Value(), 0x5f235fa033f1a3fbULL);
}
