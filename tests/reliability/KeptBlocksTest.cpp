// The large blocks the library keeps between conversions: a later conversion, on any thread, reuses them
// instead of asking the system again; what is kept stays bounded over many calls; a block nobody holds is
// poisoned in AddressSanitizer builds; and a conversion that runs out of memory fails cleanly, hands
// every block back, and leaves the next conversion's bytes as they were.
#include "Conversion.h"

#include "KLVDLL.h"
#include "memory/KeptBlocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KLV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KLV_TEST_ASAN 1
#endif
#endif
#if defined(KLV_TEST_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace {

const std::vector<uint8_t> &Reference()
{
    static const std::vector<uint8_t> qrf = Convert(DefaultInput(1).file).qrf;
    return qrf;
}

// Runs f on a thread of its own and waits for it.
template <class F> void OnNewThread(F f)
{
    std::thread t(f);
    t.join();
}

TEST(KeptBlocks, LaterConversionsOnOtherThreadsReuseTheBlocks)
{
    ASSERT_FALSE(Reference().empty());
    DropKeptBlocks();
    // The first call makes its blocks; the second the small one a stream starts in, which the first
    // enlarged in place.
    for (int i = 0; i < 2; ++i)
        OnNewThread([] { EXPECT_TRUE(Convert(DefaultInput(1).file).qrf == Reference()); });
    const KeptBlocksState settled = InspectKeptBlocks();
    EXPECT_GT(settled.keptBlocks, 0u) << "a model-1 conversion holds large blocks: its streams and file";
    for (int i = 0; i < 2; ++i)
        OnNewThread([] { EXPECT_TRUE(Convert(DefaultInput(1).file).qrf == Reference()); });
    const KeptBlocksState later = InspectKeptBlocks();
    EXPECT_EQ(later.madeBlocks, settled.madeBlocks) << "no new block from the system after the second call";
    EXPECT_EQ(later.lentBlocks, 0u);
}

// The QRF file is written into a kept block without clearing it first: every byte must be written anew.
TEST(KeptBlocks, BytesOfAnEarlierUseNeverReachTheOutput)
{
    ASSERT_FALSE(Reference().empty());
    DropKeptBlocks();
    for (size_t bytes = kKeptMinimumBytes; bytes <= (size_t{16} << 20); bytes *= 2) {
        void *block = KeptAlloc(bytes);
        ASSERT_NE(block, nullptr);
        std::memset(block, 0xEE, bytes);
        KeptRelease(block);
    }
    EXPECT_TRUE(Convert(DefaultInput(1).file).qrf == Reference());
}

TEST(KeptBlocks, WhatIsKeptStopsGrowingOverManyCalls)
{
    Convert(DefaultInput(1).file);
    Convert(DefaultInput(1).file);
    const KeptBlocksState settled = InspectKeptBlocks();
    for (int i = 0; i < 4; ++i)
        Convert(DefaultInput(1).file);
    const KeptBlocksState later = InspectKeptBlocks();
    EXPECT_EQ(later.madeBlocks, settled.madeBlocks);
    EXPECT_EQ(later.keptBytes, settled.keptBytes);
    EXPECT_LE(later.keptBytes, later.boundBytes);
    EXPECT_LE(later.boundBytes, kKeptBytesPerCall * 4) << "the bound follows the calls that ran at once";
}

// Two threads converting at once: every output is the one of a conversion alone (ThreadSanitizer runs this
// too), and the kept blocks stay within what two calls at once may keep.
TEST(KeptBlocks, ConcurrentConversionsShareTheKeptSetSafely)
{
    ASSERT_FALSE(Reference().empty());
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 2; ++i)
                EXPECT_TRUE(Convert(DefaultInput(1).file).qrf == Reference());
        });
    for (std::thread &t : threads)
        t.join();
    const KeptBlocksState state = InspectKeptBlocks();
    EXPECT_EQ(state.lentBlocks, 0u);
    EXPECT_LE(state.keptBytes, state.boundBytes);
}

TEST(KeptBlocks, GrowingBlockKeepsItsBytesWhenItMoves)
{
    std::vector<uint8_t> expected(kKeptMinimumBytes);
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = static_cast<uint8_t>(i * 7 + 1);
    auto *block = static_cast<uint8_t *>(KeptAlloc(expected.size()));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, expected.data(), expected.size());
    // Far beyond its capacity: the block moves, into a kept one or a new one.
    block = static_cast<uint8_t *>(KeptRealloc(block, 40 * kKeptMinimumBytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::memcmp(block, expected.data(), expected.size()), 0);
    block[40 * kKeptMinimumBytes - 1] = 1; // all of it is usable (AddressSanitizer would object)
    KeptRelease(block);
    // Small blocks are the heap's own, and grow and go the same way.
    void *small = KeptRealloc(KeptAlloc(16), 32);
    ASSERT_NE(small, nullptr);
    KeptRelease(small);
    KeptRelease(nullptr);
}

#if defined(KLV_TEST_ASAN)
TEST(KeptBlocks, BlockIsPoisonedWhileNobodyHoldsIt)
{
    DropKeptBlocks();
    const size_t size = 4 * kKeptMinimumBytes;
    auto *block = static_cast<uint8_t *>(KeptAlloc(size));
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(__asan_address_is_poisoned(block));
    EXPECT_FALSE(__asan_address_is_poisoned(block + size - 1));
    KeptRelease(block);
    EXPECT_TRUE(__asan_address_is_poisoned(block));
    EXPECT_TRUE(__asan_address_is_poisoned(block + size - 1));
    // Lent again for fewer bytes: those are usable, the rest of the block is not.
    auto *again = static_cast<uint8_t *>(KeptAlloc(size - 4096));
    ASSERT_EQ(again, block);
    EXPECT_FALSE(__asan_address_is_poisoned(again + size - 4097));
    EXPECT_TRUE(__asan_address_is_poisoned(again + size - 4096));
    KeptRelease(again);
}

TEST(KeptBlocksDeathTest, UseOfAQrfFileAfterFreeBufferIsReported)
{
    const std::vector<uint8_t> &input = DefaultInput(1).file;
    EXPECT_DEATH(
        {
            uint8_t *out = nullptr;
            uint32_t size = 0;
            if (QRFConvert(input.data(), static_cast<uint32_t>(input.size()), &out, &size) != KLV_OK)
                return;
            FreeBuffer(out);
            volatile uint8_t byte = out[size / 2];
            (void)byte;
        },
        "use-after-poison");
}
#endif

// Which of the new large blocks a conversion asks the system for is refused.
enum class Refused { Every, First, Middle, Last };

struct OutOfMemoryCase {
    const char *name;
    Refused refused;
};

class KeptBlocksOutOfMemory : public ::testing::TestWithParam<OutOfMemoryCase> {};

// How many new large blocks a model-1 conversion asks for with nothing kept: the preview's stream, the raw
// image's stream at each step of its growth, the QRF file.
uint64_t NewBlocksOfAConversion()
{
    DropKeptBlocks();
    const uint64_t before = InspectKeptBlocks().madeBlocks;
    Convert(DefaultInput(1).file);
    return InspectKeptBlocks().madeBlocks - before;
}

// Whichever block is refused, an image or the assembly fails (result 2, as every failure to build an image
// or to assemble the file), no block stays lent, and the next conversion gives the same bytes as ever.
TEST_P(KeptBlocksOutOfMemory, ConversionFailsCleanlyAndTheNextOneIsUnchanged)
{
    ASSERT_FALSE(Reference().empty());
    const uint64_t blocks = NewBlocksOfAConversion();
    ASSERT_GE(blocks, 3u);
    const Refused refused = GetParam().refused;
    const uint64_t n = refused == Refused::Last ? blocks : refused == Refused::Middle ? blocks / 2 + 1 : 1;
    DropKeptBlocks();
    FailNewKeptBlock(n, refused == Refused::Every);
    const ConversionResult failed = Convert(DefaultInput(1).file);
    FailNewKeptBlock(0);
    EXPECT_EQ(failed.code, KLV_NOT_CONVERTED);
    EXPECT_TRUE(failed.outputNull);
    EXPECT_EQ(InspectKeptBlocks().lentBlocks, 0u);
    EXPECT_TRUE(Convert(DefaultInput(1).file).qrf == Reference());
}

INSTANTIATE_TEST_SUITE_P(Table, KeptBlocksOutOfMemory,
                         ::testing::Values(OutOfMemoryCase{"EveryBlock", Refused::Every},
                                           OutOfMemoryCase{"FirstBlock", Refused::First},
                                           OutOfMemoryCase{"BlockWhileTheStreamGrows", Refused::Middle},
                                           OutOfMemoryCase{"LastBlockTheQrfFile", Refused::Last}),
                         [](const ::testing::TestParamInfo<OutOfMemoryCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
