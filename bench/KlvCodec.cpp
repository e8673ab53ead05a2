// Wrappers of the codec calls that KlvCodec.h describes.
#include "KlvCodec.h"

#include "Timing.h"

#include "jpeg/jpg.h"

namespace klvbench {
namespace {

// Describes the caller's two-byte samples as one rectangle, with the channels of a pixel side by
// side. For example, 2 components and 1524 samples per line give 32 bits per pixel, 1524 * 32 / 8
// = 6096 bytes per line, and 6096 times the line count in all.
JpgRect RectFor(const LosslessFrame &frame, uint16_t *data)
{
    JpgRect rect{};
    rect.width = frame.samplesPerLine;
    rect.height = frame.lines;
    rect.channels = frame.components;
    rect.bitsPerSample = frame.precision;
    rect.bitsPerPixel = frame.components * 16; // two bytes per sample: the benchmarks use P of 9..16
    rect.bytesPerLine = frame.samplesPerLine * rect.bitsPerPixel / 8;
    rect.data = reinterpret_cast<uint8_t *>(data);
    rect.dataSize = rect.bytesPerLine * frame.lines;
    return rect;
}

// On success the caller owns an open reader and must close it with jpgReadEpilog. On any failure
// after the prolog has opened, the reader is closed here and reset to null, so the caller has
// nothing to release. `frame` may be left partly filled when false is returned.
bool OpenLossless(std::span<const uint8_t> stream, JpgHandle &reader, LosslessFrame &frame)
{
    reader = nullptr;
    // The span's size is narrowed to int32_t for the prolog call.
    if (jpgReadPrologFromMemory(stream.data(), static_cast<int32_t>(stream.size()), 0, &reader) != JPG_OK)
        return false;
    uint32_t process = 0;
    // The chain stops at the first query that fails. A stream whose process is not lossless is
    // rejected before its header fields are read.
    const bool ok = jpgReadGetProcess(reader, &process) == JPG_OK && process == JPG_PROCESS_LOSSLESS &&
                    jpgReadGetNumberOfChannels(reader, &frame.components) == JPG_OK &&
                    jpgReadGetBitsPerSample(reader, &frame.precision) == JPG_OK &&
                    jpgReadGetImageSize(reader, &frame.samplesPerLine, &frame.lines) == JPG_OK;
    if (!ok) {
        jpgReadEpilog(reader);
        reader = nullptr;
    }
    return ok;
}

} // namespace

// Opens and closes the reader without decoding any lines; a failure while closing also counts as
// failure.
bool KlvReadFrame(std::span<const uint8_t> stream, LosslessFrame &frame)
{
    JpgHandle reader = nullptr;
    if (!OpenLossless(stream, reader, frame))
        return false;
    return jpgReadEpilog(reader) == JPG_OK;
}

bool KlvDecode(std::span<const uint8_t> stream, std::span<uint16_t> samples, Elapsed &elapsed)
{
    // The stopwatch starts before the prolog, so parsing the header is part of the measured time.
    const Stopwatch watch;
    JpgHandle reader = nullptr;
    LosslessFrame frame;
    if (!OpenLossless(stream, reader, frame))
        return false;
    // Both checks follow from RectFor: it lays out two bytes per sample, and its dataSize must
    // match the span exactly. When either check fails, decoding is skipped but the reader is still
    // closed.
    bool ok = frame.precision > 8 && frame.SampleCount() == samples.size();
    if (ok) {
        JpgRect rect = RectFor(frame, samples.data());
        ok = jpgReadSpatialToRect(reader, &rect, frame.lines) == JPG_OK;
    }
    // The epilog is called first, so the reader is closed even after a failed decode; a decode
    // failure still makes the result false.
    ok = jpgReadEpilog(reader) == JPG_OK && ok;
    elapsed = watch.Read();
    return ok;
}

bool KlvEncode(std::span<const uint16_t> samples, const LosslessFrame &frame, std::vector<uint8_t> &stream,
               Elapsed &elapsed)
{
    // These checks happen before any timing, so a rejected frame returns false and leaves
    // `elapsed` unchanged.
    if (frame.precision <= 8 || frame.SampleCount() != samples.size())
        return false;
    // The writer only reads the rectangle, but JpgRect holds a mutable pointer.
    JpgRect rect = RectFor(frame, const_cast<uint16_t *>(samples.data()));
    const Stopwatch watch;
    JpgHandle writer = nullptr;
    // A failed prolog returns before `elapsed` is written.
    if (jpgWritePrologToMemory(0, &writer) != JPG_OK)
        return false;
    const bool coded = jpgWriteSpatialFromRect(writer, &rect, frame.lines) == JPG_OK;
    uint8_t *out = nullptr;
    uint32_t size = 0;
    // The epilog runs even after a failed coding call, so the writer is always released.
    const bool ended = jpgWriteEpilogToMemory(writer, &out, &size) == JPG_OK;
    elapsed = watch.Read();
    // `stream` is replaced only when the writer hands back a buffer, and that buffer is freed once
    // it has been copied.
    if (out != nullptr) {
        stream.assign(out, out + size);
        jpgWriteFreeBitstream(out);
    }
    return coded && ended && out != nullptr;
}

} // namespace klvbench
