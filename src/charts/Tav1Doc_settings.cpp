// The instrument input document's settings commands: input buffers, auxiliary inputs, input
// channel, hardware, and the two threshold buttons.

#include <algorithm>
#include <climits>
#include <cmath>

#include "charts/Tav1Dlgs.h"
#include "charts/Tav1Doc.h"
#include "platform/base/Log.h"
#include "platform/framework/Ui.h"
#include "platform/profile/ProfileIni.h"
#include "platform/sound/Ctav1.h"
#include "shell/Devices.h"
#include "shell/Neighbours.h"
#include "shell/Settings.h"
#include "signal/C2DTrace.h"
#include "signal/ZZTrace.h"

namespace {

constexpr unsigned kNotDetected = 11069;

// Sample count of a trace, 0 for a null trace or one without data, so a missing buffer reads as
// empty in the comparisons below.
uint32_t samples(const ZZTrace* trace) {
    return trace != nullptr && trace->data != nullptr ? trace->data->count : 0;
}

// Caps a length so that length times perItem stays within INT32_MAX; a perItem below 1 counts as
// 1. With N = 256 the raw buffer's perItem is 512, so at most 2147483647 / 512 = 4194303 blocks.
int lengthWithin(int64_t length, int64_t perItem) {
    return int(std::min<int64_t>(length, INT32_MAX / std::max<int64_t>(perItem, 1)));
}

} // namespace

// Disabled while the monitor runs; the command itself also returns at once then.
void Ctav1Doc::OnUpdateInputSettings(CCmdUI* cmd) {
    cmd->Enable(!running);
}

void Ctav1Doc::OnUpdateAuxInputs(CCmdUI* cmd) {
    cmd->Enable(!running);
}

// The dialog opens with durations taken from the traces' real lengths over slowRate, or from the
// stored lengths for a trace that is off: 12000 CBV samples at 20 Hz show as 600 s. The raw trace
// holds 2N samples a block, so its count is divided by 2 * fftPoints to count blocks.
void Ctav1Doc::OnInputSettings() {
    if (running) return;
    CInputSettingsDlg dlg;
    dlg.rate = slowRate;
    dlg.enabled = {tavenabled, dopenabled, rawenabled};
    const double blocks[3] = {cbvTrace != nullptr ? double(samples(cbvTrace)) : tavnpts,
                              spectrumTrace != nullptr ? double(samples(spectrumTrace)) : dopnpts,
                              rawTrace != nullptr ? double(samples(rawTrace)) / (2 * fftPoints) : rawnpts};
    for (int b = 0; b < 3; ++b)
        dlg.duration[size_t(b)] = HmsDuration::fromSeconds(blocks[b] / slowRate);
    dlg.fft256 = fftPoints == 256;
    dlg.bufferMode = bufferMode;
    if (ui().DoModal(dlg) != IDOK) return;

    // Only whether kSaveWritesCopy was already set is kept, so mayRebuild can set that bit around
    // its one SaveModified call and clear it again.
    const uint32_t copySave = flags & kSaveWritesCopy;
    FlagsCleared cleared(flags);
    bool asked = false;
    // One question for the command: false when the user cancels. Its Yes saves a copy as
    // every save of the monitor does: the monitor keeps no name, and the copy is filed
    // under the examination current now.
    auto mayRebuild = [&] {
        // After the first question every later rebuild goes ahead without asking; a cancel on the
        // first one ends the command with nothing changed after that point.
        if (asked) return true;
        asked = true;
        flags |= copySave;
        const bool ok = SaveModified();
        flags &= ~copySave;
        return ok;
    };
    const int newN = dlg.n();
    // An exact comparison: any change of the entered rate rebuilds every enabled trace, since its
    // length in samples came from the rate.
    const bool sameRate = dlg.rate == slowRate;

    // The spectrum first: N changes with it, so N always matches its rows and the work vector.
    if (dlg.enabled[CInputSettingsDlg::kSpectrum]) {
        // Rows capped so that rows times the new N still fits an int.
        const int rows = lengthWithin(dlg.length(CInputSettingsDlg::kSpectrum), newN);
        if (spectrumTrace == nullptr || int64_t(samples(spectrumTrace)) != rows || !sameRate ||
            newN != fftPoints) {
            if (!mayRebuild()) return;
            // The intensity full scale is scaled inversely to N: fftPoints 256 with full scale
            // 1000 and a new N of 512 gives 500. Without a spectrum trace it starts at 128000 /
            // newN, 500 for N = 256.
            const double fullScale = spectrumTrace != nullptr
                                         ? fftPoints * spectrumTrace->intensityFullScale / newN
                                         : 128000.0 / newN;
            fftPoints = newN;
            makeWorkVector();
            makeSpectrumTrace(rows, fullScale);
            SetModifiedFlag(false);
        }
        dopenabled = true;
        // The capped row count is stored even when the trace was kept as it was.
        dopnpts = rows;
    } else {
        if (spectrumTrace != nullptr) {
            if (!mayRebuild()) return;
            DeleteTrace(spectrumTrace, false);
            spectrumTrace = nullptr;
        }
        dopenabled = false;
    }
    // With the spectrum off, N still follows the dialog, so the work vector and the raw buffer's
    // 2N samples a block use the new N.
    if (spectrumTrace == nullptr && newN != fftPoints) {
        fftPoints = newN;
        makeWorkVector();
    }

    if (dlg.enabled[CInputSettingsDlg::kCbv]) {
        const int length = lengthWithin(dlg.length(CInputSettingsDlg::kCbv), 1);
        if (cbvTrace == nullptr || int64_t(samples(cbvTrace)) != length || !sameRate) {
            if (!mayRebuild()) return;
            makeCbvTrace(length);
        }
        tavenabled = true;
        tavnpts = length;
    } else {
        if (cbvTrace != nullptr) {
            if (!mayRebuild()) return;
            DeleteTrace(cbvTrace, false);
            cbvTrace = nullptr;
        }
        tavenabled = false;
    }

    // The raw buffer holds 2N samples a block, so a new N rebuilds it too.
    if (dlg.enabled[CInputSettingsDlg::kRaw]) {
        // Length counts blocks; the comparison is done in int64_t so that length * 2 * fftPoints
        // cannot overflow.
        const int length = lengthWithin(dlg.length(CInputSettingsDlg::kRaw), 2 * fftPoints);
        if (rawTrace == nullptr || int64_t(samples(rawTrace)) != int64_t(length) * 2 * fftPoints ||
            !sameRate) {
            if (!mayRebuild()) return;
            makeRawTrace(length);
        }
        rawenabled = true;
        rawnpts = length;
    } else {
        if (rawTrace != nullptr) {
            if (!mayRebuild()) return;
            DeleteTrace(rawTrace, false);
            rawTrace = nullptr;
        }
        rawenabled = false;
    }

    // After all rebuilds, so the buffer mode sees which traces now exist; a mode whose trace is
    // missing falls back to circular.
    ApplyBufferMode(dlg.bufferMode);
    if (!sameRate) {
        // The entered rate only scaled the lengths: blocks come at the capture's rate.
        if (sound::Ctav1* tav = capture()) slowRate = tav->setslowrate(dlg.rate);
        SetTraceIntervals();
    }
    // Ends are aligned only after every rebuild and interval change, then the lengths and switches
    // are stored.
    AlignTraceEnds();
    SaveSettings();
    UpdateAllViews(nullptr);
}

// An auxiliary trace counts as on while it is in the chart. Switching one on resizes it to the
// longest trace's duration (600 s when no trace has data) and adds it; switching one off detaches
// it and shrinks it to one sample. The channel count, one plus the auxiliary traces on, is stored
// and the capture reopened with it.
void Ctav1Doc::OnAuxInputs() {
    if (running) return;
    CAuxInputsDlg dlg;
    for (int k = 0; k < kAuxCount; ++k) {
        if (auxTraces[size_t(k)] != nullptr) dlg.names[size_t(k)] = auxTraces[size_t(k)]->name;
        dlg.checked[size_t(k)] = auxOn(k);
    }
    if (ui().DoModal(dlg) != IDOK) return;

    FlagsCleared cleared(flags);
    double duration = 600.0;
    if (const ZZTrace* longest = GetLongestTrace(); longest != nullptr && longest->data != nullptr)
        duration = longest->data->count * longest->sampleInterval;
    int channels = 1;
    for (int k = 0; k < kAuxCount; ++k) {
        ZZTrace* aux = auxTraces[size_t(k)];
        if (aux == nullptr) continue;
        const bool on = auxOn(k);
        if (dlg.checked[size_t(k)] && !on) {
            // 600 s at a 0.05 s interval gives 12000 samples. An interval of 0 makes n infinite or
            // NaN, which becomes 1; the result is also held within 1 .. INT32_MAX / 2.
            const double n = std::trunc(duration / aux->sampleInterval);
            const auto length = uint32_t(std::clamp(std::isfinite(n) ? n : 1.0, 1.0, double(INT32_MAX / 2)));
            // The trace is added, and its wrap set to 1, only when the resize succeeded.
            if (aux->resizedata(length) && AddTrace(aux, false)) aux->setWrap(1);
        } else if (!dlg.checked[size_t(k)] && on) {
            DetachTrace(aux, false);
            aux->resizedata(1);
        }
        // Counted after the change, so an auxiliary trace that failed to be added adds no channel.
        if (auxOn(k)) ++channels;
    }
    // Stored before the reopen; OnHardwareSettings reads this stored count back when it reopens
    // the capture.
    saveSettings(instrumentChannelsTable(), InstrumentChannels{channels});
    reopenCapture(channels);
    AlignTraceEnds();
    UpdateAllViews(nullptr);
}

void Ctav1Doc::OnInputChannel() {
    CInputChannelDlg dlg;
    dlg.choice = CInputChannelDlg::choiceOf(inputChannel);
    if (ui().DoModal(dlg) != IDOK) return;
    // Masked to 0..7. Without an open capture only the document keeps the new channel.
    inputChannel = uint16_t(CInputChannelDlg::channelOf(dlg.choice) & 7);
    if (sound::Ctav1* tav = capture()) tav->setchannel(inputChannel);
}

void Ctav1Doc::OnHardwareSettings() {
    CHardwareSettingsDlg dlg;
    if (sound::Ctav1* tav = capture()) dlg.alwaysResetFifo = tav->alwaysResetFifo != 0;
    // The address the input was given, not the card field nothing stores into: OK writes it back.
    dlg.address = theHardwareProfile.GetInt("tav1", "address", 0x300);
    if (ui().DoModal(dlg) != IDOK) return;
    if (sound::Ctav1* tav = capture()) tav->alwaysResetFifo = dlg.alwaysResetFifo ? 1 : 0;
    if (ITav1Input* input = devicesOf(*this).tav1) input->setaddress(dlg.address);
    theHardwareProfile.WriteInt("tav1", "address", dlg.address);
    // The hardware change keeps the channel count last stored by OnAuxInputs.
    InstrumentChannels stored;
    loadSettings(instrumentChannelsTable(), stored);
    reopenCapture(stored.numberofchannels);
}

// Exit comes before init, so init starts from a closed capture. If the input does not come up, a
// running monitor is stopped first, the views are updated and the message shown.
void Ctav1Doc::reopenCapture(int channels) {
    ITav1Input* input = devicesOf(*this).tav1;
    if (input == nullptr) return;
    LogPrintf("Ctav1Doc: the capture is opened again (%d channels)%s\n", channels,
              running ? ", the monitor carries on" : "");
    input->exit();
    input->init(channels);
    if (!input->isOpen()) {
        if (running) {
            StopMonitor();
            UpdateAllViews(nullptr);
        }
        ui().MessageBox(kNotDetected, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // A stopped monitor needs nothing more; its settings reach the capture when it starts.
    if (!running) return;
    // A new capture starts at its own rate, channel and laser: the monitor's go back, and
    // the capture runs again, or the monitor would wait for blocks that never come.
    applyCaptureSettings();
    // The laser state is applied to the new capture as well, and acquisition is started again
    // through the capture control.
    if (sound::Ctav1* tav = capture()) tav->setlaser(LaserOn() ? 1 : 0);
    if (ICaptureControl* capture = captureControlOf(*this)) capture->OnTav1Acquire(1);
}

// Steps of 5% of the spectrum's full scale, truncated: full scale 1000 and threshold 120 give 70.
// It only steps down while above 5%, so it never goes below 0.
void Ctav1Doc::OnThresholdDown() {
    if (spectrumTrace == nullptr) return;
    const double fullScale = spectrumTrace->intensityFullScale;
    if (threshold > 0.05 * fullScale) threshold = int(std::trunc(threshold - 0.05 * fullScale));
}

void Ctav1Doc::OnThresholdUp() {
    if (spectrumTrace == nullptr) return;
    const double fullScale = spectrumTrace->intensityFullScale;
    // It steps up while below full scale, so it can end up to 5% above it: 980 becomes 1030.
    if (threshold < fullScale) threshold = int(std::trunc(threshold + 0.05 * fullScale));
}
