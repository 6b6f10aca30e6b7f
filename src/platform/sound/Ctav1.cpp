/*
 * Drives the instrument's capture over an AudioDevice. Four buffers are queued in a ring, and pump
 * reads the stream into the buffer at the head of that queue until it is full, then marks it done.
 * getalldata takes one decimated block from the current buffer and queues it again at the tail.
 * Buffers become current round-robin from 0, which matches the queue order because each is
 * requeued as soon as it is consumed. init and Start both open the stream when it is closed; stop
 * and exit close it.
 */
#include "platform/sound/Ctav1.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "platform/base/Log.h"

namespace sound {

Ctav1::Ctav1(AudioDevice& device) : m_device(device) {}

Ctav1::~Ctav1() {
    exit();
}

void Ctav1::setaddress(uint16_t) {}

void Ctav1::reset() {}

// present reports whether a stream opened; the rate is set after openaudio because setsamplerate
// reads m_rate, which openaudio may lower to 48000.
bool Ctav1::init(int) {
    LogPrintf("TAV1::init() [SC]\n");
    LogPrintf("Ctav1::initIO\n");
    openaudio();
    present = isOpen();
    setchannel(0);
    setlaser(0);
    skip = 0;
    setsamplerate(96000.0);
    setslowrate(0.0);
    reset();
    initialised = 1;
    return present;
}

bool Ctav1::exit() {
    closeaudio();
    for (auto& buffer : m_buffers)
        buffer.reset();
    // setlaser is called only if init ran since the last exit.
    if (initialised) setlaser(0);
    initialised = 0;
    // Only a new init opens the input again.
    present = false;
    return true;
}

// Each Start resets the counters and queues every buffer afresh from an empty queue, so buffers
// land in m_queue in index order to match m_current = 0, and a partly filled buffer is discarded.
void Ctav1::Start() {
    m_out = 0;
    m_in = 0;
    if (!isOpen()) openaudio();
    m_current = 0;
    m_queueHead = 0;
    m_queueLength = 0;
    for (int i = 0; i < kBufferCount; ++i)
        addbuffer(i);
    if (m_stream != nullptr) {
        if (const int err = m_stream->start())
            LogPrintf("waveInStart=%i! %s\n", err, m_device.errorText(err).c_str());
    }
}

void Ctav1::stop() {
    LogPrintf("tav1::stop out=%i in=%i\n", m_out, m_in);
    closeaudio();
}

int Ctav1::IsDataReady(int) {
    if (!isOpen()) return 0;
    pump();
    return m_headers[m_current].done ? 1 : 0;
}

int Ctav1::getalldata(int16_t* out, int) {
    if (!isOpen()) return 1;
    ++m_in;
    // A frame holds both channels: the first channel of every skip-th frame.
    const int16_t* buffer = m_buffers[m_current].get();
    if (buffer != nullptr) {
        // With skip 8 the step is 16 values, so the last sample (k = 511) is read from index 8176
        // of the buffer's 8192 values; with skip 2 the block spans 1024 frames.
        const int step = kChannels * std::max(1, skip);
        for (int k = 0; k < kBlockSize; ++k)
            out[k] = buffer[k * step];
    }
    m_headers[m_current] = Header{};
    // Requeued behind the other buffers; the frames of this buffer beyond the block are
    // overwritten on its next fill.
    addbuffer(m_current);
    m_current = (m_current + 1) % kBufferCount;
    return 1;
}

int Ctav1::getauxdata(double*) {
    return 1;
}

bool Ctav1::deliverBlock() {
    // The sink is checked first, so without a subscriber the stream is not even pumped, and frames
    // wait in the device stream.
    if (m_sink == nullptr || IsDataReady(0) == 0) return false;
    getalldata(m_block.data(), kBlockSize);
    getauxdata(m_aux.data());
    m_sink->OnBlock(m_block.data(), kBlockSize, m_aux.data(), kAuxCount);
    return true;
}

double Ctav1::setsamplerate(double requested) {
    const int r = m_rate;
    // Integer division on the device rate: at 96000 Hz a request of 12500 gives 23999 > 12500, so
    // skip is 8 and the rate is 12000; a request of 25000 gives skip 4 and 24000; anything from
    // 95999 up gives skip 1.
    if (r / 4 - 1 > requested)
        skip = 8;
    else if (r / 2 - 1 > requested)
        skip = 4;
    else if (r - 1 > requested)
        skip = 2;
    else
        skip = 1;
    effectiveRate = double(r / skip);
    LogPrintf("setsamplerate(%f)->%f skip=%i\n", requested, effectiveRate, skip);
    return effectiveRate;
}

double Ctav1::setslowrate(double) {
    // 4096 frames per buffer: at 96000 Hz that is 23.4375 blocks a second.
    blockRate = m_rate / double(kFramesPerBuffer);
    return blockRate;
}

void Ctav1::setchannel(int channel) {
    // Masked to 0..7, the size of kInputChannels; the value is only stored here, and getalldata
    // always reads the first channel.
    inputChannel = channel & 7;
}

void Ctav1::setlaser(int) {}

void Ctav1::sendcommand(int n) {
    // The instrument's command whole, carriage return and all, and a line of its own in the log.
    LogPrintf("B%03i\r\n", n);
}

void Ctav1::openaudio() {
    if (isOpen()) return;
    for (auto& buffer : m_buffers)
        if (buffer == nullptr) buffer.reset(new (std::nothrow) int16_t[kBufferBytes / 2]());
    const std::vector<std::string> devices = m_device.inputDevices();
    LogPrintf("open audio numdevices=%i\n", int(devices.size()));
    for (const std::string& d : devices)
        LogPrintf("%s\n", d.c_str());
    // 96000 Hz is tried first, then 48000, and each failure is logged with its error text.
    m_rate = 96000;
    LogPrintf("openaudio rate=%i\n", m_rate);
    int err = m_device.openDefaultInput(m_rate, kChannels, &m_stream);
    if (err != 0) {
        LogPrintf("96kwaveInOpen error=%i!\n", err);
        LogPrintf("%s\n", m_device.errorText(err).c_str());
        m_rate = 48000;
        err = m_device.openDefaultInput(m_rate, kChannels, &m_stream);
        if (err != 0) {
            LogPrintf("48kwaveInOpen error=%i!\n", err);
            LogPrintf("%s\n", m_device.errorText(err).c_str());
            m_stream.reset();
            // A stand-in fails for a reason of its own (its WAV file), not for want of a card.
            if (m_device.isSynthetic()) m_openProblem = m_device.errorText(err);
        }
    }
    if (err == 0) m_openProblem.clear();
}

void Ctav1::closeaudio() {
    if (!isOpen()) return;
    // Stopping drops the unread frames, so the headers are cleared to match; releasing the stream
    // then makes isOpen false.
    if (const int err = m_stream->stop()) LogPrintf("waveInStop=%i!\n", err);
    for (Header& h : m_headers)
        h = Header{};
    m_queueLength = 0;
    m_stream.reset();
}

void Ctav1::addbuffer(int i) {
    m_headers[i] = Header{};
    if (m_buffers[i] == nullptr || !isOpen()) {
        LogPrintf("addbuffer waveAddBuffer[%i]=%i!\n", i, -1);
        return;
    }
    // Appended at the tail; the queue has one slot per buffer, so it holds every buffer as long as
    // each is queued once.
    m_queue[(m_queueHead + m_queueLength) % kBufferCount] = i;
    ++m_queueLength;
    m_headers[i].queued = true;
    ++m_out;
}

void Ctav1::pump() {
    while (m_queueLength > 0) {
        const int i = m_queue[m_queueHead];
        Header& h = m_headers[i];
        const size_t want = size_t(kFramesPerBuffer - h.frames);
        // Reads into the unfilled part of the buffer: a buffer already holding 1000 frames asks
        // for 3096 more, written from value 2000 on.
        const size_t got = m_stream->read(m_buffers[i].get() + size_t(h.frames) * kChannels, want);
        h.frames += int(got);
        // A short read means the stream is empty for now; the buffer stays at the head and is
        // continued on the next pump.
        if (got < want) return;
        h.done = true;
        h.queued = false;
        m_queueHead = (m_queueHead + 1) % kBufferCount;
        --m_queueLength;
    }
}

} // namespace sound
