#pragma once
// Frames that tell themselves apart after lossy coding, and a file of sound alone, for
// the AVI tests.

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstdint>
#include <string>

#include "support/ImageTestSupport.h"

// Grey frame i: a pattern unique to i with a bright 4-pixel bar at column 4 i.
inline void barFrame(CZZimage& image, int width, int height, int i) {
    fillGrey(image, width, height, [&](int x, int y) {
        if (x >= 4 * i && x < 4 * i + 4) return 250;
        return (x + 3 * y + 7 * i) % 120;
    });
}

// The column whose pixels are brightest on average.
inline int brightestColumn(const CZZimage& image) {
    int best = 0;
    long bestSum = -1;
    for (int x = 0; x < image.width(); ++x) {
        long sum = 0;
        for (int y = 0; y < image.height(); ++y)
            sum += image.row(y)[x];
        if (sum > bestSum) {
            bestSum = sum;
            best = x;
        }
    }
    return best;
}

// An AVI whose only stream is 16-bit PCM sound, made with FFmpeg itself.
inline void writeAudioOnlyAvi(const std::string& path) {
    AVFormatContext* fmt = nullptr;
    ASSERT_GE(avformat_alloc_output_context2(&fmt, nullptr, "avi", path.c_str()), 0);
    AVStream* st = avformat_new_stream(fmt, nullptr);
    ASSERT_NE(st, nullptr);
    st->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    st->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
    st->codecpar->sample_rate = 8000;
    av_channel_layout_default(&st->codecpar->ch_layout, 1);
    st->codecpar->bits_per_coded_sample = 16;
    st->codecpar->block_align = 2;
    st->time_base = AVRational{1, 8000};
    ASSERT_GE(avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE), 0);
    ASSERT_GE(avformat_write_header(fmt, nullptr), 0);
    AVPacket* pkt = av_packet_alloc();
    for (int i = 0; i < 4; ++i) {
        ASSERT_GE(av_new_packet(pkt, 800), 0);
        std::fill(pkt->data, pkt->data + 800, uint8_t(i));
        pkt->pts = pkt->dts = i * 400;
        pkt->stream_index = st->index;
        ASSERT_GE(av_write_frame(fmt, pkt), 0);
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    av_write_trailer(fmt);
    avio_closep(&fmt->pb);
    avformat_free_context(fmt);
}
