// Stream: the abstract byte stream of the library, with chunked copying and progress reporting.
#ifndef KLV_TIFF_STREAM_H
#define KLV_TIFF_STREAM_H

#include "tiff/BaseObject.h"

#include <cstdint>

constexpr int32_t kStreamOk = 0;
constexpr int32_t kStreamNoMemory = 8;      // a buffer could not be allocated or grown
constexpr int32_t kStreamSeekOutside = 165; // a Seek outside [0, length]

constexpr int32_t kSeekCurrent = 0;
constexpr int32_t kSeekStart = 1;
constexpr int32_t kSeekEnd = 2;

constexpr int32_t kProgressAtEnd = 1; // report once, when the copy reaches the end of the source
constexpr int32_t kProgressEveryChunk = 2;

// percent of the source consumed, the user data, and a flag the callback sets to cancel the copy.
using ProgressCallback = int32_t (*)(uint32_t percent, void *userData, int32_t *cancel);

constexpr uint32_t kCopyChunk = 65536;

class Stream : public BaseObject {
public:
    explicit Stream(uint32_t kind) : BaseObject(kind) {}

    virtual int32_t Open();
    virtual int32_t Read(uint32_t n, void *destination, uint32_t *count) = 0;
    virtual int32_t Write(uint32_t n, const void *source, uint32_t *count) = 0;
    virtual int32_t Seek(int32_t offset, int32_t origin) = 0;
    virtual int32_t Tell(uint32_t *position) = 0;
    virtual int32_t GetLength(uint32_t *length) = 0;
    virtual int32_t Abort(int32_t ignored);
    // Copies min(n, what is left in source) bytes from the source's position to this stream's position.
    virtual int32_t CopyFrom(uint32_t n, Stream *source);
    virtual int32_t SetProgressCallback(ProgressCallback callback, int32_t mode, void *userData);
    virtual int32_t IsAborted() const;

private:
    ProgressCallback progress_ = nullptr;
    int32_t progressMode_ = 0;
    void *userData_ = nullptr;
    int32_t aborted_ = 0;
};

#endif
