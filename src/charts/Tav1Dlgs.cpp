/*
 * Derives the read-outs and checks for the instrument settings dialogs from their plain fields.
 * Durations are held as hours, minutes and seconds and turned into totals when needed. Buffer
 * lengths and memory sizes are computed from the data rate, and the validators return the first
 * message that applies, or nothing.
 */
#include "charts/Tav1Dlgs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/sound/Ctav1.h"

HmsDuration HmsDuration::fromSeconds(double seconds) {
    HmsDuration d;
    // Zero, negative and NaN inputs all give a zero duration.
    if (!(seconds > 0.0)) return d;
    double whole = std::floor(seconds);
    // Only a fraction above one half rounds up. For example, 3725.6 becomes 3726, which splits
    // into 1 h 2 min 6 s.
    if (seconds - whole > 0.5) whole += 1.0;
    // Far beyond any buffer: held so the split stays within int.
    whole = std::min(whole, 3600.0 * 100000.0);
    const auto total = int64_t(whole);
    d.hours = int(total / 3600);
    d.minutes = int(total / 60 % 60);
    d.seconds = int(total % 60);
    return d;
}

int64_t CInputSettingsDlg::length(int buffer) const {
    // Truncates seconds times rate. For example, 90 s at 20 per second gives 1800. NaN and
    // negative values give 0, and very large values are held at 1e15.
    const double v = std::trunc(duration[size_t(buffer)].totalSeconds() * rate);
    if (!(v >= 0.0)) return 0;
    return v > 1e15 ? int64_t(1e15) : int64_t(v);
}

long CInputSettingsDlg::memoryKBytes(int buffer) const {
    const double seconds = duration[size_t(buffer)].totalSeconds();
    double bytes = 0.0;
    switch (buffer) {
    case kSpectrum:
        // Each row holds n 16-bit values. For example, 60 s × 256 × 20 × 2 is 614400 bytes, or 600
        // kB.
        bytes = seconds * n() * rate * 2;
        break;
    case kCbv:
        bytes = seconds * rate * 2;
        break;
    case kRaw:
        // A raw block holds 2n samples of 2 bytes each, which is where the factor 4 comes from.
        bytes = seconds * n() * rate * 4;
        break;
    default:
        break;
    }
    const double kb = std::trunc(bytes / 1024);
    if (!(kb >= 0.0)) return 0;
    return kb > 1e15 ? long(1e15) : long(kb);
}

std::string CInputSettingsDlg::memoryText(int buffer) const {
    char text[48];
    std::snprintf(text, sizeof text, "%li kBytes", memoryKBytes(buffer));
    return text;
}

std::optional<std::string> CInputSettingsDlg::validate() const {
    // The negated comparison also rejects a NaN rate.
    if (!(rate > 0.0) || !std::isfinite(rate) || rate > 1e6)
        return std::string("The recorded data rate must be a number of samples per second above 0.");
    for (int b = kCbv; b <= kRaw; ++b) {
        const HmsDuration& d = duration[size_t(b)];
        // Negative parts are rejected even for a disabled buffer, and before the enabled check.
        if (d.hours < 0 || d.minutes < 0 || d.seconds < 0)
            return std::string("A duration cannot be negative.");
        if (!enabled[size_t(b)]) continue;
        if (length(b) < 1) return std::string("An enabled buffer needs a duration of at least one sample.");
        if (memoryKBytes(b) > kMaxBufferKBytes)
            return std::string("A buffer may take at most 1048576 kBytes: shorten its duration.");
    }
    if (bufferMode < 0 || bufferMode > 3) return std::string("Choose how the buffers are used.");
    return std::nullopt;
}

int CInputChannelDlg::choiceOf(int channel) {
    for (int i = 0; i < kChoices; ++i)
        if (sound::kInputChannels[i] == channel) return i;
    return 0;
}

int CInputChannelDlg::channelOf(int choice) {
    // A choice outside 0..kChoices-1 maps to channel 0.
    return choice >= 0 && choice < kChoices ? sound::kInputChannels[choice] : 0;
}

std::optional<std::string> CInputChannelDlg::validate() const {
    if (choice < 0 || choice >= kChoices) return std::string("Choose an input channel.");
    return std::nullopt;
}

std::optional<std::string> CHardwareSettingsDlg::validate() const {
    if (address < 0 || address > 0xFFFF) return std::string("The base address must lie between 0 and 65535.");
    return std::nullopt;
}
