/*
 * Checks the synthetic sound input and its helpers. The Doppler generator shapes its top frequency
 * and fills the first channel deterministically from a seed. SyntheticAudioDevice paces frames by
 * an injected clock and drops what is not read in time. WAV files load as a resampled, looping
 * first channel, or are refused with a reason. Settings are read from the profile and clamped, and
 * FrameRing wraps and drops. Most tests pass a clock lambda reading a local `now`, so time moves
 * only when the test advances it.
 */
#include "platform/sound/SyntheticDoppler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <sys/stat.h>

#include "platform/sound/Ctav1.h"
#include "platform/sound/FrameRing.h"
#include "support/LogCapture.h"
#include "support/ScopedProfile.h"
#include "support/TempDir.h"

using namespace sound;

namespace {

// Builds a canonical 44-byte PCM WAV image: 16-bit samples, RIFF size 36 + data, byte rate rate *
// channels * 2, block align channels * 2. The samples are copied as the int16 values lie in
// memory.
std::string wavBytes(int channels, int rate, const std::vector<int16_t>& interleaved) {
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    const uint32_t data = uint32_t(interleaved.size() * 2);
    std::string s = "RIFF" + u32(36 + data) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(uint16_t(channels)) +
                    u32(uint32_t(rate)) + u32(uint32_t(rate * channels * 2)) + u16(uint16_t(channels * 2)) +
                    u16(16) + "data" + u32(data);
    s.append(reinterpret_cast<const char*>(interleaved.data()), data);
    return s;
}

} // namespace

// With trough 0.25 the floor is 0.25 * 4000 = 1000. The beat peaks at 0.15 s and again 2 s later.
// By 0.4 s it has decayed one e-fold towards the floor: 1000 + 3000 * e^-1.
TEST(SyntheticDoppler, TopFrequencyFollowsTheBeat) {
    SyntheticDopplerSettings s;
    s.topFrequency = 4000.0;
    s.trough = 0.25;
    SyntheticDoppler gen(s, 96000);
    EXPECT_DOUBLE_EQ(gen.maxFrequencyAt(0.0), 1000.0);
    EXPECT_DOUBLE_EQ(gen.maxFrequencyAt(0.15), 4000.0);
    EXPECT_DOUBLE_EQ(gen.maxFrequencyAt(2.15), 4000.0);
    EXPECT_NEAR(gen.maxFrequencyAt(0.4), 1000.0 + 3000.0 * std::exp(-1.0), 1e-9);
    // A pulse rate of zero turns the beat off, so the top frequency stays at its peak.
    s.pulseRate = 0.0;
    EXPECT_DOUBLE_EQ(SyntheticDoppler(s, 96000).maxFrequencyAt(0.3), 4000.0);
}

TEST(SyntheticDoppler, SameSeedSameSignalInTheFirstChannelOnly) {
    SyntheticDopplerSettings s;
    SyntheticDoppler a(s, 48000), b(s, 48000);
    std::vector<int16_t> fa(2 * 1000), fb(2 * 1000);
    a.generate(fa.data(), 1000, 2);
    // The same 1000 frames in two calls: 300 frames, then 700 written at offset 600, which is 300
    // frames times 2 channels.
    b.generate(fb.data(), 300, 2);
    b.generate(fb.data() + 600, 700, 2);
    // A signal generated in pieces is the same signal (up to rounding of the phases).
    for (size_t i = 0; i < fa.size(); ++i)
        ASSERT_NEAR(fa[i], fb[i], 1) << i;
    double power = 0.0;
    for (int i = 0; i < 1000; ++i) {
        // The second channel is always silent. The first channel's RMS has to come within 25 % of
        // the configured level.
        EXPECT_EQ(fa[2 * i + 1], 0);
        power += double(fa[2 * i]) * fa[2 * i];
    }
    EXPECT_NEAR(std::sqrt(power / 1000), s.level, 0.25 * s.level);
    s.seed = 2;
    SyntheticDoppler c(s, 48000);
    std::vector<int16_t> fc(2 * 1000);
    c.generate(fc.data(), 1000, 2);
    // Another seed must give a different signal.
    EXPECT_NE(fa, fc);
}

// Blocks arrive at device rate / 4096 per second on the stand-in's clock, at both rates.
TEST(SyntheticAudioDevice, BlocksArriveAtTheBlockRate) {
    for (const int refused : {0, 96000}) {
        SCOPED_TRACE(refused);
        double now = 100.0;
        // The device asks this lambda for the time, so `now` alone decides how many frames have
        // arrived.
        SyntheticAudioDevice device({}, [&now] { return now; });
        // Wraps the synthetic device and rejects one rate with -1. With 96000 rejected, Ctav1
        // falls back to 48000; with 0 nothing is rejected.
        struct Refusing : AudioDevice {
            AudioDevice& d;
            int refused;
            Refusing(AudioDevice& d, int r) : d(d), refused(r) {}
            std::vector<std::string> inputDevices() override { return d.inputDevices(); }
            int openDefaultInput(int rate, int ch, std::unique_ptr<AudioStream>* out) override {
                return rate == refused ? -1 : d.openDefaultInput(rate, ch, out);
            }
            std::string errorText(int c) override { return d.errorText(c); }
            bool isSynthetic() const override { return true; }
        } dev(device, refused);
        LogCapture log;
        Ctav1 tav(dev);
        ASSERT_TRUE(tav.init(1));
        EXPECT_TRUE(tav.isSynthetic());
        tav.Start();
        std::vector<int16_t> block(512);
        int blocks = 0;
        // One thousand 1 ms steps make one second. That gives int(96000 / 4096) = 23 blocks at
        // 96000, and int(48000 / 4096) = 11 at 48000.
        for (int ms = 0; ms < 1000; ++ms) {
            now += 0.001;
            while (tav.IsDataReady(0)) {
                tav.getalldata(block.data(), 0);
                ++blocks;
            }
        }
        EXPECT_EQ(blocks, int(tav.deviceRate() / 4096.0)) << "1 s at " << tav.deviceRate() << " Hz";
        EXPECT_EQ(tav.deviceRate(), refused == 96000 ? 48000 : 96000);
    }
}

TEST(SyntheticAudioDevice, FramesNotReadInTimeAreLost) {
    double now = 0.0;
    SyntheticAudioDevice device({}, [&now] { return now; });
    std::unique_ptr<AudioStream> stream;
    ASSERT_EQ(device.openDefaultInput(96000, 2, &stream), 0);
    // Frames accrue only from start(), so available stays 0 until then.
    EXPECT_EQ(stream->available(), 0u) << "nothing before start";
    stream->start();
    now = 0.01;
    // 0.01 s at 96000 Hz is 960 frames.
    EXPECT_EQ(stream->available(), 960u);
    now = 10.0;
    // Ten seconds would be 960000 frames, but the backlog is capped at kBacklogFrames and older
    // frames are lost.
    EXPECT_EQ(stream->available(), SyntheticAudioDevice::kBacklogFrames);
    std::vector<int16_t> frames(2 * 100);
    EXPECT_EQ(stream->read(frames.data(), 100), 100u);
    EXPECT_EQ(stream->available(), SyntheticAudioDevice::kBacklogFrames - 100);
}

TEST(WavFile, FirstChannelResampledAndLooped) {
    TempDir dir;
    // Stereo at 48000: first channel 0, 100, 200, ...; second channel -5.
    std::vector<int16_t> frames;
    for (int i = 0; i < 10; ++i)
        frames.insert(frames.end(), {int16_t(100 * i), int16_t(-5)});
    const std::string path = dir.write("beat.wav", wavBytes(2, 48000, frames));
    std::vector<int16_t> out;
    std::string why;
    ASSERT_TRUE(readWavFirstChannel(path, 96000, &out, &why)) << why;
    // 10 frames at 48000 become 20 at 96000. New values are interpolated linearly (out[1] = 50,
    // halfway between 0 and 100), and the last sample, 900, is held for out[19].
    ASSERT_EQ(out.size(), 20u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 50);
    EXPECT_EQ(out[2], 100);
    EXPECT_EQ(out[19], 900);

    SyntheticDopplerSettings s;
    s.wavFile = path;
    double now = 0.0;
    SyntheticAudioDevice device(s, [&now] { return now; });
    std::unique_ptr<AudioStream> stream;
    ASSERT_EQ(device.openDefaultInput(48000, 2, &stream), 0);
    stream->start();
    // At 48000 the file stays 10 samples long, so 12 frames cover one loop plus two. got[18] is
    // frame 9's first channel, got[19] its silent second channel, and got[20] frame 10, which is
    // the file's first sample again.
    now = 12.0 / 48000;
    std::vector<int16_t> got(24);
    ASSERT_EQ(stream->read(got.data(), 12), 12u);
    EXPECT_EQ(got[18], 900);
    EXPECT_EQ(got[19], 0);
    EXPECT_EQ(got[20], 0) << "the file loops";
}

TEST(WavFile, BadFilesAreRefusedWithAReason) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        const char* why;
    };
    std::string eightBit = wavBytes(1, 8000, {1, 2});
    // Offset 34 of the header is the bits-per-sample field, set here to 8.
    eightBit[34] = 8;
    // A data chunk of one byte holds no whole sample.
    std::string oneByte = wavBytes(1, 8000, {});
    // The data size is the header's last four bytes when there are no samples. Setting it to 1 and
    // appending one byte gives an odd-sized chunk.
    oneByte[oneByte.size() - 4] = 1;
    oneByte += '\x07';
    const Case cases[] = {
        {"missing.wav", "", "the file cannot be opened"},
        {"text.wav", "hello, this is not a sound file", "not a WAV file"},
        {"eight.wav", eightBit, "not 16-bit PCM"},
        {"empty.wav", wavBytes(1, 8000, {}), "no samples"},
        {"onebyte.wav", oneByte, "no samples"},
        {"slow.wav", wavBytes(1, 1, std::vector<int16_t>(1000, 7)), "too long at the capture rate"},
    };
    for (const Case& c : cases) {
        // Cases with no bytes are only given a path and never written, so the file is missing.
        const std::string path = c.bytes.empty() ? dir.file(c.name) : dir.write(c.name, c.bytes);
        std::vector<int16_t> out;
        std::string why;
        EXPECT_FALSE(readWavFirstChannel(path, 96000, &out, &why)) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
    }
    // A pipe under the file's name would hold the program in open() for good.
    const std::string fifo = dir.file("pipe.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<int16_t> out;
    std::string why;
    EXPECT_FALSE(readWavFirstChannel(fifo, 96000, &out, &why));
    EXPECT_EQ(why, "the file cannot be opened");
}

TEST(WavFile, UnreadableFileLeavesTheInputClosed) {
    LogCapture log;
    SyntheticDopplerSettings s;
    s.wavFile = "/nonexistent/beat.wav";
    SyntheticAudioDevice device(s);
    Ctav1 tav(device);
    // init fails when the file cannot be read, and openProblem keeps the same text that went to
    // the log.
    EXPECT_FALSE(tav.init(1));
    EXPECT_TRUE(log.contains("cannot read /nonexistent/beat.wav: the file cannot be opened"));
    // The user is told of the file, not of a missing board.
    EXPECT_EQ(tav.openProblem(), "cannot read /nonexistent/beat.wav: the file cannot be opened");
}

TEST(SyntheticDopplerSettings, ChosenBySettingAndBroughtIntoRange) {
    LogCapture log;
    ScopedProfile profile;
    // always=1 selects the synthetic source. A trough of 3 lies above 1, so it is clamped to 1 and
    // logged. An snr of "nan" is replaced by -20.
    theProfile.WriteString("synthetic doppler", "always", "1");
    theProfile.WriteString("synthetic doppler", "trough", "3");
    theProfile.WriteString("synthetic doppler", "snr", "nan");
    const SyntheticDopplerSettings s = loadSyntheticDopplerSettings();
    EXPECT_EQ(s.trough, 1.0);
    EXPECT_EQ(s.snr, -20.0);
    EXPECT_TRUE(log.contains("synthetic doppler: trough out of range, 1 used\n"));
    const std::unique_ptr<AudioDevice> device = openSoundDevice();
    EXPECT_TRUE(device->isSynthetic());
    EXPECT_TRUE(log.contains("sound: the settings ask for the synthetic Doppler signal"));
}

TEST(FrameRing, WrapsDropsWhatDoesNotFitAndSpreadsMono) {
    // Four frames of two channels. After 3 frames are written and 2 read, one frame is unread and
    // three frames of space remain.
    FrameRing ring(4, 2);
    const int16_t a[] = {1, -1, 2, -2, 3, -3};
    EXPECT_EQ(ring.write(a, 3), 3u);
    int16_t out[8] = {};
    EXPECT_EQ(ring.read(out, 2), 2u);
    // out[3] is the second channel of the second frame read.
    EXPECT_EQ(out[3], -2);
    const int16_t mono[] = {7, 8, 9, 10};
    // Mono frames go into the first channel with 0 beside them. Only 3 fit, so one is dropped and
    // counted.
    EXPECT_EQ(ring.writeMono(mono, 4), 3u) << "one frame is still unread";
    EXPECT_EQ(ring.droppedFrames(), 1u);
    ASSERT_EQ(ring.read(out, 4), 4u);
    const int16_t expected[] = {3, -3, 7, 0, 8, 0, 9, 0};
    EXPECT_TRUE(std::equal(out, out + 8, expected));
}
