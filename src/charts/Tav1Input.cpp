/*
 * Wraps one sound::Ctav1 capture behind the ITav1Input interface. The capture is made at the first
 * init, on the device given at construction or by useDevice, or else on the one
 * sound::openSoundDevice picks. Every other call forwards to the capture, and before it exists
 * does nothing, reports not open, or returns false (exit returns true). The address and the block
 * subscriber are kept in the wrapper, so a capture made later still receives them. useDevice drops
 * the capture, so the next init builds a new one on the new device.
 */
#include "charts/Tav1Input.h"

#include <memory>

#include "platform/sound/Ctav1.h"
#include "platform/sound/SyntheticDoppler.h"
#include "shell/Devices.h"

Tav1Input::Tav1Input() = default;

Tav1Input::Tav1Input(std::unique_ptr<sound::AudioDevice> device) : m_device(std::move(device)) {}

Tav1Input::~Tav1Input() = default;

// Only the first init (or the first after useDevice) creates the capture; later calls reuse it and
// pass only the channel count on to its init.
bool Tav1Input::init(int channels) {
    if (m_tav == nullptr) {
        if (m_device == nullptr) m_device = sound::openSoundDevice();
        m_tav = std::make_unique<sound::Ctav1>(*m_device);
        m_tav->setaddress(uint16_t(m_address));
        m_tav->subscribe(m_sink);
    }
    return m_tav->init(channels);
}

bool Tav1Input::isOpen() const {
    return m_tav != nullptr && m_tav->present;
}

std::string Tav1Input::openProblem() const {
    return m_tav != nullptr ? m_tav->openProblem() : std::string();
}

bool Tav1Input::deliverBlock() {
    return m_tav != nullptr && m_tav->deliverBlock();
}

void Tav1Input::reset() {
    if (m_tav != nullptr) m_tav->reset();
}

void Tav1Input::Start() {
    if (m_tav != nullptr) m_tav->Start();
}

void Tav1Input::stop() {
    if (m_tav != nullptr) m_tav->stop();
}

bool Tav1Input::exit() {
    return m_tav == nullptr || m_tav->exit();
}

void Tav1Input::sendcommand(int n) {
    if (m_tav != nullptr) m_tav->sendcommand(n);
}

void Tav1Input::subscribe(sound::IBlockSink* sink) {
    m_sink = sink;
    if (m_tav != nullptr) m_tav->subscribe(sink);
}

// Clearing only on a match keeps a document that was never or is no longer the subscriber from
// dropping the current one.
void Tav1Input::unsubscribe(sound::IBlockSink* sink) {
    if (m_sink == sink) subscribe(nullptr);
}

void Tav1Input::useDevice(std::unique_ptr<sound::AudioDevice> device) {
    m_tav.reset(); // its destructor closes the capture
    m_device = std::move(device);
}

// Null for any other implementation of ITav1Input installed as devices.tav1, because the
// dynamic_cast fails.
Tav1Input* tav1InputOf(const Devices& devices) {
    return dynamic_cast<Tav1Input*>(devices.tav1);
}

sound::Ctav1* tav1CaptureOf(const Devices& devices) {
    Tav1Input* input = tav1InputOf(devices);
    return input != nullptr ? input->capture() : nullptr;
}
