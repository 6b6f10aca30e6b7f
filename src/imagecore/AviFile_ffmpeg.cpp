/*
 * Sends FFmpeg's log lines of error severity or worse to the program log, installing the callback
 * once however often it is asked; turns FFmpeg error codes into text; and tells 8-bit planar YUV
 * formats with three planes of their own from all other formats.
 */
#include "imagecore/AviFile_ffmpeg.h"

#include <cstdarg>

#include "platform/base/Log.h"

namespace avifile {

namespace {

// Its worker threads log too; LogPrintf shares nothing with other callers but the file
// name set at start-up.
void logCallback(void* avcl, int level, const char* format, va_list args) {
    // FFmpeg's log levels grow less severe as they rise, so warnings and chatter are dropped here.
    if (level > AV_LOG_ERROR) return;
    char line[1024];
    int prefix = 1;
    av_log_format_line2(avcl, level, format, args, line, sizeof line, &prefix);
    LogPrintf("ffmpeg: %s", line);
}

} // namespace

void routeFFmpegLog() {
    // A function-local static is initialised once, even when threads race, so the callback is set
    // just once.
    static const bool done = [] {
        av_log_set_callback(logCallback);
        return true;
    }();
    (void)done;
}

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

const AVPixFmtDescriptor* planarYuv8(int format) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(format));
    constexpr uint64_t kOther = AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM |
                                AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_ALPHA | AV_PIX_FMT_FLAG_BE |
                                AV_PIX_FMT_FLAG_FLOAT;
    if (d == nullptr || !(d->flags & AV_PIX_FMT_FLAG_PLANAR) || (d->flags & kOther) || d->nb_components != 3)
        return nullptr;
    // Component c must sit alone in plane c, at 8 bits, one byte per pixel, unshifted: yuv420p
    // passes, while yuv420p10le fails on its depth of 10.
    for (int c = 0; c < 3; ++c)
        if (d->comp[c].plane != c || d->comp[c].depth != 8 || d->comp[c].step != 1 || d->comp[c].shift != 0)
            return nullptr;
    return d;
}

} // namespace avifile
