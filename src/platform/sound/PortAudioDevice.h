#pragma once
// The sound card through PortAudio. PortAudio's own thread puts the captured frames into a
// lock-free ring; the stream's read takes them out on the polling thread.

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
    std::vector<std::string> inputDevices() override;
    int openDefaultInput(int rate, int channels, std::unique_ptr<AudioStream>* out) override;
    std::string errorText(int code) override;
    bool isSynthetic() const override { return false; }

private:
    int m_init = 0; // Pa_Initialize's result
};

} // namespace sound
