// MemoryStream over one buffer of the library's heap that grows exactly to the last byte written.
#include "tiff/MemoryStream.h"

#include "memory/KeptBlocks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

MemoryStream::MemoryStream(uint32_t capacity) : MemoryStream(capacity, kUnsetBytes)
{
    // The delegated constructor sets length_ only when allocation succeeded, so after a failed
    // allocation nothing is zero-filled.
    if (buffer_)
        std::memset(buffer_, 0, length_);
}

MemoryStream::MemoryStream(uint32_t capacity, UnsetBytes) : Stream(kMemoryStreamKind)
{
    // Capacity 0 allocates nothing: buffer_ stays null and the length stays 0.
    if (capacity == 0)
        return;
    buffer_ = static_cast<uint8_t *>(KeptAlloc(capacity));
    if (buffer_)
        length_ = capacity;
}

MemoryStream::MemoryStream(const uint8_t *data, uint32_t length)
    : Stream(kMemoryStreamKind), length_(data ? length : 0), view_(data)
{
}

MemoryStream::~MemoryStream()
{
    KeptRelease(buffer_);
}

int32_t MemoryStream::Read(uint32_t n, void *destination, uint32_t *count)
{
    // Seek and Write keep position_ within length_, so this subtraction cannot underflow. At the
    // end it gives 0.
    const uint32_t got = std::min(n, length_ - position_);
    if (got) {
        std::memcpy(destination, Data() + position_, got);
        position_ += got;
    }
    if (count)
        *count = got;
    return kStreamOk;
}

int32_t MemoryStream::Write(uint32_t n, const void *source, uint32_t *count)
{
    if (count)
        *count = 0;
    if (n == 0)
        return kStreamOk;
    const uint64_t end = uint64_t{position_} + n;
    // The end is checked in 64 bits so that position plus n cannot wrap. Failures still return
    // kStreamOk and show only in the count and the sticky flag.
    if (!source || end > UINT32_MAX || view_) {
        writeFailed_ = true;
        return kStreamOk;
    }
    // Example: length 100, position 90 and a write of 20 grow the buffer to exactly 110. A write
    // that lies inside the length overwrites in place.
    if (end > length_) {
        auto *grown = static_cast<uint8_t *>(KeptRealloc(buffer_, static_cast<size_t>(end)));
        if (!grown) {
            writeFailed_ = true;
            return kStreamOk;
        }
        buffer_ = grown;
        length_ = static_cast<uint32_t>(end);
    }
    std::memcpy(buffer_ + position_, source, n);
    position_ = static_cast<uint32_t>(end);
    if (count)
        *count = n;
    return kStreamOk;
}

int32_t MemoryStream::Seek(int32_t offset, int32_t origin)
{
    int64_t base = 0;
    if (origin == kSeekCurrent)
        base = position_;
    else if (origin == kSeekEnd)
        base = length_;
    else if (origin != kSeekStart)
        return kStreamSeekOutside;
    const int64_t target = base + offset;
    // Seeking to exactly the length is allowed; that positions the stream for an append.
    if (target < 0 || target > int64_t{length_})
        return kStreamSeekOutside;
    position_ = static_cast<uint32_t>(target);
    return kStreamOk;
}

int32_t MemoryStream::Tell(uint32_t *position)
{
    if (position)
        *position = position_;
    return kStreamOk;
}

int32_t MemoryStream::GetLength(uint32_t *length)
{
    if (length)
        *length = length_;
    return kStreamOk;
}

uint8_t *MemoryStream::GetData()
{
    return buffer_;
}

uint8_t *MemoryStream::TakeBuffer()
{
    uint8_t *taken = buffer_;
    buffer_ = nullptr;
    // For a view nothing is taken, and its length and position are left as they were.
    if (taken) {
        length_ = 0;
        position_ = 0;
    }
    return taken;
}
