// The JPEG codec's public interface: the image rectangle, status and process codes, the codec heap,
// the writer calls (lossless and baseline) and the reader calls (lossless line delivery).
// Every operation returns a JpgStatus: JPG_OK (0) on success, one of the JPG_ERR_ codes otherwise.
#ifndef KLV_JPEG_JPG_H
#define KLV_JPEG_JPG_H

#include <cstddef>
#include <cstdint>

// A rectangle of samples. Lines follow each other bytesPerLine apart; the samples of a pixel are adjacent;
// a sample of 8 bits or less takes one byte, a wider one two bytes in host byte order.
struct JpgRect {
    int32_t width;         // samples per line (pixels)
    int32_t height;        // lines
    int32_t bytesPerLine;  // distance between the starts of two lines
    int32_t bitsPerPixel;  // channels x bits per sample rounded up to a multiple of 8
    int32_t channels;      // samples per pixel
    int32_t bitsPerSample; // sample precision P
    uint8_t *data;         // first line
    int32_t dataSize;      // bytes at data; 0 = not stated (the caller vouches for the lines it passes)
};

using JpgStatus = int32_t;

// Status codes. The values are the codec's own and are kept as they are.
inline constexpr JpgStatus JPG_OK = 0;
inline constexpr JpgStatus JPG_ERR_FAILED = static_cast<JpgStatus>(0xC0000000u);
inline constexpr JpgStatus JPG_ERR_NO_MEMORY = static_cast<JpgStatus>(0xC0000008u);
inline constexpr JpgStatus JPG_ERR_INVALID_POINTER = static_cast<JpgStatus>(0xC0000009u);
inline constexpr JpgStatus JPG_ERR_SEEK = static_cast<JpgStatus>(0xC0000019u);
inline constexpr JpgStatus JPG_ERR_WRITE = static_cast<JpgStatus>(0xC000001Du);
inline constexpr JpgStatus JPG_ERR_READ = static_cast<JpgStatus>(0xC000001Eu);
inline constexpr JpgStatus JPG_ERR_INVALID_PARAMETER = static_cast<JpgStatus>(0xC0000057u);
inline constexpr JpgStatus JPG_ERR_UNSUPPORTED = static_cast<JpgStatus>(0xC00000FEu);
inline constexpr JpgStatus JPG_ERR_BAD_STREAM = static_cast<JpgStatus>(0xC0000109u);
inline constexpr JpgStatus JPG_ERR_OPEN = static_cast<JpgStatus>(0xC0000301u);
inline constexpr JpgStatus JPG_ERR_END_OF_DATA = static_cast<JpgStatus>(0xC0000302u);
inline constexpr JpgStatus JPG_ERR_DNL_CONFLICT = static_cast<JpgStatus>(0x80001880u);
inline constexpr JpgStatus JPG_ERR_SEGMENT_LENGTH = static_cast<JpgStatus>(0x80001881u);
// A content write into a complete segment, or a reserved marker met by the reader (all bits set).
inline constexpr JpgStatus JPG_SEGMENT_COMPLETE = -1;

// Process codes reported by jpgReadGetProcess.
inline constexpr uint32_t JPG_PROCESS_BASELINE = 0x8000;    // SOF0
inline constexpr uint32_t JPG_PROCESS_EXTENDED = 0x4000;    // SOF1
inline constexpr uint32_t JPG_PROCESS_PROGRESSIVE = 0x2000; // SOF2
inline constexpr uint32_t JPG_PROCESS_LOSSLESS = 0x1000;    // SOF3

// Processor feature bits returned by jpgGetCpuFeatures.
inline constexpr uint32_t JPG_CPU_MMX = 1;
inline constexpr uint32_t JPG_CPU_SSE = 2;
inline constexpr uint32_t JPG_CPU_SSE2 = 4;

struct JpgContext;
using JpgHandle = JpgContext *;

// Codec heap: the one allocator of every block the codec owns or hands out. Blocks are not zero-filled.
void *jpgAlloc(size_t bytes);
void *jpgRealloc(void *block, size_t bytes); // a null block allocates
JpgStatus jpgFree(void *block);

// Processor features (JPG_CPU_ bits), probed once per process; 0 on processors other than x86.
uint32_t jpgGetCpuFeatures();

// Writer. An encoding is: prolog; optionally the channel count; one or more frame-writing calls until all
// lines are written; epilog; jpgWriteFreeBitstream once the caller has copied the stream.
JpgStatus jpgWritePrologToMemory(uint32_t options, JpgHandle *outHandle);
JpgStatus jpgWriteSetNumberOfChannels(JpgHandle handle, int32_t channels);
// Lossless (SOF3, predictor 1) coding of `lines` further lines of rect.
JpgStatus jpgWriteSpatialFromRect(JpgHandle handle, const JpgRect *rect, int32_t lines);
// Baseline (SOF0, quality 90, 4:2:0 for colour) coding of `lines` further lines of rect: 8-bit samples,
// one grey channel or three channels in the order blue, green, red.
JpgStatus jpgWriteFromRect(JpgHandle handle, const JpgRect *rect, int32_t lines);
// Ends the encoding, hands out the stream (also after a failure) and releases the context.
JpgStatus jpgWriteEpilogToMemory(JpgHandle handle, uint8_t **outBuffer, uint32_t *outSize);
JpgStatus jpgWriteFreeBitstream(uint8_t *buffer);

// Reader. Opens a stream held in memory, reports its frame and delivers lossless lines.
JpgStatus jpgReadPrologFromMemory(const uint8_t *data, int32_t size, uint32_t flags, JpgHandle *outHandle);
JpgStatus jpgReadGetProcess(JpgHandle handle, uint32_t *outProcess);
JpgStatus jpgReadGetNumberOfChannels(JpgHandle handle, int32_t *outChannels);
JpgStatus jpgReadGetBitsPerSample(JpgHandle handle, int32_t *outBits);
JpgStatus jpgReadGetImageSize(JpgHandle handle, int32_t *outWidth, int32_t *outHeight);
JpgStatus jpgReadSpatialToRect(JpgHandle handle, JpgRect *rect, int32_t lines);
JpgStatus jpgReadEpilog(JpgHandle handle);

#endif
