// Codec heap, context lifetime and the byte stream shared by the writer and the reader.
#include "jpeg/jpgShare.h"

#include "jpeg/jpgWVLC.h"
#include "memory/KeptBlocks.h"

#include <cstdlib>
#include <cstring>
#include <new>

// The codec heap is the library's: its large blocks (the streams) are kept for the next conversion.
void *jpgAlloc(size_t bytes)
{
    return KeptAlloc(bytes);
}

void *jpgRealloc(void *block, size_t bytes)
{
    return KeptRealloc(block, bytes);
}

JpgStatus jpgFree(void *block)
{
    KeptRelease(block);
    return JPG_OK;
}

JpgContext *jpgCreateContext()
{
    // The record comes from the codec heap; a failed allocation gives no context.
    void *memory = jpgAlloc(sizeof(JpgContext));
    if (memory == nullptr)
        return nullptr;
    // Value-initialisation empties every table slot, previous DC, code table, count and stream flag.
    auto *context = new (memory) JpgContext{};
    // jpgValidateContext accepts a handle only when this tag and the record's size both match.
    context->tag = kJpgContextTag;
    context->size = sizeof(JpgContext);
    return context;
}

JpgContext *jpgValidateContext(JpgHandle handle)
{
    if (handle == nullptr || handle->tag != kJpgContextTag || handle->size != sizeof(JpgContext))
        return nullptr;
    return handle;
}

JpgStatus jpgDestroyContext(JpgContext *context)
{
    // The reader's state is released through its hook first, before the table slots and buffers it
    // may refer to.
    if (context->destroyReader != nullptr)
        context->destroyReader(context);
    for (auto &slotClass : context->huff)
        for (JpgHuffSlot &slot : slotClass)
            jpgReleaseHuffSlot(&slot);
    jpgFree(context->losslessCodes);
    context->losslessCodes = nullptr;
    jpgFree(context->previousLine);
    context->previousLine = nullptr;
    jpgStreamClose(&context->stream); // the output buffer may have been handed out: not released here
    // Tag and size are cleared before the destructor runs and the block is released.
    context->tag = 0;
    context->size = 0;
    context->~JpgContext();
    return jpgFree(context);
}

void jpgStreamOpenSink(JpgStream *stream)
{
    // Only the memory bit of the previous mode survives. A freeBits of 32 marks the bit
    // accumulator empty.
    stream->mode = (stream->mode & kJpgStreamMemory) | kJpgStreamWriting;
    stream->growth = kJpgGrowthStep;
    stream->buffer = nullptr;
    stream->capacity = 0;
    stream->size = 0;
    stream->staged = 0;
    stream->accumulator = 0;
    stream->freeBits = 32;
    stream->error = 0;
}

void jpgStreamOpenSource(JpgStream *stream, const uint8_t *data, size_t size)
{
    stream->mode = kJpgStreamMemory | kJpgStreamReading;
    // The caller's bytes are referenced, not copied, so they must stay valid while the source is
    // read.
    stream->base = data;
    stream->size = size;
    stream->position = 0;
    stream->staged = 0;
    stream->error = 0;
}

JpgStatus jpgStreamWriteOut(JpgStream *stream, const uint8_t *bytes, size_t n)
{
    if (stream->error != 0)
        return JPG_ERR_WRITE;
    // One growth step is enough because writes are at most 4096 bytes and the step is 65536. For
    // example, capacity 65536, size 65000 and n 1000 grows the buffer to 131072. On failure the
    // old buffer is released and the error state makes every later write fail.
    if (stream->capacity - stream->size < n) {
        const size_t capacity = stream->capacity + stream->growth;
        void *grown = jpgRealloc(stream->buffer, capacity);
        if (grown == nullptr) {
            jpgFree(stream->buffer);
            stream->buffer = nullptr;
            stream->error = 2;
            return JPG_ERR_WRITE;
        }
        stream->buffer = static_cast<uint8_t *>(grown);
        stream->capacity = capacity;
    }
    std::memcpy(stream->buffer + stream->size, bytes, n);
    stream->size += n;
    return JPG_OK;
}

JpgStatus jpgStreamFlush(JpgStream *stream)
{
    // The staged count is cleared before the transfer so a failed write is not sent again. With
    // nothing staged, an earlier failure is still reported.
    const size_t staged = stream->staged;
    stream->staged = 0;
    if (staged == 0)
        return stream->error != 0 ? JPG_ERR_WRITE : JPG_OK;
    return jpgStreamWriteOut(stream, stream->staging, staged);
}

size_t jpgStreamRead(JpgStream *stream, uint8_t *destination, size_t n)
{
    // A position at or past the end, which a seek may leave, reads zero bytes.
    if (stream->position >= stream->size)
        return 0;
    const size_t left = stream->size - stream->position;
    const size_t count = n < left ? n : left;
    std::memcpy(destination, stream->base + stream->position, count);
    stream->position += count;
    return count;
}

JpgStatus jpgStreamSeek(JpgStream *stream, int64_t offset, int origin, size_t *newPosition)
{
    int64_t from = 0;
    if (origin == 1)
        from = static_cast<int64_t>(stream->position);
    else if (origin == 2)
        from = static_cast<int64_t>(stream->size);
    else if (origin != 0)
        return JPG_ERR_INVALID_PARAMETER;
    // Both operands are below 2^62 in practice; refuse anything that could overflow or go negative.
    if ((offset < 0 && from < -offset) || (offset > 0 && offset > INT64_MAX - from))
        return JPG_ERR_SEEK;
    stream->position = static_cast<size_t>(from + offset);
    if (newPosition != nullptr)
        *newPosition = stream->position;
    return JPG_OK;
}

void jpgStreamClose(JpgStream *stream)
{
    // The sink's output buffer is left as it is, since it may have been handed out.
    stream->staged = 0;
    stream->mode = 0;
}
