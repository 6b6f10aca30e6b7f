#pragma once
// What the AVI reader and writer share of FFmpeg: its log routed into the program log,
// error texts, and owners that free its objects.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cstdint>

#include <memory>
#include <string>

namespace avifile {

// FFmpeg's own complaints go to the program log, not to the terminal; called before
// anything of FFmpeg is used, any number of times.
void routeFFmpegLog();

std::string avError(int code);

// Planar YUV of 8 bits with three planes of their own (yuv420p, yuvj420p, yuv422p ...):
// the formats whose luma plane alone holds a grey frame, with chroma neutral; null for others.
const AVPixFmtDescriptor* planarYuv8(int format);

constexpr uint8_t kNeutralChroma = 128;

struct CodecCloser {
    void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
};
struct FrameCloser {
    void operator()(AVFrame* p) const { av_frame_free(&p); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsCloser {
    void operator()(SwsContext* p) const { sws_freeContext(p); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using SwsPtr = std::unique_ptr<SwsContext, SwsCloser>;

} // namespace avifile
