#include "charts/Tav1Input.h"

#include <memory>

#include "platform/sound/Ctav1.h"
#include "platform/sound/SyntheticDoppler.h"
#include "shell/AppContext.h"
#include "shell/Neighbours.h"

namespace {

class CTav1Input : public ITav1Input {
public:
    void setaddress(int address) override { m_address = address; }
    bool init(int channels) override {
        if (m_tav == nullptr) {
            if (m_device == nullptr) m_device = sound::openSoundDevice();
            m_tav = std::make_unique<sound::Ctav1>(*m_device);
            m_tav->setaddress(uint16_t(m_address));
            m_tav->subscribe(m_sink);
        }
        return m_tav->init(channels);
    }
    bool isOpen() const override { return m_tav != nullptr && m_tav->present; }
    std::string openProblem() const override {
        return m_tav != nullptr ? m_tav->openProblem() : std::string();
    }
    bool deliverBlock() override { return m_tav != nullptr && m_tav->deliverBlock(); }
    void reset() override {
        if (m_tav != nullptr) m_tav->reset();
    }
    void Start() override {
        if (m_tav != nullptr) m_tav->Start();
    }
    void stop() override {
        if (m_tav != nullptr) m_tav->stop();
    }
    bool exit() override { return m_tav == nullptr || m_tav->exit(); }
    void sendcommand(int n) override {
        if (m_tav != nullptr) m_tav->sendcommand(n);
    }

    sound::Ctav1* capture() { return m_tav.get(); }
    // Kept for every capture the input makes.
    void subscribe(sound::IBlockSink* sink) {
        m_sink = sink;
        if (m_tav != nullptr) m_tav->subscribe(sink);
    }
    void unsubscribe(sound::IBlockSink* sink) {
        if (m_sink == sink) subscribe(nullptr);
    }
    void useDevice(std::unique_ptr<sound::AudioDevice> device) {
        m_tav.reset(); // its destructor closes the capture
        m_device = std::move(device);
    }

private:
    int m_address = 0;
    sound::IBlockSink* m_sink = nullptr;
    std::unique_ptr<sound::AudioDevice> m_device;
    std::unique_ptr<sound::Ctav1> m_tav; // declared after the device it captures from
};

CTav1Input& input() {
    static CTav1Input one;
    return one;
}

} // namespace

void installTav1Input(AppContext& context) {
    context.tav1 = &input();
}

void installTav1Input(AppContext& context, std::unique_ptr<sound::AudioDevice> device) {
    input().useDevice(std::move(device));
    installTav1Input(context);
}

void closeTav1Input() {
    input().useDevice(nullptr);
    input().setaddress(0);
    input().subscribe(nullptr);
}

void subscribeTav1Blocks(sound::IBlockSink* sink) {
    input().subscribe(sink);
}

void unsubscribeTav1Blocks(sound::IBlockSink* sink) {
    input().unsubscribe(sink);
}

sound::Ctav1* tav1Capture() {
    return input().capture();
}
