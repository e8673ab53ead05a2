// MemoryStream: exact growth, bounded seeks and reads, chunked copies with progress, reference counts.
#include "tiff/MemoryStream.h"
#include "memory/KeptBlocks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>
#include <vector>

namespace {
// A stream that tells when it is deleted.
class TracedStream : public MemoryStream {
public:
    // Writes true through deleted_ when destroyed, so the flag must outlive the stream.
    TracedStream(uint32_t capacity, bool *deleted) : MemoryStream(capacity), deleted_(deleted) {}

protected:
    // Being protected, the destructor cannot be reached by a plain delete from outside, so
    // deletion happens through Release.
    ~TracedStream() override { *deleted_ = true; }

private:
    bool *deleted_;
};

// The bytes are 0, 1, 2, …, wrapping after 255, so the byte at position i equals i mod 256; tests
// check where a read started from the bytes it returns.
MemoryStreamRef Filled(uint32_t length)
{
    std::vector<uint8_t> bytes(length);
    std::iota(bytes.begin(), bytes.end(), uint8_t{0});
    MemoryStreamRef s(new MemoryStream(0));
    s->Write(length, bytes.data(), nullptr);
    s->Seek(0, kSeekStart);
    return s;
}
} // namespace

TEST(MemoryStream, WriteInsideCapacityKeepsLengthAndWritePastEndGrowsExactly)
{
    // A capacity of 5 already gives a length of 5. Writing 3 bytes at 0 stays inside it, and
    // writing 4 more at 3 makes the length 3 + 4 = 7 exactly.
    MemoryStreamRef s(new MemoryStream(5));
    EXPECT_EQ(s->Length(), 5u);
    const uint8_t bytes[4] = {1, 2, 3, 4};
    uint32_t put = 0;
    EXPECT_EQ(s->Write(3, bytes, &put), kStreamOk);
    EXPECT_EQ(put, 3u);
    EXPECT_EQ(s->Length(), 5u);
    EXPECT_EQ(s->Write(4, bytes, &put), kStreamOk); // at position 3
    EXPECT_EQ(s->Length(), 7u);
    EXPECT_EQ(s->Position(), 7u);
    // The first write fills positions 0 to 2 and the second fills 3 to 6.
    const uint8_t expected[7] = {1, 2, 3, 1, 2, 3, 4};
    EXPECT_EQ(std::vector<uint8_t>(s->GetData(), s->GetData() + 7),
              std::vector<uint8_t>(expected, expected + 7));
}

TEST(MemoryStream, WriteThatCannotStoreChangesNothingAndIsRemembered)
{
    MemoryStreamRef s = Filled(4);
    uint32_t put = 99;
    // With no source bytes the call still returns kStreamOk, but reports 0 bytes stored and leaves
    // the length and position alone; only HasWriteFailed shows the failure.
    EXPECT_EQ(s->Write(8, nullptr, &put), kStreamOk);
    EXPECT_EQ(put, 0u);
    EXPECT_EQ(s->Length(), 4u);
    EXPECT_EQ(s->Position(), 0u);
    EXPECT_TRUE(s->HasWriteFailed());
}

// The conversion's input: read where the caller holds it, never written, never freed by the stream.
TEST(MemoryStream, ViewReadsTheCallersBytesInPlaceAndRefusesWrites)
{
    const uint8_t bytes[6] = {10, 11, 12, 13, 14, 15};
    MemoryStreamRef s(new MemoryStream(bytes, 6));
    EXPECT_EQ(s->Length(), 6u);
    EXPECT_EQ(s->Data(), bytes);
    EXPECT_EQ(s->GetData(), nullptr); // nothing of its own to hand out for writing
    EXPECT_EQ(s->TakeBuffer(), nullptr);
    // From position 2 of 6 only 4 bytes remain, so a request for 8 yields bytes 12 to 15.
    ASSERT_EQ(s->Seek(2, kSeekStart), kStreamOk);
    uint8_t got[8] = {};
    uint32_t count = 0;
    s->Read(8, got, &count);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(got[0], 12);
    EXPECT_EQ(got[3], 15);
    s->Seek(0, kSeekStart);
    const uint8_t other[2] = {1, 2};
    uint32_t put = 99;
    // A write to the view stores nothing and leaves the caller's bytes as they were.
    s->Write(2, other, &put);
    EXPECT_EQ(put, 0u);
    EXPECT_TRUE(s->HasWriteFailed());
    EXPECT_EQ(bytes[0], 10);
    EXPECT_EQ(s->Length(), 6u);
    MemoryStreamRef none(new MemoryStream(nullptr, 5)); // no bytes: an empty stream, not one of 5
    EXPECT_EQ(none->Length(), 0u);
}

TEST(MemoryStream, TakeBufferHandsTheBlockOverAndLeavesTheStreamEmpty)
{
    MemoryStreamRef s = Filled(5);
    // After the hand-over the stream's length and position are 0, and the block is released with
    // KeptRelease.
    uint8_t *block = s->TakeBuffer();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[4], 4);
    EXPECT_EQ(s->Length(), 0u);
    EXPECT_EQ(s->Position(), 0u);
    KeptRelease(block); // the caller's now
}

TEST(MemoryStream, SeekOutsideTheStreamIsRefusedAndKeepsPosition)
{
    struct Case {
        int32_t offset, origin, status;
        uint32_t position;
    };
    // Each case starts from position 2 in a 5-byte stream. A target equal to the length is allowed
    // ({0, end} gives 5; {3, current} gives 2 + 3 = 5), while 6, -1 or an unknown origin such as 7
    // are refused and the position stays 2.
    const Case cases[] = {
        {0, kSeekEnd, kStreamOk, 5},
        {1, kSeekEnd, kStreamSeekOutside, 2},
        {-1, kSeekStart, kStreamSeekOutside, 2},
        {3, kSeekCurrent, kStreamOk, 5},
        {4, kSeekCurrent, kStreamSeekOutside, 2},
        {-2, kSeekCurrent, kStreamOk, 0},
        {-6, kSeekEnd, kStreamSeekOutside, 2},
        {0, 7, kStreamSeekOutside, 2},
    };
    for (const Case &c : cases) {
        // A fresh stream for each case, so no case inherits the position of the one before it.
        MemoryStreamRef s = Filled(5);
        s->Seek(2, kSeekStart);
        EXPECT_EQ(s->Seek(c.offset, c.origin), c.status) << c.offset << "," << c.origin;
        EXPECT_EQ(s->Position(), c.position) << c.offset << "," << c.origin;
    }
}

TEST(MemoryStream, ReadAtEndIsShortButNotAnError)
{
    MemoryStreamRef s = Filled(10);
    s->Seek(6, kSeekStart);
    uint8_t out[10] = {};
    uint32_t got = 0;
    // From 6 of 10 the read yields bytes 6 to 9; a second read at the end returns 0 bytes and
    // still kStreamOk.
    EXPECT_EQ(s->Read(10, out, &got), kStreamOk);
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(out[0], 6);
    EXPECT_EQ(out[3], 9);
    EXPECT_EQ(s->Read(10, out, &got), kStreamOk);
    EXPECT_EQ(got, 0u);
}

TEST(MemoryStream, CopyFromTakesOnlyWhatIsLeftInTheSource)
{
    MemoryStreamRef source = Filled(10);
    // From 7 of 10 only 3 bytes remain, so asking for 100 grows the target to exactly 3.
    source->Seek(7, kSeekStart);
    MemoryStreamRef target(new MemoryStream(0));
    EXPECT_EQ(target->CopyFrom(100, source.get()), kStreamOk);
    ASSERT_EQ(target->Length(), 3u);
    EXPECT_EQ(target->GetData()[0], 7);
    EXPECT_EQ(target->GetData()[2], 9);
}

namespace {
struct ProgressLog {
    std::vector<uint32_t> percents;
    uint32_t cancelAfter = 0; // cancel on this call (1-based); 0 never
};

// A nonzero cancelAfter sets *cancel on that call to Record, counted from 1.
int32_t Record(uint32_t percent, void *user, int32_t *cancel)
{
    auto *log = static_cast<ProgressLog *>(user);
    log->percents.push_back(percent);
    if (log->cancelAfter && log->percents.size() == log->cancelAfter)
        *cancel = 1;
    return 0;
}
} // namespace

TEST(MemoryStream, CopyFromReportsEveryChunkOrOnlyTheEnd)
{
    // One byte past two chunks means three chunks, the last holding one byte. Each report is bytes
    // copied × 100 / length, truncated and computed in 64 bits. With a 100-byte chunk, for
    // example, the length is 201 and the reports are 49, 99 and 100. Mode 0 reports nothing.
    const uint32_t length = 2 * kCopyChunk + 1;
    const std::vector<uint32_t> everyChunk = {uint32_t(uint64_t{kCopyChunk} * 100 / length),
                                              uint32_t(uint64_t{2 * kCopyChunk} * 100 / length), 100};
    for (const auto &[mode, expected] :
         {std::pair{kProgressEveryChunk, everyChunk}, std::pair{kProgressAtEnd, std::vector<uint32_t>{100}},
          std::pair{0, std::vector<uint32_t>{}}}) {
        MemoryStreamRef source = Filled(length);
        MemoryStreamRef target(new MemoryStream(0));
        ProgressLog log;
        target->SetProgressCallback(Record, mode, &log);
        EXPECT_EQ(target->CopyFrom(length, source.get()), kStreamOk);
        EXPECT_EQ(target->Length(), length);
        EXPECT_EQ(log.percents, expected) << "mode " << mode;
    }
}

TEST(MemoryStream, CancelFromProgressStopsTheCopyAndAbortsBothStreams)
{
    // Cancelling on the first report leaves exactly one chunk in the target. CopyFrom still
    // returns kStreamOk, and both streams are marked aborted.
    MemoryStreamRef source = Filled(3 * kCopyChunk);
    MemoryStreamRef target(new MemoryStream(0));
    ProgressLog log;
    log.cancelAfter = 1;
    target->SetProgressCallback(Record, kProgressEveryChunk, &log);
    EXPECT_EQ(target->CopyFrom(3 * kCopyChunk, source.get()), kStreamOk);
    EXPECT_EQ(target->Length(), kCopyChunk);
    EXPECT_EQ(target->IsAborted(), 1);
    EXPECT_EQ(source->IsAborted(), 1);
}

TEST(MemoryStream, LastReleaseDeletesAndAnExtraReferenceKeepsAlive)
{
    bool firstDeleted = false, secondDeleted = false;
    // new gives one reference, so the first Release returns 0 and deletes the stream.
    auto *first = new TracedStream(4, &firstDeleted);
    EXPECT_EQ(first->Release(), 0u);
    EXPECT_TRUE(firstDeleted);

    auto *second = new TracedStream(4, &secondDeleted);
    // AddRef raises the count to 2, so the first Release leaves one reference and no deletion.
    EXPECT_EQ(second->AddRef(), 2u);
    EXPECT_EQ(second->Release(), 1u);
    EXPECT_FALSE(secondDeleted);
    // A held object outlives its last reference until the hold ends.
    second->Hold();
    EXPECT_EQ(second->Release(), 0u);
    EXPECT_FALSE(secondDeleted);
    // Only now, with no references left, does the end of the hold delete the stream.
    second->Unhold();
    EXPECT_TRUE(secondDeleted);
}

TEST(BaseObject, ChildrenAreCountedReferencesAndPropertiesAreBounded)
{
    bool parentDeleted = false, childDeleted = false;
    auto *parent = new TracedStream(0, &parentDeleted);
    auto *child = new TracedStream(0, &childDeleted);
    // AddChild takes its own reference, so the child's count goes from 1 to 2. Index 1 is past the
    // only child.
    parent->AddChild(child);
    EXPECT_EQ(child->ReferenceCount(), 2u);
    EXPECT_EQ(parent->GetChildCount(), 1u);
    BaseObject *got = nullptr;
    EXPECT_EQ(parent->GetChildAt(1, &got), kObjectNoChild);
    EXPECT_EQ(parent->GetChildAt(0, &got), kObjectOk);
    EXPECT_EQ(got, child);

    uint8_t small[2];
    // Property 1, 0 is absent until it is set. Its 3-byte value is refused for a 2-byte buffer and
    // copied into a 3-byte one.
    EXPECT_EQ(parent->ReadProperty(1, 0, small, 2), kObjectNoProperty);
    const uint8_t value[3] = {7, 8, 9};
    parent->SetProperty(1, 0, value, 3);
    EXPECT_EQ(parent->ReadProperty(1, 0, small, 2), kObjectBufferTooSmall);
    uint8_t big[3] = {};
    EXPECT_EQ(parent->ReadProperty(1, 0, big, 3), kObjectOk);
    EXPECT_EQ(big[2], 9);

    parent->Release(); // the parent releases its child on the way out
    EXPECT_TRUE(parentDeleted);
    EXPECT_FALSE(childDeleted);
    // The child's own reference is the last one, so this Release deletes it.
    child->Release();
    EXPECT_TRUE(childDeleted);
}
