/*
 * Runs the instrument input document. Only one instance at a time can claim the registration slot,
 * and only the claiming instance subscribes to the device input. Settings are loaded from the
 * registry and bounded. The document then builds the velocity (CBV), spectrum, raw and auxiliary
 * traces, and sets the block limit from the chosen stop mode. Monitoring goes through
 * StartMonitor, OnBlock and ProcessInputBlock, and the monitor stops on StopMonitor or when a
 * stop-mode buffer fills. Each block is converted, windowed and transformed into a spectrum, a
 * velocity is estimated from it, and the result is written at the heads of ring traces, with
 * markers and the run's start time shifted to match.
 */
#include "charts/Tav1Doc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "charts/ChartMarker.h"
#include "charts/ChartViewLogic.h"
#include "charts/Tav1Dlgs.h"
#include "charts/Tav1Input.h"
#include "platform/base/Log.h"
#include "platform/framework/Frame.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/Ui.h"
#include "platform/profile/SettingsRegistry.h"
#include "platform/sound/Ctav1.h"
#include "shell/Devices.h"
#include "shell/Neighbours.h"
#include "shell/Registrations.h"
#include "shell/UserSettings.h"
#include "shell/res/commands.h"
#include "signal/C2DTrace.h"
#include "signal/CdoubleVect.h"
#include "signal/DopplerSettings.h"
#include "signal/SampleConvert.h"
#include "signal/ZZTrace.h"

IMPLEMENT_DYNCREATE(Ctav1Doc, ZcommonTAVDoc)

BEGIN_MESSAGE_MAP(Ctav1Doc, ZcommonTAVDoc)
ON_COMMAND(ID_SETTINGS_INPUT_SETTINGS, OnInputSettings)
ON_UPDATE_COMMAND_UI(ID_SETTINGS_INPUT_SETTINGS, OnUpdateInputSettings)
ON_COMMAND(ID_SETTINGS_AUX_INPUTS, OnAuxInputs)
ON_UPDATE_COMMAND_UI(ID_SETTINGS_AUX_INPUTS, OnUpdateAuxInputs)
ON_COMMAND(ID_SETTINGS_INPUT_CHANNEL, OnInputChannel)
ON_COMMAND(ID_SETTINGS_HARDWARE, OnHardwareSettings)
ON_COMMAND(ID_THRESHOLD_DOWN, OnThresholdDown)
ON_COMMAND(ID_THRESHOLD_UP, OnThresholdUp)
END_MESSAGE_MAP()

namespace {

// This is the registry section shared by every entry of kSettings.
constexpr const char* kSection = "Ctav1Doc";
// String table ids: the default window title, and the message shown when a buffer or the work
// vector cannot be made.
constexpr unsigned kTitleId = 11058;
constexpr unsigned kLowMemory = 11053;
// The spectrum's 2-D display.
constexpr double kIntensityFullScale = 256.0;
// Limits and step for the spectrum trace's intensity full scale, which makeSpectrumTrace sets.
constexpr double kIntensityZoomStep = 2.0;
constexpr double kIntensityMin = 16.0;
constexpr double kIntensityMax = 65535.0;
// Blocks one call may append (the capture hands over one).
constexpr int kMaxRepeat = 100;

// Maps each stored key to a Tav1DocSettings field. SlowSampleRate is read with the integer rule.
constexpr SettingEntry<Tav1DocSettings> kSettings[] = {
    {kSection, "SlowSampleRate", &Tav1DocSettings::SlowSampleRate, SettingRule::readAsInt},
    {kSection, "Bandwidthi", &Tav1DocSettings::Bandwidthi},
    {kSection, "ipchannel", &Tav1DocSettings::ipchannel},
    {kSection, "rawenabled", &Tav1DocSettings::rawenabled},
    {kSection, "tavenabled", &Tav1DocSettings::tavenabled},
    {kSection, "dopenabled", &Tav1DocSettings::dopenabled},
    {kSection, "tavnpts", &Tav1DocSettings::tavnpts},
    {kSection, "dopnpts", &Tav1DocSettings::dopnpts},
    {kSection, "rawnpts", &Tav1DocSettings::rawnpts},
};

// The block holds 512 samples: N is 64 or 256, the two sizes the input settings offer.
int usableN(int n) {
    // Any size up to 64 gives 64, and everything larger gives 256. For example, 128 becomes 256,
    // and 2 × 256 fills the whole 512-sample block.
    return n <= 64 ? 64 : 256;
}

void smooth(ZZTrace& trace, double value, double alpha) {
    // Exponential smoothing: the level moves by the fraction alpha of the gap. For example, level
    // 10, value 20 and alpha 0.1 give 11.
    trace.smoothedLevel += (value - trace.smoothedLevel) * alpha;
}

} // namespace

SettingsTable<Tav1DocSettings> tav1DocSettingsTable() {
    return kSettings;
}

namespace {
// Registers the table under its name when static objects are constructed.
const SettingsRegistrar kRegistered("tav1DocSettingsTable", tav1DocSettingsTable);
} // namespace

Ctav1Doc::Ctav1Doc() {
    // Until ApplyBufferMode replaces them, the document starts in stop-on-CBV mode with a limit of
    // 12000 blocks.
    bufferMode = kStopOnCbv;
    circular = false;
    NoPtsToSample = 12000;
}

Ctav1Doc::~Ctav1Doc() {
    // The auxiliary traces' index is recovered by pointer difference. Those outside the document's
    // trace list are deleted here, and listed ones are left to that list.
    SwitchLaser(false);
    for (ZZTrace*& aux : auxTraces)
        if (!auxOn(int(&aux - auxTraces.data()))) deleteOwnTrace(aux);
    // Unsubscribing ends the input's OnBlock calls into this object.
    if (Tav1Input* input = tav1InputOf(devicesOf(*this))) input->unsubscribe(this);
}

sound::Ctav1* Ctav1Doc::capture() const {
    return tav1CaptureOf(devicesOf(*this));
}

bool Ctav1Doc::LaserOn() const {
    return devicesOf(*this).tav1Laser;
}

void Ctav1Doc::SwitchLaser(bool on) {
    Devices& devices = devicesOf(*this);
    devices.tav1Laser = on;
    // The flag in Devices is set even when no capture device exists.
    if (sound::Ctav1* tav = tav1CaptureOf(devices)) tav->setlaser(on ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Framework overrides

bool Ctav1Doc::OnNewDocument() {
    // Claimed here, not as it is made: its template hands it the context only after that.
    Registrations& registered = registrationsOf(*this);
    // The claim is taken only when the slot is empty, and only a successful claim subscribes to
    // the input. That keeps blocks going to a single document.
    if (registered.tav1Doc == nullptr && m_tav1Claim.take(registered.tav1Doc, this))
        if (Tav1Input* input = tav1InputOf(devicesOf(*this))) input->subscribe(this);
    // A second document finds the slot held by the first one and refuses to open.
    if (registered.tav1Doc != this) {
        LogPrintf("Ctav1Doc: the instrument input document is already open\n");
        return false;
    }
    if (!ZcommonTAVDoc::OnNewDocument()) return false;
    SetTitle(MonitorTitle());
    // The traces must exist before ApplyBufferMode, because the stop limits are read from their
    // lengths.
    CreateInputTraces();
    // The block limit of a stop mode is its buffer's length, whatever other charts stored.
    ApplyBufferMode(bufferMode);
    flags = kNoCutPaste | kSaveWritesCopy;
    SetModifiedFlag(false);
    return true;
}

std::string Ctav1Doc::MonitorTitle() const {
    std::string title = LoadStringText(kTitleId);
    // An empty string table entry falls back to the built-in title.
    if (title.empty()) title = "TAV1 Input Data";
    if (sound::Ctav1* tav = capture(); tav != nullptr && tav->isSynthetic()) title += " (synthetic signal)";
    return title;
}

bool Ctav1Doc::OnOpenDocument(const std::string&) {
    // The document reads nothing from the path, so opening always succeeds.
    return true;
}

void Ctav1Doc::OnCloseDocument() {
    // Capture is stopped before unsubscribing and before the claim is released, so a later
    // document can claim a quiet input.
    if (running) StopMonitor();
    if (Tav1Input* input = tav1InputOf(devicesOf(*this))) input->unsubscribe(this);
    m_tav1Claim.release();
    ZcommonTAVDoc::OnCloseDocument();
}

void Ctav1Doc::DeleteContents() {
    // Unlisted auxiliary traces are deleted before the base clears the content, while auxOn can
    // still tell them apart.
    for (int k = 0; k < kAuxCount; ++k)
        if (!auxOn(k)) deleteOwnTrace(auxTraces[size_t(k)]);
    ZcommonTAVDoc::DeleteContents();
    // Cleared pointers let CreateInputTraces, which fills only null slots, build new traces.
    cbvTrace = nullptr;
    spectrumTrace = nullptr;
    rawTrace = nullptr;
    auxTraces.fill(nullptr);
}

bool Ctav1Doc::LoadSettings() {
    // The base loads first. The current values are then passed as defaults, so keys that are
    // missing keep them.
    const bool ok = ZcommonTAVDoc::LoadSettings();
    const Tav1DocSettings current{slowRate,   bandwidthIndex, inputChannel, rawenabled, tavenabled,
                                  dopenabled, tavnpts,        dopnpts,      rawnpts};
    Tav1DocSettings s = current;
    loadSettings(tav1DocSettingsTable(), s, current);
    // A rate that is zero, negative or not finite leaves slowRate as it was.
    if (s.SlowSampleRate > 0.0 && std::isfinite(s.SlowSampleRate)) slowRate = s.SlowSampleRate;
    bandwidthIndex = std::clamp(s.Bandwidthi, 0, 3);
    // Only the low three bits are kept. For example, 9 becomes 1.
    inputChannel = uint16_t(s.ipchannel & 7);
    rawenabled = s.rawenabled;
    tavenabled = s.tavenabled;
    dopenabled = s.dopenabled;
    if (fftPoints != usableN(fftPoints)) {
        LogPrintf("Ctav1Doc: %d spectrum points do not fit a block of 512 samples; %d used\n", fftPoints,
                  usableN(fftPoints));
        fftPoints = usableN(fftPoints);
    }
    // Negative lengths make no trace; the velocity and spectrum buffers take no more memory
    // than the Input settings dialog lets one take (16-bit samples); the raw buffer's bound
    // keeps it within 32 bits.
    const auto bounded = [](const char* key, int32_t n, int64_t most) {
        // Clamps to the range 0..most and logs any value it changed.
        const int32_t kept = int32_t(std::clamp<int64_t>(n, 0, most));
        if (kept != n) LogPrintf("Ctav1Doc: %s %d taken as %d\n", key, n, kept);
        return kept;
    };
    // 1048576 kB × 1024 gives 1073741824 bytes for each buffer.
    const int64_t bufferBytes = int64_t(CInputSettingsDlg::kMaxBufferKBytes) * 1024;
    // With 2 bytes per sample, the CBV buffer is allowed up to 536870912 samples.
    tavnpts = bounded("tavnpts", s.tavnpts, bufferBytes / 2);
    // Each row holds fftPoints 16-bit values. At 256 points this allows at most 2097152 rows.
    dopnpts = bounded("dopnpts", s.dopnpts, bufferBytes / (2 * int64_t(std::max(fftPoints, 1))));
    // At most 4194303 blocks, so blocks × 2 × 256 stays within INT32_MAX in makeRawTrace. This
    // bound is applied without a log message.
    rawnpts = std::clamp(s.rawnpts, 0, INT32_MAX / (2 * 256));
    // A stored circular flag wins. Otherwise a circular mode left in bufferMode becomes
    // stop-on-CBV, which keeps the two fields in agreement.
    bufferMode = circular ? kCircular : (bufferMode == kCircular ? kStopOnCbv : bufferMode);
    return ok;
}

bool Ctav1Doc::SaveSettings() {
    // Derived from the mode before the base saves, so the stored flag matches the mode in use.
    circular = bufferMode == kCircular;
    const bool ok = ZcommonTAVDoc::SaveSettings();
    const Tav1DocSettings s{slowRate,   bandwidthIndex, inputChannel, rawenabled, tavenabled,
                            dopenabled, tavnpts,        dopnpts,      rawnpts};
    return saveSettings(tav1DocSettingsTable(), s) && ok;
}

// ---------------------------------------------------------------------------
// Traces

void Ctav1Doc::setupTrace(ZZTrace& trace, double interval, const char* name, const char* units, double scale,
                          double displayScale) {
    trace.setSampleInterval(interval);
    // The x display scale is kept equal to the sample interval, and SetTraceIntervals renews both
    // together.
    trace.displayXScale = interval;
    trace.setName(name);
    trace.setUnits(units);
    trace.setScale(scale);
    trace.displayYScale = displayScale;
    trace.setWrap(1);
}

double Ctav1Doc::cbvDisplayScale() const {
    const double vph = content.velocityPerHz;
    // Taken from the spectrum's display-to-data scale ratio, so the velocity and spectrum traces
    // share one velocity axis. A zero yScale is skipped to avoid dividing by it.
    if (spectrumTrace != nullptr && spectrumTrace->yScale != 0.0)
        return spectrumTrace->displayYScale / spectrumTrace->yScale * vph;
    // With no spectrum the scale is bandwidth × velocityPerHz / 256. For example, 2000 × 0.5 / 256
    // ≈ 3.9.
    return bandwidth() * vph / 256.0;
}

double Ctav1Doc::spectrumDisplayScale() const {
    const double vph = content.velocityPerHz;
    if (cbvTrace != nullptr && cbvTrace->yScale != 0.0)
        return cbvTrace->displayYScale / cbvTrace->yScale * vph;
    return bandwidth() * vph / 256.0;
}

void Ctav1Doc::deleteOwnTrace(ZZTrace*& trace) {
    delete trace;
    // Clears the caller's slot through the reference.
    trace = nullptr;
}

bool Ctav1Doc::makeCbvTrace(int length) {
    // Any old trace is removed first, so a failed remake leaves no trace.
    if (cbvTrace != nullptr) DeleteTrace(cbvTrace, false);
    cbvTrace = nullptr;
    // A length of zero or less means the buffer is off, and counts as success.
    if (length <= 0) return true;
    cbvTrace = NewTrace(SAMPLE_U16, uint32_t(length), false);
    if (cbvTrace == nullptr) return false;
    setupTrace(*cbvTrace, 1.0 / slowRate, "CBV", "mm/s", content.velocityPerHz, cbvDisplayScale());
    return true;
}

bool Ctav1Doc::makeSpectrumTrace(int rows, double intensityFullScale) {
    if (spectrumTrace != nullptr) DeleteTrace(spectrumTrace, false);
    spectrumTrace = nullptr;
    if (rows <= 0) return true;
    // The 2-D trace has rows × fftPoints cells.
    ZZTrace* made = New2DTrace(SAMPLE_U16 + 8, uint32_t(rows), uint16_t(fftPoints), false);
    auto* spectrum = dynamic_cast<C2DTrace*>(made);
    // Anything that is not a C2DTrace, or whose row values are short, is discarded. The spectrum
    // is then off and the call reports failure.
    if (spectrum == nullptr || spectrum->rowValues == nullptr ||
        spectrum->rowValues->count < uint32_t(rows)) {
        // Rows that could not all be made: no spectrum.
        if (made != nullptr) DeleteTrace(made, false);
        return false;
    }
    spectrumTrace = spectrum;
    setupTrace(*spectrum, 1.0 / slowRate, "Doppler spectrum", "mm/s", content.velocityPerHz,
               spectrumDisplayScale());
    spectrum->intensityFullScale = intensityFullScale;
    spectrum->zoomStep = kIntensityZoomStep;
    spectrum->fullScaleMin = kIntensityMin;
    spectrum->fullScaleMax = kIntensityMax;
    return true;
}

bool Ctav1Doc::makeRawTrace(int blocks) {
    if (rawTrace != nullptr) DeleteTrace(rawTrace, false);
    rawTrace = nullptr;
    if (blocks <= 0) return true;
    // Computed in 64 bits: each block adds 2 × fftPoints samples. For example, 5000 × 512 gives
    // 2560000.
    const int64_t samples = int64_t(blocks) * 2 * fftPoints;
    if (samples > INT32_MAX) {
        ui().MessageBox(kLowMemory, MB_ICONEXCLAMATION);
        return false;
    }
    rawTrace = NewTrace(SAMPLE_S16, uint32_t(samples), false);
    if (rawTrace == nullptr) return false;
    // One raw sample's interval: at a slow rate of 20 and 256 points this is 1/10240 s.
    setupTrace(*rawTrace, 1.0 / (slowRate * 2 * fftPoints), "raw", "ADC", 1.0, 1.0);
    rawTrace->yGroup = 1;
    return true;
}

bool Ctav1Doc::makeWorkVector() {
    work.reset();
    try {
        // The work vector holds 2 × fftPoints doubles, one block's samples.
        work = std::make_unique<CdoubleVect>(uint32_t(2 * fftPoints), uint16_t(1));
    } catch (const std::bad_alloc&) {
        work.reset();
    }
    if (work == nullptr || work->count < uint32_t(2 * fftPoints)) {
        work.reset();
        ui().MessageBox(kLowMemory, MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

bool Ctav1Doc::CreateInputTraces() {
    bool ok = true;
    // Each maker is called before the && so that every buffer is still tried after an earlier
    // failure, and ok collects all the results.
    if (cbvTrace == nullptr && tavenabled) ok = makeCbvTrace(tavnpts) && ok;
    if (spectrumTrace == nullptr && dopenabled) ok = makeSpectrumTrace(dopnpts, kIntensityFullScale) && ok;
    if (rawTrace == nullptr && rawenabled) ok = makeRawTrace(rawnpts) && ok;
    if (work == nullptr) ok = makeWorkVector() && ok;
    for (int k = 0; k < kAuxCount; ++k) {
        ZZTrace*& aux = auxTraces[size_t(k)];
        if (aux != nullptr) continue;
        // Auxiliary traces are always made, one sample long.
        aux = new ZZTrace(SAMPLE_S16, 1);
        char name[8];
        // The names are IP followed by the index, which fits in 8 characters.
        std::snprintf(name, sizeof name, "IP%i", k);
        setupTrace(*aux, 1.0 / slowRate, name, name, 1.0, 1.0);
        aux->yGroup = -1;
    }
    // Buffers of different lengths end together: the newest samples of each at the right edge.
    AlignTraceEnds();
    UpdateAllViews(nullptr);
    return ok;
}

bool Ctav1Doc::auxOn(int k) const {
    const ZZTrace* aux = auxTraces[size_t(k)];
    // An auxiliary trace counts as on only while the document's trace list holds it. const_cast is
    // needed because IndexOf takes a non-const pointer.
    return aux != nullptr && content.traces.IndexOf(const_cast<ZZTrace*>(aux)) >= 0;
}

bool Ctav1Doc::SetTraceIntervals() {
    const double interval = 1.0 / slowRate;
    bool changed = false;
    auto set = [&changed](ZZTrace* t, double seconds) {
        if (t == nullptr) return;
        // Records whether any interval actually differed, so the caller can skip redrawing.
        changed = changed || t->sampleInterval != seconds;
        t->setSampleInterval(seconds);
        t->displayXScale = seconds;
    };
    for (ZZTrace* t : {cbvTrace, static_cast<ZZTrace*>(spectrumTrace)})
        set(t, interval);
    for (ZZTrace* aux : auxTraces)
        set(aux, interval);
    set(rawTrace, interval / (2 * fftPoints));
    // The starts are times: a new rate moves the ends apart again.
    if (changed) AlignTraceEnds();
    return changed;
}

void Ctav1Doc::ApplyBufferMode(int mode) {
    int32_t limit = NoPtsToSample;
    // The limit is counted in blocks: CBV samples, spectrum rows, or raw samples divided by 2N.
    // For example, 2560000 raw samples at N 256 give 5000.
    if (mode == kStopOnCbv && cbvTrace != nullptr && cbvTrace->data != nullptr)
        limit = int32_t(cbvTrace->data->count);
    else if (mode == kStopOnSpectrum && spectrumTrace != nullptr && spectrumTrace->data != nullptr)
        limit = int32_t(spectrumTrace->data->count);
    else if (mode == kStopOnRaw && rawTrace != nullptr && rawTrace->data != nullptr)
        limit = int32_t(rawTrace->data->count / uint32_t(2 * fftPoints));
    else
        mode = kCircular;
    bufferMode = mode;
    circular = mode == kCircular;
    // Only the limit: the chart's own SetNoPtsToSample would resize every trace to it.
    NoPtsToSample = std::max<int32_t>(limit, 1);
}

// ---------------------------------------------------------------------------
// Rates

int Ctav1Doc::bandwidth() const {
    // Clamped again because bandwidthIndex can be set directly.
    return sound::kBandwidths[std::clamp(bandwidthIndex, 0, 3)];
}

int Ctav1Doc::SetSampleRate(double requested) {
    // The device may return a rate other than the one requested. Without a device, effectiveRate
    // keeps its last value.
    if (sound::Ctav1* tav = capture()) effectiveRate = tav->setsamplerate(requested);
    // For example, 8000 / 512 gives 15.625.
    binWidth = effectiveRate / (2.0 * fftPoints);
    return fftPoints;
}

bool Ctav1Doc::SetBandwidth(int index) {
    index = std::clamp(index, 0, 3);
    const bool changed = index != bandwidthIndex;
    bandwidthIndex = index;
    // The sample rate requested is twice the chosen bandwidth.
    SetSampleRate(2.0 * sound::kBandwidths[index]);
    return changed;
}

double Ctav1Doc::RunStartTime() const {
    if (!runBegun) return 0.0;
    // Every block moves the samples and the markers one interval towards the ring's start, so
    // the run began runSeconds before the ring's end.
    double end = 0.0;
    for (const ZZTrace* t :
         {static_cast<const ZZTrace*>(cbvTrace), static_cast<const ZZTrace*>(spectrumTrace)})
        if (t != nullptr && t->data != nullptr)
            end = std::max(end, t->startMs * 0.001 + double(t->data->count) * t->sampleInterval);
    return end - runSeconds;
}

// ---------------------------------------------------------------------------
// Monitoring

ITav1MonitorView* Ctav1Doc::firstMonitorView() const {
    // Only the first view is consulted. A view that is not a monitor view gives null.
    return views().empty() ? nullptr : dynamic_cast<ITav1MonitorView*>(views().front());
}

void Ctav1Doc::RunMonitorView() {
    if (ITav1MonitorView* view = firstMonitorView()) view->StartMonitor();
}

void Ctav1Doc::StopMonitorView() {
    if (ITav1MonitorView* view = firstMonitorView()) view->StopMonitor();
}

bool Ctav1Doc::ActivateFirstView() {
    if (views().empty()) return false;
    CFrameWnd* frame = views().front()->GetParentFrame();
    if (frame == nullptr) return false;
    frame->ActivateFrame();
    return true;
}

void Ctav1Doc::PostCommandToFirstView(unsigned id) {
    if (views().empty()) return;
    CView* view = views().front();
    CCmdUI state(id);
    view->OnCmdMsg(id, &state);
    // The command runs unless its update handler explicitly disabled it. A command with no handler
    // still runs.
    if (state.m_bEnableChanged && !state.m_bEnabled) return;
    view->OnCmdMsg(id, nullptr);
}

void Ctav1Doc::applyCaptureSettings() {
    SetBandwidth(bandwidthIndex);
    if (sound::Ctav1* tav = capture()) {
        // The slow rate becomes whatever the device accepted.
        slowRate = tav->setslowrate(slowRate);
        tav->setchannel(inputChannel);
    }
}

void Ctav1Doc::PrepareMonitor() {
    if (running) return;
    applyCaptureSettings();
    // Views are updated only when an interval actually changed.
    if (SetTraceIntervals()) UpdateAllViews(nullptr);
}

bool Ctav1Doc::StartMonitor(IChartView* view) {
    if (running) return true;
    applyCaptureSettings();
    SetTraceIntervals();
    // The FFT is checked before the laser is switched on, so a failure leaves the hardware as it
    // was.
    if (!SetFftSize(fftPoints, userSettingsOf(*this).doppler.FFTwindow)) {
        LogPrintf("Ctav1Doc: the FFT cannot be set up for %d points\n", fftPoints);
        return false;
    }
    if (work == nullptr && !makeWorkVector()) return false;
    SwitchLaser(true);
    ZcommonTAVDoc::StartMonitor(view);
    secondsAdvanced = 0.0;
    runSeconds = 0.0;
    runBegun = true;
    blocksTaken = 0;
    // Smoothing factor from the time constant. For example, a rate of 20 and tc 1 give 1 − e^−0.05
    // ≈ 0.049.
    alpha = 1.0 - std::exp(-1.0 / (slowRate * tc));
    if (ICaptureControl* capture = captureControlOf(*this)) capture->OnTav1Acquire(1);
    return true;
}

bool Ctav1Doc::StopMonitor() {
    // Acquisition is stopped before the base stops the monitor.
    if (ICaptureControl* capture = captureControlOf(*this)) capture->OnTav1Acquire(0);
    ZcommonTAVDoc::StopMonitor();
    fft.reset();
    SwitchLaser(false);
    return true;
}

void Ctav1Doc::OnBlock(const int16_t* samples, int count, const double* aux, int auxCount) {
    if (!running) return;
    // Each call is counted and handed on as one block.
    ++blocksTaken;
    ProcessInputBlock(userSettingsOf(*this).doppler, samples, count, 1, aux, auxCount);
}

void Ctav1Doc::ProcessInputBlock(const DopplerSettings& settings, const int16_t* block, int count,
                                 int blockCount, const double* aux, int auxCount) {
    if (!running || blockCount <= 0 || block == nullptr) return;
    const int n = fftPoints;
    const uint32_t n2 = uint32_t(2 * n);
    // A block needs 2 × fftPoints samples, the size the work vector was made for.
    if (count < int(n2) || work == nullptr || work->count < n2) {
        LogPrintf("Ctav1Doc: a block of %d samples is too short for %d spectrum points\n", count, n);
        return;
    }
    auto* w = static_cast<double*>(work->getAddress(0));
    convertSamples(w, block, n2);
    // The window follows the setting at once; it is rebuilt only when that changed.
    if (window.n != int32_t(n2) || window.type != settings.FFTwindow)
        window.Set(settings.FFTwindow, int32_t(n2));
    if (!ComputeSpectrum(w)) {
        LogPrintf("Ctav1Doc: no spectrum for a block of %u samples\n", n2);
        return;
    }
    double v = 0.0;
    const bool haveVelocity = cbvTrace != nullptr;
    // The estimate is multiplied by binWidth and truncated toward zero. For example, 12.3 × 15.625
    // gives 192.
    if (haveVelocity) v = std::trunc(EstimateVelocity(settings, w, n) * binWidth);
    // At most 100 copies of the block are written in one call.
    const int repeat = std::min(blockCount, kMaxRepeat);
    // Markers move back in time by one interval per copy, which keeps them on the samples they
    // marked.
    content.markers.ShiftPositions(-repeat / slowRate);
    // The run's start moves with the markers.
    runSeconds += repeat / slowRate;
    for (int r = 0; r < repeat; ++r) {
        if (cbvTrace != nullptr && cbvTrace->data != nullptr && cbvTrace->data->count > 0) {
            cbvTrace->data->set(cbvTrace->head, fromDouble<uint16_t>(v));
            cbvTrace->advanceHead(1);
            smooth(*cbvTrace, v, alpha);
        }
        if (spectrumTrace != nullptr &&
            storeSpectrumRow(*spectrumTrace, spectrumTrace->head, w, n, effectiveRate * 0.5)) {
            spectrumTrace->advanceHead(1);
            if (haveVelocity) smooth(*spectrumTrace, v, alpha);
        }
        if (rawTrace != nullptr && rawTrace->data != nullptr && rawTrace->data->count >= n2) {
            const uint32_t head = rawTrace->head;
            // The copy wraps at the ring's end. For example, with count 10240, head 10000 and 512
            // samples, 240 go to the end and 272 to the start.
            const uint32_t first = std::min(n2, rawTrace->data->count - head);
            auto* dst = static_cast<int16_t*>(rawTrace->data->getAddress(0));
            std::copy(block, block + first, dst + head);
            std::copy(block + first, block + n2, dst);
            rawTrace->advanceHead(int32_t(n2));
        }
        for (int k = 0; k < kAuxCount && k < auxCount && aux != nullptr; ++k) {
            ZZTrace* t = auxTraces[size_t(k)];
            // Unlisted auxiliary traces are skipped, and so are auxiliary values beyond auxCount.
            if (!auxOn(k) || t->data == nullptr || t->data->count == 0) continue;
            t->data->set(t->head, fromDouble<int16_t>(aux[k]));
            t->advanceHead(1);
            smooth(*t, aux[k], alpha);
        }
        // In a stop mode, the monitor stops as soon as the limit is reached, and this call returns
        // without scrolling the views.
        if (++fillPosition >= NoPtsToSample) {
            fillPosition = 0;
            if (bufferMode != kCircular) {
                LogPrintf("Ctav1Doc: the buffer is full, the monitor stops\n");
                StopMonitor();
                UpdateAllViews(nullptr);
                return;
            }
        }
    }
    // Holds only this call's advance, not a running total.
    secondsAdvanced = repeat / slowRate;
    for (CView* view : views())
        if (auto* monitor = dynamic_cast<ITav1MonitorView*>(view))
            monitor->AdvanceLiveScroll(secondsAdvanced);
}

// ---------------------------------------------------------------------------
// Markers

std::string Ctav1Doc::ImageMarkerName(std::time_t now) const {
    char base[32];
    std::snprintf(base, sizeof base, "%lx", static_cast<unsigned long>(now));
    // True when any image marker already carries the name.
    auto taken = [this](const std::string& name) {
        for (POSITION pos = content.markers.GetHeadPosition(); pos != nullptr;) {
            const auto* image = dynamic_cast<const CImageMarker*>(content.markers.GetNext(pos));
            if (image != nullptr && image->name == name) return true;
        }
        return false;
    };
    std::string name = base;
    // Numbering starts at _2. For example, if both the base and base_2 are taken, the result is
    // base_3.
    for (int k = 2; taken(name); ++k)
        name = std::string(base) + "_" + std::to_string(k);
    return name;
}

CMarker* Ctav1Doc::InsertImageMarker(IMarkerView* view, double x, const char* label, const char* text,
                                     const std::string& name) {
    auto* marker = new CImageMarker(name);
    // An empty name means no main window took the image, so the marker is discarded.
    if (marker->name.empty()) {
        LogPrintf("Ctav1Doc: no main window took the image %s\n", name.c_str());
        delete marker;
        return nullptr;
    }
    // On failure the marker is deleted here, and on success it is returned.
    if (!InsertMarker(marker, view, x, label, text)) {
        delete marker;
        return nullptr;
    }
    return marker;
}
