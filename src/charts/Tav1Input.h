#pragma once
// The instrument input over the sound-card capture. The program owns one and installs it among
// its devices (tav1) before start-up; everything else reaches it through those devices. The
// capture device is chosen when the shell initialises the input at start-up, after the
// settings are loaded: the sound card, or the synthetic Doppler source (the log says which).

#include <memory>
#include <string>

#include "shell/Neighbours.h"

struct Devices;

namespace sound {
class AudioDevice;
class Ctav1;
class IBlockSink;
} // namespace sound

class Tav1Input : public ITav1Input {
public:
    Tav1Input();
    // Captures from this device rather than the one the settings choose (a stand-in driven by
    // its own clock); null: the settings choose again at the next init.
    explicit Tav1Input(std::unique_ptr<sound::AudioDevice> device);
    ~Tav1Input() override;
    Tav1Input(const Tav1Input&) = delete;
    Tav1Input& operator=(const Tav1Input&) = delete;

    void setaddress(int address) override { m_address = address; }
    bool init(int channels) override;
    bool isOpen() const override;
    std::string openProblem() const override;
    bool deliverBlock() override;
    void reset() override;
    void Start() override;
    void stop() override;
    bool exit() override;
    void sendcommand(int n) override;

    // The capture behind the input, for the rates and channel of the instrument document;
    // null before init.
    sound::Ctav1* capture() { return m_tav.get(); }
    // The one subscriber of the captured blocks (the monitor document), kept for every
    // capture the input makes; the idle pass's pump (deliverBlock) hands each block to it.
    void subscribe(sound::IBlockSink* sink);
    // Only when sink is the subscriber.
    void unsubscribe(sound::IBlockSink* sink);
    // Closes the capture and takes this device (null: the settings choose at the next init).
    void useDevice(std::unique_ptr<sound::AudioDevice> device);

private:
    int m_address = 0;
    sound::IBlockSink* m_sink = nullptr;
    std::unique_ptr<sound::AudioDevice> m_device;
    std::unique_ptr<sound::Ctav1> m_tav; // declared after the device it captures from
};

// The input installed among the devices; null when there is none or it is not this kind (a test's
// double).
Tav1Input* tav1InputOf(const Devices& devices);
// The capture of that input; null without one or before its init.
sound::Ctav1* tav1CaptureOf(const Devices& devices);
