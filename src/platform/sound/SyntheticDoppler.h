#pragma once
// A stand-in for the instrument where there is no sound card: a Doppler-like signal, band-
// limited noise whose highest frequency follows a heartbeat, with white noise added, or the
// first channel of a WAV file played in a loop. It tells tests and benchmarks the truth: the
// highest frequency in the signal at any time.
//
// The band is many sine waves with random phases, spread evenly over (0, top] with a little
// jitter; at every moment their frequencies are fixed fractions of the current top frequency,
// the largest fraction being 1. The top frequency rises over the first 0.15 of each beat and
// falls back exponentially towards the trough.
//
// The default levels suit the monitor's defaults (threshold 200 in power units, the spectrum
// shown up to 256): the power of a record's bins adds up to the signal's variance, so at the
// first bandwidth (256 bins of 23.4 Hz) a bin of the band holds about 500^2 / 146 = 1700 at
// the peak of a beat and 3400 between beats, and a bin of the noise 50^2 / 256 = 10. The band
// stands far over the threshold and the noise far under it: the top of the band, the velocity
// line, is where the picture turns from bright to dark.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/profile/SettingsTable.h"
#include "platform/sound/AudioInput.h"

namespace sound {

// Section "synthetic doppler" of the settings file.
struct SyntheticDopplerSettings {
    bool always = false;          // "always": stand in even where a sound card is present
    bool enabled = true;          // "enabled": stand in where there is no sound card
    std::string wavFile;          // "wav file": replay this file instead of generating
    unsigned seed = 1;            // "seed": phases, jitter and noise
    double topFrequency = 3420.0; // "top frequency": highest frequency at the peak of a beat, Hz
    double trough = 0.5;          // "trough": the top frequency between beats, as a ratio of the peak
    double pulseRate = 1.0;       // "pulse rate": beats per second (0: steady at the peak)
    double snr = 20.0;            // "snr": signal to noise power over the whole record band, dB
    double level = 500.0;         // "level": rms of the band signal, counts

    bool operator==(const SyntheticDopplerSettings&) const = default;
};
SettingsTable<SyntheticDopplerSettings> syntheticDopplerSettingsTable();
// The settings from the file, values out of range brought into range with a log line.
SyntheticDopplerSettings loadSyntheticDopplerSettings(const CProfileIni& ini = theProfile);
SyntheticDopplerSettings sanitisedDopplerSettings(const SyntheticDopplerSettings& settings);

class SyntheticDoppler {
public:
    SyntheticDoppler(const SyntheticDopplerSettings& settings, int rate);

    int rate() const { return m_rate; }
    const SyntheticDopplerSettings& settings() const { return m_settings; }
    // Ground truth: the highest frequency in the band at that time since the first frame, Hz.
    double maxFrequencyAt(double seconds) const;
    double noiseRms() const { return m_noiseRms; }
    // The next count frames of channels values, the signal in the first channel, the others 0.
    void generate(int16_t* frames, size_t count, int channels);
    // Leaves count frames out.
    void skip(size_t count);
    int64_t framesGenerated() const { return m_frame; }

private:
    static constexpr int kChunk = 64; // frames between frequency updates
    double gaussian();

    SyntheticDopplerSettings m_settings;
    int m_rate;
    double m_amplitude = 0.0;
    double m_noiseRms = 0.0;
    std::vector<double> m_fractions; // of the top frequency, the last one 1
    std::vector<double> m_phases;
    uint64_t m_random = 0;
    int64_t m_frame = 0;
};

// The first channel of a 16-bit PCM WAV file, resampled to rate; empty why when it was read.
bool readWavFirstChannel(const std::string& path, int rate, std::vector<int16_t>* out, std::string* why);

// The stand-in device: the generated signal, or the WAV file, at the pace of a clock.
class SyntheticAudioDevice : public AudioDevice {
public:
    using Clock = std::function<double()>; // seconds
    explicit SyntheticAudioDevice(const SyntheticDopplerSettings& settings, Clock clock = {});

    std::vector<std::string> inputDevices() override;
    int openDefaultInput(int rate, int channels, std::unique_ptr<AudioStream>* out) override;
    std::string errorText(int code) override;
    bool isSynthetic() const override { return true; }

    static constexpr int kUnreadableFile = 1;
    // A stream holds at most this many frames unread, as a sound card's ring would.
    static constexpr size_t kBacklogFrames = 1 << 16;

private:
    SyntheticDopplerSettings m_settings;
    Clock m_clock;
    std::string m_why;
};

// The capture device of this machine: PortAudio's default input, or the synthetic source
// when the settings ask for it or there is no input (the log says which).
std::unique_ptr<AudioDevice> openSoundDevice(const CProfileIni& ini = theProfile);

} // namespace sound
