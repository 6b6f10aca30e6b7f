// The recording's writer thread: frames written in the order handed and exactly as filled,
// a pool that a slow disc fills (frames then lost and counted, the handing thread never
// held up) and that the writer makes, a failed write that stops the writing, and a finish
// that waits for every frame.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "imagecore/Movie.h"
#include "imagecore/RecordingWriter.h"

namespace {

// The writing side of a disc: keeps what it is given, fails the frame numbered failAt, and
// while held keeps the writer waiting inside write() until released.
class DiscDouble {
public:
    bool write(const CZZimage& frame, int slot) {
        std::unique_lock<std::mutex> hold(m_lock);
        ++m_entered;
        m_changed.notify_all();
        m_changed.wait(hold, [this] { return !m_held; });
        std::vector<uint8_t> bytes;
        for (int y = 0; y < frame.height(); ++y)
            bytes.insert(bytes.end(), frame.row(y), frame.row(y) + frame.rowBytes());
        const bool ok = int(frames.size()) != failAt;
        frames.push_back(std::move(bytes));
        slots.push_back(slot);
        return ok;
    }
    CRecordingWriter::WriteFrame writer() {
        return [this](const CZZimage& frame, int slot) { return write(frame, slot); };
    }
    void hold() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_held = true;
    }
    void release() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_held = false;
        m_changed.notify_all();
    }
    // Until the writer is inside write() for the n-th time.
    void waitForWrite(int n) {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait(hold, [&] { return m_entered >= n; });
    }

    // Read once the writer has finished.
    std::vector<std::vector<uint8_t>> frames;
    std::vector<int> slots;
    int failAt = -1;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_held = false;
    int m_entered = 0;
};

CZZimage shaped(int width, int frameheight, int interlace, int colour) {
    return CZZimage(width, frameheight, -1, interlace, colour);
}

// The stored bytes of frame k of a test: random, different for every k.
std::vector<uint8_t> contentOf(const CZZimage& like, int k) {
    std::mt19937 random(uint32_t(1000 + k));
    std::vector<uint8_t> bytes(size_t(like.rowBytes()) * size_t(like.height()));
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

void fill(CZZimage* frame, const std::vector<uint8_t>& bytes) {
    for (int y = 0; y < frame->height(); ++y)
        std::memcpy(frame->row(y), bytes.data() + size_t(y) * size_t(frame->rowBytes()),
                    size_t(frame->rowBytes()));
}

size_t bytesOf(const CZZimage& like) {
    return size_t(like.stride()) * size_t(like.height());
}

// Frame k into slot k; false when the pool has no free frame.
bool handFrame(CRecordingWriter& writer, const CZZimage& like, int k) {
    CZZimage* frame = writer.takeFreeFrame();
    if (frame == nullptr) return false;
    fill(frame, contentOf(like, k));
    writer.hand(frame, k);
    return true;
}

} // namespace

TEST(RecordingWriter, FramesAreWrittenInTheOrderHandedAndAsFilled) {
    struct Case {
        const char* name;
        int width, frameheight, interlace, colour;
    };
    const Case cases[] = {
        {"grey", 20, 6, 0, ZZ_GREY},
        {"colour, odd width", 7, 5, 0, ZZ_RGB},
        {"Bayer", 16, 4, 0, ZZ_BAYER},
        {"one field", 12, 8, 1, ZZ_GREY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CZZimage like = shaped(c.width, c.frameheight, c.interlace, c.colour);
        DiscDouble disc;
        const int n = 300;
        std::vector<int> slotsHanded;
        int lost = 0;
        {
            // Three frames for 300: every frame is filled again many times over.
            CRecordingWriter writer(disc.writer(), like, 3 * bytesOf(like));
            ASSERT_EQ(writer.capacity(), 3);
            for (int k = 0; k < n; ++k) {
                CZZimage* frame = writer.takeFreeFrame();
                for (; frame == nullptr; frame = writer.takeFreeFrame()) {
                    ++lost;
                    std::this_thread::yield();
                }
                ASSERT_EQ(frame->width(), like.width());
                ASSERT_EQ(frame->height(), like.height());
                ASSERT_EQ(frame->stride(), like.stride());
                ASSERT_EQ(frame->colourMode(), like.colourMode());
                ASSERT_EQ(frame->interlace(), like.interlace());
                fill(frame, contentOf(like, k));
                const int slot = (k * 7) % 11;
                writer.hand(frame, slot);
                slotsHanded.push_back(slot);
            }
            writer.finish();
            EXPECT_EQ(writer.handed(), n);
            EXPECT_EQ(writer.written(), n);
            EXPECT_EQ(writer.dropped(), lost);
            EXPECT_FALSE(writer.failed());
        }
        ASSERT_EQ(disc.frames.size(), size_t(n));
        EXPECT_EQ(disc.slots, slotsHanded);
        for (int k = 0; k < n; ++k)
            ASSERT_EQ(disc.frames[size_t(k)], contentOf(like, k)) << "frame " << k;
    }
}

// A disc that does not keep up: the pool fills with frames waiting to be written, and every
// frame after that is lost and counted; the handing thread goes on all the while.
TEST(RecordingWriter, ASlowDiscFillsThePoolAndTheFramesAfterAreDroppedNotWaitedFor) {
    const CZZimage like = shaped(16, 4, 0, ZZ_GREY);
    DiscDouble disc;
    disc.hold();
    CRecordingWriter writer(disc.writer(), like, 4 * bytesOf(like));
    ASSERT_EQ(writer.capacity(), 4);
    ASSERT_TRUE(handFrame(writer, like, 0));
    disc.waitForWrite(1); // frame 0 is being written, and stays so
    std::vector<bool> taken;
    for (int k = 1; k <= 6; ++k)
        taken.push_back(handFrame(writer, like, k));
    EXPECT_EQ(taken, (std::vector<bool>{true, true, true, false, false, false}));
    EXPECT_EQ(writer.dropped(), 3);
    EXPECT_EQ(writer.written(), 0);
    EXPECT_EQ(writer.handed(), 4);

    disc.release();
    writer.finish();
    EXPECT_EQ(writer.written(), 4);
    EXPECT_EQ(disc.slots, (std::vector<int>{0, 1, 2, 3}));
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(disc.frames[size_t(k)], contentOf(like, k)) << "frame " << k;
}

TEST(RecordingWriter, AFailedWriteEndsTheWritingAndSaysWhichFrameFailed) {
    const CZZimage like = shaped(8, 2, 0, ZZ_GREY);
    for (int failAt : {0, 1, 5, 7}) {
        SCOPED_TRACE(failAt);
        DiscDouble disc;
        disc.failAt = failAt;
        CRecordingWriter writer(disc.writer(), like, 8 * bytesOf(like));
        for (int k = 0; k < 8; ++k)
            ASSERT_TRUE(handFrame(writer, like, k));
        writer.finish();
        EXPECT_TRUE(writer.failed());
        EXPECT_EQ(writer.written(), failAt);
        // Nothing after the frame that failed reached the disc.
        EXPECT_EQ(disc.slots.size(), size_t(failAt + 1));
        // Every frame is back in the pool.
        for (int k = 0; k < 8; ++k)
            EXPECT_NE(writer.takeFreeFrame(), nullptr) << k;
        EXPECT_EQ(writer.dropped(), 0);
    }
}

TEST(RecordingWriter, FinishingWaitsForEveryFrameHanded) {
    const CZZimage like = shaped(8, 2, 0, ZZ_GREY);
    for (const bool finishedAlone : {true, false}) {
        SCOPED_TRACE(finishedAlone ? "finish" : "destroyed");
        DiscDouble disc;
        disc.hold();
        {
            CRecordingWriter writer(disc.writer(), like, 16 * bytesOf(like));
            for (int k = 0; k < 10; ++k)
                ASSERT_TRUE(handFrame(writer, like, k));
            disc.waitForWrite(1);
            disc.release();
            if (finishedAlone) {
                writer.finish();
                EXPECT_EQ(writer.written(), 10);
            }
        }
        EXPECT_EQ(disc.slots.size(), 10u);
    }
}

// The handing thread never waits for a frame's memory: the frames the constructor did not
// make, the writer makes while it has nothing to write, up to the pool's size.
TEST(RecordingWriter, TheWriterMakesTheRestOfThePoolWhileItHasNothingToWrite) {
    const CZZimage like = shaped(24, 6, 0, ZZ_BAYER);
    DiscDouble disc;
    CRecordingWriter writer(disc.writer(), like, 6 * bytesOf(like), 2 * bytesOf(like));
    ASSERT_EQ(writer.capacity(), 6);
    std::set<CZZimage*> held;
    while (held.size() < 6) {
        if (CZZimage* frame = writer.takeFreeFrame()) {
            EXPECT_EQ(frame->width(), like.width());
            EXPECT_EQ(frame->height(), like.height());
            EXPECT_EQ(frame->stride(), like.stride());
            EXPECT_EQ(frame->colourMode(), ZZ_BAYER);
            held.insert(frame);
        } else {
            std::this_thread::yield();
        }
    }
    EXPECT_EQ(writer.takeFreeFrame(), nullptr) << "no frame beyond the pool's size";
    for (CZZimage* frame : held)
        writer.putBack(frame);
    writer.finish();
    EXPECT_EQ(disc.slots.size(), 0u);
}

// A disc that holds the writer up from the very first frame of a recording at 2048 x 1536 for a
// second (60 frames at 60 fps): the pool a recording gets becomes whole meanwhile, and every
// frame of that second finds a place in it.
TEST(RecordingWriter, ADiscHeldUpASecondFromTheFirstFrameCostsNoFrame) {
    const CZZimage like = shaped(2048, 1536, 0, ZZ_GREY);
    const int second = 60;
    std::mutex lock;
    std::condition_variable changed;
    bool held = true, entered = false;
    std::vector<int> slots;
    std::vector<uint8_t> marks; // the byte each frame was filled with
    CRecordingWriter writer(
        [&](const CZZimage& frame, int slot) {
            std::unique_lock<std::mutex> hold(lock);
            entered = true;
            changed.notify_all();
            changed.wait(hold, [&] { return !held; });
            slots.push_back(slot);
            marks.push_back(frame.row(frame.height() - 1)[frame.width() - 1]);
            return true;
        },
        like, CZZMovie::kRecordingPoolBytes);
    ASSERT_GT(writer.capacity(), second);
    const auto handMarked = [&](int k) {
        CZZimage* frame = writer.takeFreeFrame();
        if (frame == nullptr) return false;
        for (int y = 0; y < frame->height(); ++y)
            std::memset(frame->row(y), k, size_t(frame->rowBytes()));
        writer.hand(frame, k);
        return true;
    };
    ASSERT_TRUE(handMarked(0));
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return entered; });
    }
    // The writer is inside its first write. The frames of the second come far apart against
    // the time a frame takes to make; a minute is only a bound for a machine that is stuck.
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (writer.made() < writer.capacity() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int k = 1; k <= second; ++k)
        EXPECT_TRUE(handMarked(k)) << "frame " << k;
    EXPECT_EQ(writer.dropped(), 0);
    {
        std::lock_guard<std::mutex> hold(lock);
        held = false;
        changed.notify_all();
    }
    writer.finish();
    EXPECT_EQ(writer.written(), second + 1);
    ASSERT_EQ(slots.size(), size_t(second + 1));
    for (int k = 0; k <= second; ++k) {
        EXPECT_EQ(slots[size_t(k)], k);
        EXPECT_EQ(marks[size_t(k)], k);
    }
}

TEST(RecordingWriter, ThePoolHoldsWhatItsBytesAllowWithinItsBounds) {
    struct Case {
        size_t frameBytes, poolBytes;
        int frames;
    };
    const size_t MiB = size_t(1) << 20;
    const Case cases[] = {
        {2048 * 1536, 256 * MiB, 85},
        {96 * 64, 256 * MiB, CRecordingWriter::kMaxFrames},
        {size_t(1) << 30, 256 * MiB, CRecordingWriter::kMinFrames},
        {100, 150, CRecordingWriter::kMinFrames},
        {100, 999, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRecordingWriter::poolFrames(c.frameBytes, c.poolBytes), c.frames) << c.frameBytes;
}
