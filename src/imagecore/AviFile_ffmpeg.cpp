#include "imagecore/AviFile_ffmpeg.h"

#include <cstdarg>

#include "platform/base/Log.h"

namespace avifile {

namespace {

// Its worker threads log too; LogPrintf shares nothing with other callers but the file
// name set at start-up.
void logCallback(void* avcl, int level, const char* format, va_list args) {
    if (level > AV_LOG_ERROR) return;
    char line[1024];
    int prefix = 1;
    av_log_format_line2(avcl, level, format, args, line, sizeof line, &prefix);
    LogPrintf("ffmpeg: %s", line);
}

} // namespace

void routeFFmpegLog() {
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

} // namespace avifile
