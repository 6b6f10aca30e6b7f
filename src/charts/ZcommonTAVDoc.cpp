/*
 * Doppler chart document: sets the chart's velocity per hertz on construction and keeps its
 * threshold and FFT size in section "commontavdoc", loaded and saved after the chart document's
 * own settings. It also writes computed power spectra into rows of two-dimensional traces, holding
 * each bin within the row's element type. The settings table is registered by name during static
 * initialisation.
 */
#include "charts/ZcommonTAVDoc.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/base/Log.h"
#include "platform/profile/SettingsRegistry.h"
#include "signal/C2DTrace.h"
#include "signal/Fft.h"

IMPLEMENT_DYNCREATE(ZcommonTAVDoc, ZchartDoc)

namespace {

constexpr SettingEntry<CommonTavDocSettings> kCommonTavDocSettings[] = {
    {"commontavdoc", "threshold", &CommonTavDocSettings::threshold},
    {"commontavdoc", "fftpoints", &CommonTavDocSettings::fftpoints},
};

// Power into integer bins: held within the type's range rather than wrapped.
template <class T> void storeHeld(T* dst, const double* src, int n) {
    // Values are truncated toward zero and capped at the type's maximum. For uint8_t, 300.7 gives
    // 255, 12.9 gives 12, and −3 gives 0.
    constexpr double top = double(std::numeric_limits<T>::max());
    for (int i = 0; i < n; ++i) {
        const double v = src[i];
        dst[i] = v > 0.0 ? T(std::min(v, top)) : T(0); // NaN fails v > 0
    }
}

} // namespace

SettingsTable<CommonTavDocSettings> commonTavDocSettingsTable() {
    return kCommonTavDocSettings;
}

namespace {
const SettingsRegistrar kRegistered("commonTavDocSettingsTable", commonTavDocSettingsTable);
} // namespace

ZcommonTAVDoc::ZcommonTAVDoc() {
    content.velocityPerHz = kDopplerVelocityPerHz;
}

ZcommonTAVDoc::~ZcommonTAVDoc() = default;

bool ZcommonTAVDoc::LoadSettings() {
    const bool ok = ZchartDoc::LoadSettings();
    // The held values act as defaults, so a key missing from the store leaves them unchanged.
    const CommonTavDocSettings current{threshold, fftPoints};
    CommonTavDocSettings s = current;
    loadSettings(commonTavDocSettingsTable(), s, current);
    threshold = s.threshold;
    // The block length and every spectrum row follow from N: keep a size the FFT can run.
    if (CFft::SizeToLog4(s.fftpoints) > 0) {
        fftPoints = s.fftpoints;
    } else {
        LogPrintf("commontavdoc: fftpoints %d is not an FFT size (4, 16, ... 4096); %d kept\n", s.fftpoints,
                  fftPoints);
    }
    return ok;
}

bool ZcommonTAVDoc::SaveSettings() {
    const bool ok = ZchartDoc::SaveSettings();
    // Writes the values the document holds, which after a rejected fftpoints differ from what was
    // read.
    saveSettings(commonTavDocSettingsTable(), CommonTavDocSettings{threshold, fftPoints});
    return ok;
}

bool ZcommonTAVDoc::storeSpectrumRow(C2DTrace& spectrum, uint32_t row, const double* power, int n,
                                     double topHz) {
    CdataVect* data = spectrum.data;
    // Nothing is written unless the row exists in both the bins and the row values, and the
    // trace's width is exactly n.
    if (data == nullptr || spectrum.rowValues == nullptr || n <= 0 || data->width != uint32_t(n) ||
        row >= data->count || row >= spectrum.rowValues->count)
        return false;
    void* dst = data->getAddress(row);
    switch (spectrum.sampleType()) {
    case SAMPLE_U8:
        storeHeld(static_cast<uint8_t*>(dst), power, n);
        break;
    case SAMPLE_U16:
        storeHeld(static_cast<uint16_t*>(dst), power, n);
        break;
    case SAMPLE_DOUBLE:
        std::copy(power, power + n, static_cast<double*>(dst));
        break;
    default:
        return false;
    }
    // The row's frequency is set only after its bins were stored; an unsupported sample type
    // leaves both untouched.
    spectrum.rowValues->set(row, topHz);
    return true;
}
