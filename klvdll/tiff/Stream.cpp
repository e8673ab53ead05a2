// The stream operations shared by every stream: chunked copying with progress, abort.
#include "tiff/Stream.h"

#include <algorithm>
#include <memory>
#include <new>

int32_t Stream::Open()
{
    return kStreamOk;
}

int32_t Stream::Abort(int32_t)
{
    // Only sets the flag that IsAborted reports; it does not stop a copy by itself.
    aborted_ = 1;
    return kStreamOk;
}

int32_t Stream::IsAborted() const
{
    return aborted_;
}

int32_t Stream::SetProgressCallback(ProgressCallback callback, int32_t mode, void *userData)
{
    progress_ = callback;
    progressMode_ = mode;
    userData_ = userData;
    return kStreamOk;
}

int32_t Stream::CopyFrom(uint32_t n, Stream *source)
{
    uint32_t position = 0, length = 0;
    source->Tell(&position);
    source->GetLength(&length);
    // Only the bytes between the source's position and its end are copied. Example: n 100000 with
    // 30000 left copies 30000, in chunks of at most 64 KiB.
    uint32_t remaining = std::min(n, length > position ? length - position : 0u);
    uint32_t chunk = std::min(remaining, kCopyChunk);
    if (remaining == 0)
        return kStreamOk;

    // nothrow new turns an allocation failure into a status code instead of an exception.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[chunk]);
    if (!buffer)
        return kStreamNoMemory;

    int32_t status = kStreamOk;
    int32_t cancel = 0;
    while (remaining > 0 && cancel == 0) {
        uint32_t got = 0;
        if ((status = source->Read(chunk, buffer.get(), &got)) != kStreamOk)
            break;
        if (got == 0)
            break; // a source that delivers nothing would otherwise keep the loop going forever
        uint32_t put = 0;
        if ((status = Write(got, buffer.get(), &put)) != kStreamOk)
            break;
        // A short write, which MemoryStream reports with status 0, becomes kStreamNoMemory here.
        if (put != got) {
            status = kStreamNoMemory;
            break;
        }
        if (progress_) {
            uint32_t p = 0, s = 0;
            source->Tell(&p);
            source->GetLength(&s);
            // In at-end mode the callback fires only once the source's position reaches its
            // length.
            if (progressMode_ == kProgressEveryChunk || (progressMode_ == kProgressAtEnd && p == s)) {
                // 64-bit product: p × 100 passes 32 bits beyond 42 MB.
                const uint32_t percent = s ? static_cast<uint32_t>(uint64_t{p} * 100 / s) : 100;
                if ((status = progress_(percent, userData_, &cancel)) != kStreamOk)
                    break;
                // Cancel marks both streams aborted. The loop then ends at its condition, with
                // status still kStreamOk.
                if (cancel) {
                    Abort(0);
                    source->Abort(0);
                }
            }
        }
        remaining -= got;
        // The last chunk shrinks to what remains, so the copy never reads more than the n bytes it
        // was asked for.
        chunk = std::min(remaining, kCopyChunk);
    }
    return status;
}
