/*
 * Connects PortAudio to the AudioDevice interface. The device calls Pa_Initialize in its
 * constructor, with the library message hooks installed and their output logged, and calls
 * Pa_Terminate in its destructor only if that succeeded; every query checks the result first.
 * openDefaultInput builds a PortAudioStream. Its PortAudio callback writes each captured buffer
 * into a ring of 65536 frames, and its read and available calls drain that ring on the caller's
 * thread.
 */
#include "platform/sound/PortAudioDevice.h"

#include <portaudio.h>

#include <algorithm>
#include <cstdio>

#include "platform/base/Log.h"
#include "platform/sound/AudioLibraryMessages.h"
#include "platform/sound/FrameRing.h"

namespace sound {

namespace {

// Half a second at 96000 Hz: the idle pass may pause that long without losing frames.
constexpr size_t kRingFrames = 1 << 16;

class PortAudioStream : public AudioStream {
public:
    // m_deviceChannels is what the device delivers per frame and channels is what the ring stores;
    // they differ when the device has fewer inputs than asked.
    PortAudioStream(int deviceChannels, int channels)
        : m_deviceChannels(deviceChannels), m_ring(kRingFrames, channels) {}
    ~PortAudioStream() override {
        if (m_stream != nullptr) {
            // Abort ends the stream without waiting for pending buffers, so the callback is
            // finished with the ring before this object goes.
            Pa_AbortStream(m_stream);
            Pa_CloseStream(m_stream);
        }
    }

    int open(PaDeviceIndex device, int rate) {
        PaStreamParameters in{};
        in.device = device;
        in.channelCount = m_deviceChannels;
        in.sampleFormat = paInt16;
        in.suggestedLatency = Pa_GetDeviceInfo(device)->defaultHighInputLatency;
        // PortAudio picks the buffer size; the callback accepts any frame count and the ring
        // absorbs it.
        return Pa_OpenStream(&m_stream, &in, nullptr, rate, paFramesPerBufferUnspecified, paNoFlag,
                             &PortAudioStream::callback, this);
    }

    int start() override {
        // Cleared before starting, while the callback is not running, so frames from an earlier
        // run are never read.
        m_ring.clear();
        return Pa_StartStream(m_stream);
    }
    int stop() override {
        // A stream that is already stopped is not aborted again; otherwise the abort's error is
        // what stop returns.
        const int err = Pa_IsStreamStopped(m_stream) == 1 ? paNoError : Pa_AbortStream(m_stream);
        m_ring.clear();
        // The dropped count is never reset, so it covers every run of this stream.
        if (const uint64_t lost = m_ring.droppedFrames())
            LogPrintf("sound: %llu frames lost\n", (unsigned long long)lost);
        return err;
    }
    size_t available() override { return m_ring.available(); }
    size_t read(int16_t* out, size_t maxFrames) override { return m_ring.read(out, maxFrames); }

private:
    // PortAudio's thread: nothing here may block or allocate.
    static int callback(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags, void* user) {
        auto* self = static_cast<PortAudioStream*>(user);
        // PortAudio may call with no input; nothing is written then.
        if (input == nullptr) return paContinue;
        const auto* values = static_cast<const int16_t*>(input);
        // Frames that do not fit are dropped and counted by the ring.
        if (self->m_deviceChannels == 1)
            self->m_ring.writeMono(values, frames);
        else
            self->m_ring.write(values, frames);
        return paContinue;
    }

    int m_deviceChannels;
    FrameRing m_ring;
    PaStream* m_stream = nullptr;
};

int quietInitialize() {
    quietAudioLibraries();
    const int err = Pa_Initialize();
    // Logged right after Pa_Initialize, because device probing is where ALSA and JACK write their
    // messages.
    logAudioLibraryMessages("looking for audio devices");
    return err;
}

} // namespace

PortAudioDevice::PortAudioDevice() : m_init(quietInitialize()) {
    if (m_init != paNoError) LogPrintf("sound: PortAudio did not start: %s\n", Pa_GetErrorText(m_init));
}

PortAudioDevice::~PortAudioDevice() {
    if (m_init == paNoError) Pa_Terminate();
    takeAudioLibraryMessages(); // what closing said is nobody's concern
}

std::vector<std::string> PortAudioDevice::survey() const {
    std::vector<std::string> lines;
    if (m_init != paNoError) return lines;
    std::string apis;
    // The host interface names, joined with commas.
    for (PaHostApiIndex a = 0; a < Pa_GetHostApiCount(); ++a) {
        if (const PaHostApiInfo* info = Pa_GetHostApiInfo(a))
            apis += (apis.empty() ? "" : ", ") + std::string(info->name);
    }
    const PaDeviceIndex n = Pa_GetDeviceCount();
    const PaDeviceIndex chosen = Pa_GetDefaultInputDevice();
    char line[512];
    // Pa_GetDeviceCount returns a negative error code on failure; max(n, 0) keeps it out of the
    // count, and the loop below then runs zero times.
    std::snprintf(line, sizeof line, "%i audio device%s through %s%s", int(std::max(n, 0)), n == 1 ? "" : "s",
                  apis.empty() ? "no host interface" : apis.c_str(),
                  chosen == paNoDevice ? ", no default input" : "");
    lines.emplace_back(line);
    for (PaDeviceIndex i = 0; i < n; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (info == nullptr) continue;
        const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
        // The default input is named first; other devices are marked as having no input or as not
        // being the default.
        const char* verdict = i == chosen                  ? "chosen: the default input"
                              : info->maxInputChannels < 1 ? "not used: no input"
                                                           : "not used: not the default input";
        std::snprintf(line, sizeof line, "device %i \"%s\" (%s), %i input channel%s, %.0f Hz: %s", int(i),
                      info->name, api != nullptr ? api->name : "?", info->maxInputChannels,
                      info->maxInputChannels == 1 ? "" : "s", info->defaultSampleRate, verdict);
        lines.emplace_back(line);
    }
    return lines;
}

bool PortAudioDevice::hasDefaultInput() const {
    return m_init == paNoError && Pa_GetDefaultInputDevice() != paNoDevice;
}

std::vector<std::string> PortAudioDevice::inputDevices() {
    std::vector<std::string> lines;
    if (m_init != paNoError) return lines;
    const int n = Pa_GetDeviceCount();
    for (int i = 0; i < n; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        // Output-only devices are left out.
        if (info == nullptr || info->maxInputChannels < 1) continue;
        char line[320];
        std::snprintf(line, sizeof line, "input %i: %s, %i channels, %.0f Hz", i, info->name,
                      info->maxInputChannels, info->defaultSampleRate);
        lines.emplace_back(line);
    }
    return lines;
}

int PortAudioDevice::openDefaultInput(int rate, int channels, std::unique_ptr<AudioStream>* out) {
    // Cleared first, so every failure leaves *out empty.
    out->reset();
    // The initialization error itself is returned, so errorText can describe it.
    if (m_init != paNoError) return m_init;
    const PaDeviceIndex device = Pa_GetDefaultInputDevice();
    if (device == paNoDevice) return paDeviceUnavailable;
    // A mono input gives frames whose other channels are silent.
    const int deviceChannels = std::min(channels, Pa_GetDeviceInfo(device)->maxInputChannels);
    auto stream = std::make_unique<PortAudioStream>(std::max(1, deviceChannels), channels);
    const int err = stream->open(device, rate);
    // Logged whether or not the open succeeded.
    logAudioLibraryMessages("opening the default input");
    if (err) return err;
    *out = std::move(stream);
    return 0;
}

std::string PortAudioDevice::errorText(int code) {
    return Pa_GetErrorText(code);
}

} // namespace sound
