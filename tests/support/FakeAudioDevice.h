#pragma once
// A capture device for the tests: it refuses the rates it is told to, and its stream holds
// whatever frames the test pushes.

#include <deque>
#include <set>

#include "platform/sound/AudioInput.h"

namespace sound {

struct FakeStreamState {
    std::deque<int16_t> values; // interleaved frames waiting to be read
    int channels = 0;
    int rate = 0;
    bool running = false;
    int starts = 0;
    int stops = 0;
};

class FakeAudioDevice : public AudioDevice {
public:
    std::set<int> refusedRates;
    bool noDevice = false;
    FakeStreamState state;

    std::vector<std::string> inputDevices() override {
        if (noDevice) return {};
        return {"fake input"};
    }
    int openDefaultInput(int rate, int channels, std::unique_ptr<AudioStream>* out) override {
        out->reset();
        if (noDevice) return -9996;
        if (refusedRates.count(rate) != 0) return -9997;
        state = FakeStreamState{};
        state.channels = channels;
        state.rate = rate;
        *out = std::make_unique<Stream>(state);
        return 0;
    }
    std::string errorText(int code) override { return "fake error " + std::to_string(code); }
    bool isSynthetic() const override { return false; }

    // Frames whose first channel is first, first + 1, ... and whose other channels are -1.
    void pushCountingFrames(int first, int count) {
        for (int i = 0; i < count; ++i) {
            state.values.push_back(int16_t(first + i));
            for (int c = 1; c < state.channels; ++c)
                state.values.push_back(-1);
        }
    }

private:
    class Stream : public AudioStream {
    public:
        explicit Stream(FakeStreamState& s) : m_s(s) {}
        int start() override { return m_s.running = true, ++m_s.starts, 0; }
        int stop() override { return m_s.running = false, ++m_s.stops, 0; }
        size_t available() override { return m_s.running ? m_s.values.size() / size_t(m_s.channels) : 0; }
        size_t read(int16_t* out, size_t maxFrames) override {
            const size_t n = std::min(maxFrames, available());
            for (size_t i = 0; i < n * size_t(m_s.channels); ++i) {
                out[i] = m_s.values.front();
                m_s.values.pop_front();
            }
            return n;
        }

    private:
        FakeStreamState& m_s;
    };
};

} // namespace sound
