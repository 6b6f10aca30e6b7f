#pragma once
// AVI files as FFmpeg's own decoder gives them, without the program's reader, and the grey
// of a YUV frame by a conversion of the tests' own: what the reader is compared against.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Calls take with every frame of the file's video stream in showing order; false when the
// file or its decoder does not open.
inline bool decodeEveryFrame(const std::string& path, const std::function<void(const AVFrame&)>& take) {
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return false;
    avformat_find_stream_info(fmt, nullptr);
    const int s = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = s >= 0 ? avcodec_find_decoder(fmt->streams[s]->codecpar->codec_id) : nullptr;
    AVCodecContext* dec = codec ? avcodec_alloc_context3(codec) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    const bool opened = dec && avcodec_parameters_to_context(dec, fmt->streams[s]->codecpar) >= 0 &&
                        avcodec_open2(dec, codec, nullptr) >= 0;
    if (opened) {
        const auto drain = [&] {
            while (avcodec_receive_frame(dec, frame) == 0)
                take(*frame);
        };
        while (av_read_frame(fmt, packet) >= 0) {
            if (packet->stream_index == s) avcodec_send_packet(dec, packet);
            av_packet_unref(packet);
            drain();
        }
        avcodec_send_packet(dec, nullptr);
        drain();
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    return opened;
}

// 8-bit YUV in planes of their own.
inline bool isPlanarYuv8(const AVFrame& f) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(f.format));
    return d && !(d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) &&
           (d->flags & AV_PIX_FMT_FLAG_PLANAR) && d->nb_components == 3 && d->comp[0].depth == 8;
}

// Every chroma sample of a planar YUV frame is 128.
inline bool chromaAll128(const AVFrame& f) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(f.format));
    for (int c = 1; c < 3; ++c)
        for (int y = 0; y < AV_CEIL_RSHIFT(f.height, int(d->log2_chroma_h)); ++y)
            for (int x = 0; x < AV_CEIL_RSHIFT(f.width, int(d->log2_chroma_w)); ++x)
                if (f.data[c][y * f.linesize[c] + x] != 128) return false;
    return true;
}

// The luma of a planar YUV frame as grey rows, at the range the stream declares: full as
// it is, limited (16..235) spread over 0..255.
inline std::vector<std::vector<uint8_t>> greyOfLuma(const AVFrame& f) {
    const std::string name = av_get_pix_fmt_name(AVPixelFormat(f.format));
    const bool full = f.color_range == AVCOL_RANGE_JPEG || name.rfind("yuvj", 0) == 0;
    std::vector<std::vector<uint8_t>> rows(size_t(f.height), std::vector<uint8_t>(size_t(f.width)));
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const double v = f.data[0][y * f.linesize[0] + x];
            rows[size_t(y)][size_t(x)] =
                uint8_t(full ? v : std::clamp(std::lround((v - 16) * 255 / 219), 0L, 255L));
        }
    return rows;
}

// An RGB-coded frame converted to red-green-blue by the library alone; its grey rows when
// every pixel has three equal parts, else no rows.
inline std::vector<std::vector<uint8_t>> greyOfRgb(const AVFrame& f) {
    SwsContext* sws = sws_getContext(f.width, f.height, AVPixelFormat(f.format), f.width, f.height,
                                     AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
    if (sws == nullptr) return {};
    std::vector<uint8_t> rgb(size_t(f.width) * size_t(f.height) * 3 + 64);
    uint8_t* planes[4] = {rgb.data(), nullptr, nullptr, nullptr};
    const int lines[4] = {f.width * 3, 0, 0, 0};
    sws_scale(sws, f.data, f.linesize, 0, f.height, planes, lines);
    sws_freeContext(sws);
    std::vector<std::vector<uint8_t>> rows(size_t(f.height), std::vector<uint8_t>(size_t(f.width)));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) {
            const uint8_t* p = rgb.data() + (y * rows[y].size() + x) * 3;
            if (p[0] != p[1] || p[1] != p[2]) return {};
            rows[y][x] = p[0];
        }
    return rows;
}
