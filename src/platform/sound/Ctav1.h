#pragma once
// The instrument's sound-card input: the default capture device with four buffers of 16384
// bytes kept queued, pumped from the user-interface thread. A buffer is done when the device
// has filled it; one 512-sample block is taken from every done buffer, handed to the
// subscriber (deliverBlock), and the buffer is queued again. The operations of the older interface-card
// design (address, reset, laser, command output) do nothing on a sound card or only write to the log.
//
// The capture opens two 16-bit channels and reads the first: a frame is 4 bytes, so a
// buffer holds 4096 frames, arrives at rate / 4096 per second, and a block takes every
// skip-th frame, which is what the reported rates say.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/sound/AudioInput.h"
#include "platform/sound/BlockSink.h"

namespace sound {

class Ctav1 {
public:
    static constexpr int kBufferBytes = 16384;
    static constexpr int kBufferCount = 4;
    static constexpr int kChannels = 2;
    static constexpr int kFrameBytes = 2 * kChannels;
    static constexpr int kFramesPerBuffer = kBufferBytes / kFrameBytes;
    static constexpr int kBlockSize = 512;
    static constexpr int kAuxCount = 7;

    explicit Ctav1(AudioDevice& device);
    ~Ctav1();
    Ctav1(const Ctav1&) = delete;
    Ctav1& operator=(const Ctav1&) = delete;

    void setaddress(uint16_t address);
    void reset();
    int getblocksize() const { return kBlockSize; }
    bool init(int channels);
    bool exit();
    void Start();
    void stop();
    // 1 when the current buffer is done; moves what the device captured into the queued
    // buffers first.
    int IsDataReady(int reserved);
    // The current buffer's block into out (512 values), then the buffer is queued again.
    // The block is always getblocksize() long, whatever blockLength the caller names.
    int getalldata(int16_t* out, int blockLength);
    int getauxdata(double* aux);
    // One subscriber at a time (the monitor document); null for none.
    void subscribe(IBlockSink* sink) { m_sink = sink; }
    void unsubscribe(IBlockSink* sink) {
        if (m_sink == sink) m_sink = nullptr;
    }
    // The pump: the finished block, when one waits, to the subscriber with its auxiliary
    // values; true when one went. A block waits while there is no subscriber.
    bool deliverBlock();
    double setsamplerate(double requested);
    // The block rate follows the device; the requested rate changes nothing.
    double setslowrate(double requested);
    void setchannel(int channel);
    void setlaser(int on);
    void sendcommand(int n);

    bool isOpen() const { return m_stream != nullptr; }
    // Why the stand-in source did not open (its WAV file named, with the cause); empty
    // when it opened or when the input is a sound card.
    const std::string& openProblem() const { return m_openProblem; }
    bool isSynthetic() const { return m_device.isSynthetic(); }
    int deviceRate() const { return m_rate; }
    int currentBuffer() const { return m_current; }
    int queuedCount() const { return m_out; }
    int deliveredCount() const { return m_in; }

    bool present = false;
    double blockRate = 0.0;
    int inputChannel = 0;
    double effectiveRate = 0.0;
    int alwaysResetFifo = 1;
    uint8_t initialised = 0;
    int skip = 0;

private:
    struct Header {
        bool queued = false;
        bool done = false;
        int frames = 0; // frames filled so far
    };
    void openaudio();
    void closeaudio();
    void addbuffer(int i);
    // Fills the queued buffers, in the order they were queued, from the device.
    void pump();

    AudioDevice& m_device;
    std::unique_ptr<AudioStream> m_stream;
    int m_rate = 96000;
    std::array<std::unique_ptr<int16_t[]>, kBufferCount> m_buffers;
    std::array<Header, kBufferCount> m_headers;
    // Queued buffers in device order: m_queue[m_queueHead ..] for m_queueLength entries.
    std::array<int, kBufferCount> m_queue{};
    int m_queueHead = 0;
    int m_queueLength = 0;
    int m_current = 0;
    int m_out = 0;
    int m_in = 0;
    std::string m_openProblem;
    IBlockSink* m_sink = nullptr;
    std::array<int16_t, kBlockSize> m_block{};
    std::array<double, kAuxCount> m_aux{};
};

// Bandwidths the monitor offers, Hz; the sampling rate asked for is twice the bandwidth.
inline constexpr int kBandwidths[4] = {6250, 12500, 25000, 50000};
// Input channel table of the Doppler input channel dialog.
inline constexpr int kInputChannels[8] = {0, 3, 4, 5, 6, 7, -1, -1};

} // namespace sound
