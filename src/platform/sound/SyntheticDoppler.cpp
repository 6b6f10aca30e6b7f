#include "platform/sound/SyntheticDoppler.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "platform/base/Log.h"

namespace sound {

namespace {

constexpr int kComponents = 256;
constexpr double kRise = 0.15;  // of a beat
constexpr double kDecay = 0.25; // time constant of the fall, of a beat

uint64_t nextRandom(uint64_t& state) {
    // A 64-bit mixer over a state advanced by a fixed step, so the same seed always gives the same
    // sequence.
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double uniform(uint64_t& state) {
    // The top 53 bits, scaled so the result lies in [0, 1).
    return double(nextRandom(state) >> 11) * (1.0 / 9007199254740992.0);
}

} // namespace

SyntheticDoppler::SyntheticDoppler(const SyntheticDopplerSettings& settings, int rate)
    : m_settings(settings), m_rate(std::max(1, rate)), m_random(settings.seed) {
    // Each unit sine has power 1/2, so 256 of them sum to 128, and scaling by sqrt(2/256) gives an
    // RMS of level; an snr of 20 makes the noise RMS a tenth of level.
    m_amplitude = m_settings.level * std::sqrt(2.0 / kComponents);
    m_noiseRms = m_settings.level * std::pow(10.0, -m_settings.snr / 20.0);
    m_fractions.resize(kComponents);
    m_phases.resize(kComponents);
    for (int i = 0; i < kComponents; ++i) {
        // Component i sits within ±0.3 of a slot around (i + 0.5)/256 of the top, so neighbours
        // never swap order; i = 0 lies between 0.2/256 and 0.8/256.
        m_fractions[i] = (i + 0.5 + 0.6 * (uniform(m_random) - 0.5)) / kComponents;
        m_phases[i] = 2.0 * std::numbers::pi * uniform(m_random);
    }
    // The last component is pinned to exactly the top frequency.
    m_fractions.back() = 1.0;
}

double SyntheticDoppler::maxFrequencyAt(double seconds) const {
    const SyntheticDopplerSettings& s = m_settings;
    // With no pulse, the top frequency is steady.
    if (s.pulseRate <= 0.0) return s.topFrequency;
    const double beat = seconds * s.pulseRate;
    const double p = beat - std::floor(beat);
    const double rise = std::sin(0.5 * std::numbers::pi * p / kRise);
    // shape rises as sin² from 0 to 1 over the first 0.15 of a beat, then falls with a time
    // constant of 0.25 of a beat (about 0.37 at p = 0.4), so the result swings between about
    // trough·top and top.
    const double shape = p < kRise ? rise * rise : std::exp(-(p - kRise) / kDecay);
    return s.topFrequency * (s.trough + (1.0 - s.trough) * shape);
}

double SyntheticDoppler::gaussian() {
    const double u1 = 1.0 - uniform(m_random); // (0, 1]
    const double u2 = uniform(m_random);
    // Box–Muller: one standard normal value from two uniforms.
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

void SyntheticDoppler::generate(int16_t* frames, size_t count, int channels) {
    // len never exceeds kChunk, because each pass ends at the next multiple of kChunk.
    double sum[kChunk];
    while (count > 0) {
        // Chunks lie at fixed frames, so the signal does not depend on how it is read.
        const int64_t chunkStart = m_frame - m_frame % kChunk;
        // When m_frame is 10 frames past a chunk start, at most kChunk - 10 frames are made in
        // this pass.
        const int len = int(std::min<size_t>(count, size_t(chunkStart + kChunk - m_frame)));
        // One top frequency per chunk, taken at its middle, so the frequency changes in steps of
        // kChunk frames.
        const double top = maxFrequencyAt((double(chunkStart) + 0.5 * kChunk) / m_rate);
        // Rotating phasors, one sine and cosine per component and chunk; the components of
        // one frame side by side, so the loop runs across them.
        double re[kComponents], im[kComponents], dc[kComponents], ds[kComponents];
        for (int c = 0; c < kComponents; ++c) {
            const double step = 2.0 * std::numbers::pi * top * m_fractions[c] / m_rate;
            dc[c] = std::cos(step);
            ds[c] = std::sin(step);
            re[c] = std::cos(m_phases[c]);
            im[c] = std::sin(m_phases[c]);
            // The stored phase jumps past the whole pass at once; fmod keeps it within 2π so
            // precision does not drift.
            m_phases[c] = std::fmod(m_phases[c] + step * len, 2.0 * std::numbers::pi);
        }
        for (int j = 0; j < len; ++j) {
            // Four partial sums: an ordered sum would keep the loop from running in lanes.
            double acc[4] = {0.0, 0.0, 0.0, 0.0};
            for (int c = 0; c < kComponents; c += 4)
                for (int l = 0; l < 4; ++l)
                    acc[l] += im[c + l];
            // The imaginary parts are the sines, so sum[j] is the sum of every component's sine at
            // frame j.
            sum[j] = (acc[0] + acc[1]) + (acc[2] + acc[3]);
            for (int c = 0; c < kComponents; ++c) {
                // Rotates each phasor by its step: a complex multiply by (dc + i·ds).
                const double r = re[c] * dc[c] - im[c] * ds[c];
                im[c] = re[c] * ds[c] + im[c] * dc[c];
                re[c] = r;
            }
        }
        for (int j = 0; j < len; ++j) {
            // Scaled, noise added, rounded, and clamped to the 16-bit range (40000 becomes 32767);
            // only the first channel carries signal.
            const double v = std::round(m_amplitude * sum[j] + m_noiseRms * gaussian());
            int16_t* frame = frames + size_t(j) * channels;
            frame[0] = int16_t(std::clamp(v, -32768.0, 32767.0));
            std::fill(frame + 1, frame + channels, int16_t(0));
        }
        frames += size_t(len) * channels;
        count -= size_t(len);
        m_frame += len;
    }
}

void SyntheticDoppler::skip(size_t count) {
    // Advances every phase by one top frequency taken at the current frame rather than chunk by
    // chunk; the frame counter advances exactly, so the pulse timing stays in step.
    const double top = maxFrequencyAt(double(m_frame) / m_rate);
    for (int c = 0; c < kComponents; ++c)
        m_phases[c] =
            std::fmod(m_phases[c] + 2.0 * std::numbers::pi * top * m_fractions[c] * double(count) / m_rate,
                      2.0 * std::numbers::pi);
    m_frame += int64_t(count);
}

namespace {

// The signal at the pace of the clock: what has fallen due since start is available.
class SyntheticStream : public AudioStream {
public:
    SyntheticStream(SyntheticAudioDevice::Clock clock, int rate, int channels,
                    std::unique_ptr<SyntheticDoppler> gen, std::vector<int16_t> wav)
        : m_clock(std::move(clock)), m_rate(rate), m_channels(channels), m_gen(std::move(gen)),
          m_wav(std::move(wav)) {}

    int start() override {
        m_start = m_clock();
        m_taken = 0;
        m_running = true;
        return 0;
    }
    int stop() override {
        m_running = false;
        return 0;
    }
    size_t available() override {
        if (!m_running) return 0;
        // Frames due so far: 0.5 s after start at 48000 Hz this is 24000, and those already taken
        // are subtracted below.
        const double due = std::floor((m_clock() - m_start) * m_rate);
        // Also returns 0 for a clock that went back and for NaN.
        if (!(due > double(m_taken))) return 0;
        // Capped before converting, so a huge clock jump cannot overflow size_t.
        size_t backlog = size_t(std::min(due - double(m_taken), 1e12));
        if (backlog > SyntheticAudioDevice::kBacklogFrames) {
            // Frames nobody read in time are lost, as on a sound card.
            const size_t lost = backlog - SyntheticAudioDevice::kBacklogFrames;
            // Dropped frames still advance the generator or the WAV position, so what is read next
            // is in time.
            leaveOut(lost);
            backlog -= lost;
        }
        return backlog;
    }
    size_t read(int16_t* out, size_t maxFrames) override {
        // available may drop a backlog first, and n never exceeds what is due.
        const size_t n = std::min(maxFrames, available());
        if (m_gen != nullptr) {
            m_gen->generate(out, n, m_channels);
        } else {
            for (size_t i = 0; i < n; ++i) {
                int16_t* frame = out + i * size_t(m_channels);
                frame[0] = m_wav[m_wavAt];
                std::fill(frame + 1, frame + m_channels, int16_t(0));
                // The WAV samples loop from the start when they run out.
                m_wavAt = (m_wavAt + 1) % m_wav.size();
            }
        }
        m_taken += n;
        return n;
    }

private:
    void leaveOut(size_t n) {
        if (m_gen != nullptr)
            m_gen->skip(n);
        else
            m_wavAt = (m_wavAt + n) % m_wav.size();
        m_taken += n;
    }

    SyntheticAudioDevice::Clock m_clock;
    int m_rate;
    int m_channels;
    std::unique_ptr<SyntheticDoppler> m_gen;
    std::vector<int16_t> m_wav;
    size_t m_wavAt = 0;
    double m_start = 0.0;
    size_t m_taken = 0;
    bool m_running = false;
};

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

// Without a clock, the steady clock in seconds is used; any clock passed in, such as a test's,
// replaces it.
SyntheticAudioDevice::SyntheticAudioDevice(const SyntheticDopplerSettings& settings, Clock clock)
    : m_settings(settings), m_clock(clock ? std::move(clock) : Clock(steadySeconds)) {}

std::vector<std::string> SyntheticAudioDevice::inputDevices() {
    return {m_settings.wavFile.empty() ? "synthetic Doppler signal" : "WAV file " + m_settings.wavFile};
}

int SyntheticAudioDevice::openDefaultInput(int rate, int channels, std::unique_ptr<AudioStream>* out) {
    // Cleared first so a failure leaves *out empty; each successful open makes a fresh stream, and
    // a generator built from the same seed restarts the same signal.
    out->reset();
    std::unique_ptr<SyntheticDoppler> gen;
    std::vector<int16_t> wav;
    // An empty WAV file setting selects the generator; otherwise the file's first channel is read
    // for the requested rate, and a failure keeps its reason in m_why for errorText.
    if (m_settings.wavFile.empty()) {
        gen = std::make_unique<SyntheticDoppler>(m_settings, rate);
    } else if (!readWavFirstChannel(m_settings.wavFile, rate, &wav, &m_why)) {
        return kUnreadableFile;
    }
    *out = std::make_unique<SyntheticStream>(m_clock, rate, std::max(1, channels), std::move(gen),
                                             std::move(wav));
    return 0;
}

std::string SyntheticAudioDevice::errorText(int code) {
    if (code == kUnreadableFile) return "cannot read " + m_settings.wavFile + ": " + m_why;
    // Codes other than kUnreadableFile get only their number.
    return "error " + std::to_string(code);
}

} // namespace sound
