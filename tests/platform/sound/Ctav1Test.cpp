/*
 * Drives Ctav1 against a FakeAudioDevice and checks the behaviour the rest of the program relies
 * on. It opens at 96000 Hz or falls back to 48000. A bandwidth is mapped to a frame skip and an
 * effective rate. Each 4096-frame buffer is handed over as one 512-value block of the first
 * channel, by polling or by pushing to a subscriber. The buffer queue wraps after four. Stop,
 * reopen and exit behave as tested, and commands go only to the log. Each fixture test gets a
 * fresh log capture, fake device and Ctav1 bound to that device.
 */
#include "platform/sound/Ctav1.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/FakeAudioDevice.h"
#include "support/LogCapture.h"

using namespace sound;

namespace {

// One row of the rate table: the rate the device ends up open at, the requested bandwidth, and the
// skip and effective rate expected for it.
struct RateCase {
    int deviceRate;
    int bandwidth;
    int skip;
    double effectiveRate;
};

class Ctav1Fixture : public ::testing::Test {
protected:
    LogCapture log;
    FakeAudioDevice device;
    Ctav1 tav{device};
    // Sized for exactly one block of 512 values, which is what getalldata fills.
    std::vector<int16_t> block = std::vector<int16_t>(512, 0);
};

} // namespace

// The rates the document is told, with 96000 Hz open and after the fall-back to 48000.
TEST_F(Ctav1Fixture, BandwidthToSkipAndRates) {
    // Worked example: at 96000 Hz a bandwidth of 6250 asks for 12500 samples/s, so every 8th frame
    // is taken and 96000 / 8 = 12000. At 48000 Hz a bandwidth of 50000 cannot go below skip 1, so
    // it stays at 48000. blockRate is the device rate over the 4096-frame buffer, for example
    // 96000 / 4096 ≈ 23.44 blocks/s.
    const RateCase cases[] = {
        {96000, 6250, 8, 12000.0},  {96000, 12500, 4, 24000.0}, {96000, 25000, 2, 48000.0},
        {96000, 50000, 1, 96000.0}, {48000, 6250, 4, 12000.0},  {48000, 12500, 2, 24000.0},
        {48000, 25000, 1, 48000.0}, {48000, 50000, 1, 48000.0},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.deviceRate << " Hz, bandwidth " << c.bandwidth);
        FakeAudioDevice dev;
        // Refusing 96000 makes init fall back, so the second half of the table runs at 48000.
        if (c.deviceRate == 48000) dev.refusedRates = {96000};
        Ctav1 t(dev);
        ASSERT_TRUE(t.init(1));
        EXPECT_EQ(t.deviceRate(), c.deviceRate);
        EXPECT_EQ(dev.state.rate, c.deviceRate);
        EXPECT_EQ(dev.state.channels, 2);
        EXPECT_DOUBLE_EQ(t.blockRate, c.deviceRate / 4096.0);
        EXPECT_DOUBLE_EQ(t.setsamplerate(2.0 * c.bandwidth), c.effectiveRate);
        EXPECT_EQ(t.skip, c.skip);
    }
}

TEST_F(Ctav1Fixture, RequestJustBelowAQuarterStillTakesEveryFourth) {
    tav.init(1);
    // 23999 still lands on 24000 with skip 4, while 23998 already drops to 12000, so the step
    // between skip 4 and skip 8 sits between these two requests.
    EXPECT_DOUBLE_EQ(tav.setsamplerate(23999.0), 24000.0);
    EXPECT_EQ(tav.skip, 4);
    EXPECT_DOUBLE_EQ(tav.setsamplerate(23998.0), 12000.0);
}

// A block is the first channel of every skip-th frame: at skip 8 it spans the whole buffer
// of 4096 frames, at skip 1 its first 512 frames; the second channel is never read (read
// with one-channel stepping it would be, and every rate would be off by two).
TEST_F(Ctav1Fixture, BlockHandOverReadsTheFirstChannelOfEverySkipthFrame) {
    for (int i = 0; i < 4; ++i) {
        // i = 0..3 gives skip 8, 4, 2, 1, matching kBandwidths[i] from the narrowest to the
        // widest. The expected block[k] = k * skip holds because the fake writes each frame's
        // running index into the first channel.
        const int skip = 8 >> i;
        SCOPED_TRACE(skip);
        ASSERT_TRUE(tav.init(1));
        tav.setsamplerate(2.0 * kBandwidths[i]);
        ASSERT_EQ(tav.skip, skip);
        tav.Start();
        EXPECT_EQ(tav.queuedCount(), 4);
        // 4095 frames leave the first buffer one short; the single frame pushed next completes it.
        device.pushCountingFrames(0, 4095);
        EXPECT_EQ(tav.IsDataReady(0), 0) << "a buffer one frame short is not done";
        device.pushCountingFrames(4095, 1);
        ASSERT_EQ(tav.IsDataReady(0), 1);
        tav.getalldata(block.data(), 0);
        for (int k = 0; k < 512; ++k)
            ASSERT_EQ(block[k], k * skip) << "value " << k;
        EXPECT_EQ(tav.IsDataReady(0), 0) << "one block per done buffer";
        EXPECT_EQ(tav.currentBuffer(), 1);
        EXPECT_EQ(tav.queuedCount(), 5) << "the buffer went back into the queue";
        tav.stop();
    }
}

// The pump hands each finished block, with its seven auxiliary values, to the one subscriber:
// the block getalldata would have read. Without a subscriber a finished block waits for one.
TEST_F(Ctav1Fixture, EachFinishedBlockIsPushedToItsSubscriber) {
    struct Sink : IBlockSink {
        std::vector<std::vector<int16_t>> blocks;
        std::vector<std::vector<double>> auxes;
        void OnBlock(const int16_t* samples, int count, const double* aux, int auxCount) override {
            blocks.emplace_back(samples, samples + count);
            auxes.emplace_back(aux, aux + auxCount);
        }
    } sink;
    ASSERT_TRUE(tav.init(1));
    tav.setsamplerate(2.0 * kBandwidths[0]); // every 8th frame
    tav.Start();
    // Two whole buffers. At skip 8, block b starts at frame b * 4096 and its last value is b *
    // 4096 + 511 * 8 = b * 4096 + 4088.
    device.pushCountingFrames(0, 2 * 4096);
    EXPECT_FALSE(tav.deliverBlock()) << "no subscriber";
    EXPECT_EQ(tav.IsDataReady(0), 1) << "the block still waits";
    // Subscribing lets deliverBlock push the block that had been waiting, followed by the second
    // one.
    tav.subscribe(&sink);
    EXPECT_TRUE(tav.deliverBlock());
    EXPECT_TRUE(tav.deliverBlock());
    EXPECT_FALSE(tav.deliverBlock()) << "two buffers, two blocks";
    ASSERT_EQ(sink.blocks.size(), 2u);
    for (int b = 0; b < 2; ++b) {
        ASSERT_EQ(sink.blocks[b].size(), 512u);
        EXPECT_EQ(sink.blocks[b][0], b * 4096);
        EXPECT_EQ(sink.blocks[b][511], b * 4096 + 511 * 8);
        EXPECT_EQ(sink.auxes[b], std::vector<double>(7, 0.0)) << "a sound card has no auxiliary inputs";
    }
    tav.unsubscribe(&sink);
    // After unsubscribing, a full buffer is still not delivered and the sink's count stays at 2.
    device.pushCountingFrames(2 * 4096, 4096);
    EXPECT_FALSE(tav.deliverBlock());
    EXPECT_EQ(sink.blocks.size(), 2u);
    tav.stop();
}

TEST_F(Ctav1Fixture, BuffersFillInQueueOrderAndTheIndexWrapsAfterFour) {
    ASSERT_TRUE(tav.init(1));
    tav.Start();
    // Five buffers' worth: four are filled, the fifth waits until one is handed back.
    device.pushCountingFrames(0, 5 * 4096);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(tav.IsDataReady(0), 1) << i;
        tav.getalldata(block.data(), 0);
        EXPECT_EQ(block[0], int16_t(i * 4096));
    }
    // Four hand-overs bring the current index back round to 0; the fifth buffer then fills the
    // first slot again.
    EXPECT_EQ(tav.currentBuffer(), 0);
    ASSERT_EQ(tav.IsDataReady(0), 1);
    tav.getalldata(block.data(), 0);
    EXPECT_EQ(block[0], int16_t(4 * 4096));
    EXPECT_EQ(tav.deliveredCount(), 5);
    tav.stop();
    // The stop line counts nine buffers queued in all (four at Start, one back after each of five
    // blocks) and five delivered.
    EXPECT_TRUE(log.contains("tav1::stop out=9 in=5\n"));
    EXPECT_FALSE(tav.isOpen());
    EXPECT_EQ(device.state.stops, 1);
}

TEST_F(Ctav1Fixture, WithoutADeviceNothingIsDeliveredAndBothOpensAreLogged) {
    // With no device both the 96000 and 48000 opens fail, each with its error logged. openProblem
    // stays empty, so the user is not pointed at a file.
    device.noDevice = true;
    EXPECT_FALSE(tav.init(1));
    EXPECT_FALSE(tav.present);
    EXPECT_TRUE(log.contains("96kwaveInOpen error=-9996!\n"));
    EXPECT_TRUE(log.contains("48kwaveInOpen error=-9996!\n"));
    EXPECT_EQ(tav.openProblem(), "") << "no card is no problem of a file";
    EXPECT_EQ(tav.IsDataReady(0), 0);
    block[0] = 77;
    // getalldata still returns 1 but leaves the caller's block untouched, so block[0] stays 77.
    EXPECT_EQ(tav.getalldata(block.data(), 0), 1);
    EXPECT_EQ(block[0], 77);
    const size_t before = log.text().size();
    tav.stop();
    EXPECT_EQ(log.text().substr(before), "tav1::stop out=0 in=0\n");
}

TEST_F(Ctav1Fixture, StartReopensAfterStopAndExitFreesTheBuffers) {
    ASSERT_TRUE(tav.init(1));
    tav.Start();
    tav.stop();
    // Start after stop opens the stream again and runs it, without a fresh init.
    tav.Start();
    EXPECT_TRUE(tav.isOpen());
    EXPECT_TRUE(device.state.running);
    device.pushCountingFrames(100, 4096);
    EXPECT_EQ(tav.IsDataReady(0), 1);
    // exit clears initialised and present, so capture starts again only after another init.
    EXPECT_TRUE(tav.exit());
    EXPECT_EQ(tav.initialised, 0);
    EXPECT_FALSE(tav.isOpen());
    EXPECT_FALSE(tav.present) << "the shell starts the capture only after a new init";
}

TEST_F(Ctav1Fixture, CommandsOnlyGoToTheLogAndTheChannelIsMasked) {
    // The command number is written zero-padded to three digits with CR LF. A channel of 13
    // becomes 5, the low three bits.
    tav.sendcommand(7);
    EXPECT_TRUE(log.contains("B007\r\n"));
    tav.setchannel(13);
    EXPECT_EQ(tav.inputChannel, 5);
}
