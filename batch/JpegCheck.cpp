// libjpeg reports errors through a callback that must not return: it jumps back here. Warnings (a stream
// cut short, corrupt data that libjpeg recovers from) count as failures too: a whole stream has none.
#include "JpegCheck.h"
#include "QrfCheck.h"

#if KLV_HAVE_LIBJPEG
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace batch {
namespace {

struct Errors {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr info)
{
    Errors* errors = reinterpret_cast<Errors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void OnMessage(j_common_ptr info, int level)
{
    Errors* errors = reinterpret_cast<Errors*>(info->err);
    if (level < 0 && errors->base.num_warnings++ == 0)
        (*info->err->format_message)(info, errors->message); // the first warning says most
}

} // namespace

bool ChecksJpegImages()
{
    return true;
}

std::string CheckBaselineJpeg(std::span<const uint8_t> jpeg)
{
    if (jpeg.empty())
        return "no data";
    jpeg_decompress_struct info{};
    Errors errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnError;
    errors.base.emit_message = OnMessage;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return errors.message;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    // Every block's entropy-coded data is read whatever the scale: at an eighth, the inverse transform
    // and the colour conversion (which cannot find anything wrong with data that decoded) cost little.
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&info);
    // From libjpeg's own pool, which it frees whichever way the decoding ends (a jump skips destructors).
    JSAMPARRAY line = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                info.output_width * info.output_components, 1);
    while (info.output_scanline < info.output_height)
        jpeg_read_scanlines(&info, line, 1);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return errors.base.num_warnings == 0 ? std::string() : std::string(errors.message);
}

} // namespace batch
#else
namespace batch {

bool ChecksJpegImages()
{
    return false;
}

std::string CheckBaselineJpeg(std::span<const uint8_t>)
{
    return {};
}

} // namespace batch
#endif
