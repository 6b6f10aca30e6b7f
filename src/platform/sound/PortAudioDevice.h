#pragma once
// The sound card through PortAudio. PortAudio's own thread puts the captured frames into a
// lock-free ring; the stream's read takes them out on the polling thread. What the audio
// libraries below say while PortAudio probes and opens goes to the log, not standard error.

#include "platform/sound/AudioInput.h"

namespace sound {

class PortAudioDevice : public AudioDevice {
public:
    PortAudioDevice();
    ~PortAudioDevice() override;
    PortAudioDevice(const PortAudioDevice&) = delete;
    PortAudioDevice& operator=(const PortAudioDevice&) = delete;

    // False when PortAudio did not start or the machine has no default input.
    bool hasDefaultInput() const;
    // For the log: how many devices PortAudio sees, then one line per device saying
    // whether it is the one taken and, if not, why.
    std::vector<std::string> survey() const;
    std::vector<std::string> inputDevices() override;
    int openDefaultInput(int rate, int channels, std::unique_ptr<AudioStream>* out) override;
    std::string errorText(int code) override;
    bool isSynthetic() const override { return false; }

private:
    int m_init = 0; // Pa_Initialize's result
};

} // namespace sound
