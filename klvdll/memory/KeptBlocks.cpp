// The kept set of large blocks: a few dozen entries under one lock, taken and given back a handful of times
// per conversion, so plain arrays and linear searches serve.
#include "memory/KeptBlocks.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#define KLV_KEPT_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KLV_KEPT_POISON 1
#endif
#endif
#if defined(KLV_KEPT_POISON)
#include <sanitizer/asan_interface.h>
#endif

namespace {

#if defined(KLV_KEPT_POISON)
void Poison(void *block, size_t bytes)
{
    ASAN_POISON_MEMORY_REGION(block, bytes);
}
void Unpoison(void *block, size_t bytes)
{
    ASAN_UNPOISON_MEMORY_REGION(block, bytes);
}
#else
void Poison(void *, size_t) {}
void Unpoison(void *, size_t) {}
#endif

// Lends `size` bytes of a block of `capacity`: they become usable, the rest stays unusable.
void Lend(void *block, size_t size, size_t capacity)
{
    Unpoison(block, size);
    Poison(static_cast<uint8_t *>(block) + size, capacity - size);
}

// Entries of the two tables. More lent blocks than fit are handed out unrecorded and freed on release.
constexpr size_t kMaxKept = 32;
constexpr size_t kMaxLent = 64;

struct Block {
    void *data;
    size_t capacity;
    size_t size;    // lent: the bytes asked for, which a move to a larger block copies
    uint64_t stamp; // kept: when it was given back, for choosing which block goes first
};

// Capacities come in four steps per doubling (at most a quarter unused), whole pages, so that blocks of
// conversions of similar files fit each other's requests.
size_t CapacityFor(size_t bytes)
{
    const size_t step = std::max<size_t>(4096, size_t{1} << (std::bit_width(bytes) - 3));
    return (bytes + step - 1) / step * step;
}

// Once the set is destroyed (the library is being unloaded), blocks come from and go to the heap directly.
std::atomic<bool> setClosed{false};
std::atomic<unsigned> runningCalls{0};
std::atomic<unsigned> mostCallsAtOnce{1}; // a block given back outside any call still counts as one

class KeptSet {
public:
    ~KeptSet()
    {
        const std::lock_guard lock(mutex_);
        setClosed = true;
        while (keptCount_ > 0)
            FreeKept(0);
    }

    void *Alloc(size_t bytes);
    void *Grow(void *block, size_t bytes, bool &recorded);
    bool Release(void *block);
    void DropAll()
    {
        const std::lock_guard lock(mutex_);
        while (keptCount_ > 0)
            FreeKept(0);
    }
    KeptBlocksState Inspect()
    {
        const std::lock_guard lock(mutex_);
        return {keptCount_, keptBytes_, lentCount_, Bound(), made_};
    }
    void FailNew(uint64_t n, bool andAfter)
    {
        const std::lock_guard lock(mutex_);
        failCountdown_ = n;
        failAfter_ = andAfter;
        failing_ = false;
    }

private:
    // Under the lock. What the conversions had lent at most at one time, and as much again for the blocks
    // a conversion gives back before it asks for others (a preview's stream before the raw image's).
    size_t Bound() const
    {
        return std::min(size_t{mostCallsAtOnce.load()} * kKeptBytesPerCall, 2 * mostLent_);
    }
    // Under the lock: the kept block at i leaves the table.
    Block TakeKept(size_t i)
    {
        const Block taken = kept_[i];
        kept_[i] = kept_[--keptCount_];
        keptBytes_ -= taken.capacity;
        return taken;
    }
    void FreeKept(size_t i)
    {
        const Block gone = TakeKept(i);
        Unpoison(gone.data, gone.capacity);
        std::free(gone.data);
    }
    // Under the lock: records a lent block (unrecorded when the table is full).
    void Record(void *data, size_t capacity, size_t size)
    {
        if (lentCount_ == kMaxLent)
            return;
        lent_[lentCount_++] = {data, capacity, size, 0};
        lentBytes_ += capacity;
        mostLent_ = std::max(mostLent_, lentBytes_);
    }
    // Under the lock: the lent block at i leaves the table.
    Block Forget(size_t i)
    {
        const Block released = lent_[i];
        lent_[i] = lent_[--lentCount_];
        lentBytes_ -= released.capacity;
        return released;
    }
    // Under the lock: the index of a lent block, or kMaxLent.
    size_t FindLent(const void *data) const
    {
        for (size_t i = 0; i < lentCount_; ++i)
            if (lent_[i].data == data)
                return i;
        return kMaxLent;
    }
    // Under the lock: whether a new block may come from the system (tests make it fail).
    bool MayMakeBlock()
    {
        if (failCountdown_ != 0 && --failCountdown_ == 0)
            failing_ = true;
        const bool refused = failing_;
        if (failing_ && !failAfter_)
            failing_ = false;
        return !refused;
    }
    void *MakeBlock(size_t capacity, size_t size);
    void Keep(const Block &block);

    std::mutex mutex_;
    Block kept_[kMaxKept] = {};
    Block lent_[kMaxLent] = {};
    size_t keptCount_ = 0;
    size_t keptBytes_ = 0;
    size_t lentCount_ = 0;
    size_t lentBytes_ = 0;
    size_t mostLent_ = 0;
    uint64_t stamp_ = 0;
    uint64_t made_ = 0;
    uint64_t failCountdown_ = 0;
    bool failAfter_ = false;
    bool failing_ = false;
};

KeptSet &Set()
{
    static KeptSet set;
    return set;
}

// A new block from the system, recorded as lent. The system call runs outside the lock.
void *KeptSet::MakeBlock(size_t capacity, size_t size)
{
    {
        const std::lock_guard lock(mutex_);
        if (!MayMakeBlock())
            return nullptr;
    }
    void *data = std::malloc(capacity);
    if (data == nullptr)
        return nullptr;
    Poison(static_cast<uint8_t *>(data) + size, capacity - size);
    const std::lock_guard lock(mutex_);
    ++made_;
    Record(data, capacity, size);
    return data;
}

void *KeptSet::Alloc(size_t bytes)
{
    {
        const std::lock_guard lock(mutex_);
        // The smallest kept block that fits, unless it is more than twice as large as asked: a large block
        // lent for a small request would leave the next large request without one.
        size_t best = kMaxKept;
        for (size_t i = 0; i < keptCount_; ++i) {
            const size_t capacity = kept_[i].capacity;
            if (capacity >= bytes && capacity / 2 <= bytes &&
                (best == kMaxKept || capacity < kept_[best].capacity))
                best = i;
        }
        if (best != kMaxKept) {
            const Block taken = TakeKept(best);
            Record(taken.data, taken.capacity, bytes);
            Lend(taken.data, bytes, taken.capacity);
            return taken.data;
        }
    }
    return MakeBlock(CapacityFor(bytes), bytes);
}

// A block that keeps growing (a stream being written) will likely grow on: it moves into the largest kept
// block that holds it, and the block it leaves is kept for the start of the next stream; or else the heap
// enlarges it to twice its size (which for a large block remaps its pages rather than copying them), so
// that the first conversion leaves no outgrown blocks behind.
void *KeptSet::Grow(void *block, size_t bytes, bool &recorded)
{
    Block old{};
    void *moved = nullptr;
    size_t movedCapacity = 0;
    {
        const std::lock_guard lock(mutex_);
        const size_t i = FindLent(block);
        recorded = i != kMaxLent;
        if (!recorded)
            return nullptr;
        old = lent_[i];
        if (bytes <= old.capacity) {
            lent_[i].size = bytes;
            Lend(block, bytes, old.capacity);
            return block;
        }
        size_t largest = kMaxKept;
        for (size_t k = 0; k < keptCount_; ++k)
            if (kept_[k].capacity >= bytes &&
                (largest == kMaxKept || kept_[k].capacity > kept_[largest].capacity))
                largest = k;
        if (largest == kMaxKept && !MayMakeBlock())
            return nullptr; // the old block stays lent as it was
        Forget(i);
        if (largest != kMaxKept) {
            const Block taken = TakeKept(largest);
            moved = taken.data;
            movedCapacity = taken.capacity;
            Record(moved, movedCapacity, bytes);
            Lend(moved, bytes, movedCapacity);
        }
    }
    if (moved != nullptr) {
        std::memcpy(moved, block, old.size);
        const std::lock_guard lock(mutex_);
        Keep(old);
        return moved;
    }
    Unpoison(block, old.capacity);
    movedCapacity = CapacityFor(std::max(bytes, 2 * old.capacity));
    moved = std::realloc(block, movedCapacity);
    const std::lock_guard lock(mutex_);
    if (moved == nullptr) {
        Record(block, old.capacity, old.size); // still the caller's, unchanged
        Lend(block, old.size, old.capacity);
        return nullptr;
    }
    ++made_;
    Record(moved, movedCapacity, bytes);
    Lend(moved, bytes, movedCapacity);
    return moved;
}

// Under the lock: a released block joins the kept ones; the least recently given back go while the kept
// bytes exceed the bound.
void KeptSet::Keep(const Block &block)
{
    Poison(block.data, block.capacity);
    if (keptCount_ == kMaxKept) {
        size_t oldest = 0;
        for (size_t i = 1; i < keptCount_; ++i)
            if (kept_[i].stamp < kept_[oldest].stamp)
                oldest = i;
        FreeKept(oldest);
    }
    kept_[keptCount_++] = {block.data, block.capacity, 0, ++stamp_};
    keptBytes_ += block.capacity;
    while (keptBytes_ > Bound()) {
        size_t oldest = 0;
        for (size_t i = 1; i < keptCount_; ++i)
            if (kept_[i].stamp < kept_[oldest].stamp)
                oldest = i;
        FreeKept(oldest);
    }
}

bool KeptSet::Release(void *block)
{
    const std::lock_guard lock(mutex_);
    const size_t i = FindLent(block);
    if (i == kMaxLent)
        return false;
    Keep(Forget(i));
    return true;
}

} // namespace

void *KeptAlloc(size_t bytes)
{
    if (bytes < kKeptMinimumBytes || setClosed)
        return std::malloc(bytes == 0 ? 1 : bytes); // malloc(0) may answer null
    return Set().Alloc(bytes);
}

void *KeptRealloc(void *block, size_t bytes)
{
    if (block == nullptr)
        return KeptAlloc(bytes);
    if (!setClosed) {
        bool recorded = false;
        void *grown = Set().Grow(block, bytes, recorded);
        if (recorded)
            return grown;
    }
    // A malloc block stays one: its size is not known here, so only the heap can move it.
    return std::realloc(block, bytes == 0 ? 1 : bytes);
}

void KeptRelease(void *block)
{
    if (block == nullptr)
        return;
    if (setClosed || !Set().Release(block))
        std::free(block);
}

KeptBlocksCall::KeptBlocksCall()
{
    const unsigned now = ++runningCalls;
    unsigned most = mostCallsAtOnce.load();
    while (now > most && !mostCallsAtOnce.compare_exchange_weak(most, now)) {
    }
}

KeptBlocksCall::~KeptBlocksCall()
{
    --runningCalls;
}

KeptBlocksState InspectKeptBlocks()
{
    return Set().Inspect();
}

void DropKeptBlocks()
{
    Set().DropAll();
}

void FailNewKeptBlock(uint64_t n, bool andAfter)
{
    Set().FailNew(n, andAfter);
}
