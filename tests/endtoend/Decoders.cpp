/*
 * Decodes a QRF file's images for the tests. DecodeBaseline runs libjpeg-turbo into interleaved
 * RGB, routing its errors through longjmp, and without libjpeg it always returns false.
 * DecodeLossless uses the library's jpg reader in order: prolog, header queries, one spatial read
 * into 16-bit samples, then epilog. Psnr compares byte images.
 */
#include "Decoders.h"

#include "jpeg/jpg.h"

#include <cmath>
#include <csetjmp>
#include <cstdio>

#if KLV_HAVE_LIBJPEG
#include <jpeglib.h>

namespace {

struct ErrorManager {
    // base must stay the first member, so the jpeg_error_mgr pointer held by libjpeg can be cast
    // back to the whole ErrorManager in OnError.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void OnError(j_common_ptr info)
{
    // This replaces libjpeg's default error_exit, which would end the process, with a jump back to
    // the setjmp in DecodeBaseline.
    std::longjmp(reinterpret_cast<ErrorManager *>(info->err)->jump, 1);
}

} // namespace

bool DecodeBaseline(std::span<const uint8_t> jpeg, DecodedPicture &picture)
{
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnError;
    // setjmp returns nonzero only when arriving here through OnError. The decompressor is then
    // destroyed and the decode fails.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    // Forcing RGB output makes every row width × 3 bytes whatever the stream holds. components
    // still reports the stream's own count.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    picture.width = static_cast<int>(info.output_width);
    picture.height = static_cast<int>(info.output_height);
    picture.components = info.num_components;
    picture.rgb.resize(size_t(picture.width) * picture.height * 3);
    while (info.output_scanline < info.output_height) {
        // Each call writes one scanline straight into its row of picture.rgb.
        JSAMPROW row = &picture.rgb[size_t(info.output_scanline) * picture.width * 3];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}
#else
bool DecodeBaseline(std::span<const uint8_t>, DecodedPicture &)
{
    return false;
}
#endif

bool DecodeLossless(std::span<const uint8_t> jpeg, DecodedLossless &image)
{
    JpgHandle reader = nullptr;
    if (jpgReadPrologFromMemory(jpeg.data(), static_cast<int32_t>(jpeg.size()), 0, &reader) != JPG_OK) {
        return false;
    }
    uint32_t process = 0;
    // The conditions short-circuit: any failed query or a non-lossless process leaves ok false. p
    // > 8 is required because the output rectangle holds 16-bit samples.
    bool ok = jpgReadGetProcess(reader, &process) == JPG_OK && process == JPG_PROCESS_LOSSLESS &&
              jpgReadGetNumberOfChannels(reader, &image.nf) == JPG_OK &&
              jpgReadGetBitsPerSample(reader, &image.p) == JPG_OK &&
              jpgReadGetImageSize(reader, &image.x, &image.y) == JPG_OK && image.p > 8;
    if (ok) {
        image.samples.assign(size_t(image.x) * image.nf * image.y, 0);
        JpgRect rect{};
        rect.width = image.x;
        rect.height = image.y;
        rect.channels = image.nf;
        rect.bitsPerSample = image.p;
        rect.bitsPerPixel = 16 * image.nf;
        // Two bytes per sample. For X=868 and Nf=2 a line is 2 × 2 × 868 = 3472 bytes.
        rect.bytesPerLine = 2 * image.nf * image.x;
        rect.data = reinterpret_cast<uint8_t *>(image.samples.data());
        // dataSize is in bytes, twice the number of uint16 samples.
        rect.dataSize = static_cast<int32_t>(image.samples.size() * 2);
        ok = jpgReadSpatialToRect(reader, &rect, image.y) == JPG_OK;
    }
    // The epilog runs whenever the prolog succeeded, so the reader is released even when ok is
    // false.
    return jpgReadEpilog(reader) == JPG_OK && ok;
}

double Psnr(std::span<const uint8_t> a, std::span<const uint8_t> b)
{
    double sum = 0;
    // Only the common length is summed, but the mean divides by a's full size. For example, every
    // byte off by 5 gives MSE 25 and 10·log10(65025/25) ≈ 34.15 dB.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    if (sum == 0 || a.empty()) {
        return 1000;
    }
    return 10 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}
