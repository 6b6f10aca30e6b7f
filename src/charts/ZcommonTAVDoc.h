#pragma once
// The chart document of every Doppler document (the instrument input, the review): a chart
// that also holds the FFT, the window table, the detection threshold and the five velocity
// estimators (DopplerEstimator), of which the setting cbvMethod picks one. It has no file of
// its own: its Serialize is the chart file's.

#include <cstdint>

#include "charts/DopplerEstimators.h"
#include "charts/ZchartDoc.h"
#include "platform/profile/SettingsTable.h"
#include "shell/ContextParts.h"

// Section "commontavdoc". A missing key keeps what the document holds.
struct CommonTavDocSettings {
    int threshold = 200;
    int fftpoints = 256;

    bool operator==(const CommonTavDocSettings&) const = default;
};
SettingsTable<CommonTavDocSettings> commonTavDocSettingsTable();

// Velocity per hertz of a Doppler chart: 1/3420 mm/s per Hz.
inline constexpr double kDopplerVelocityPerHz = 1.0 / 3420.0;

class C2DTrace;

class ZcommonTAVDoc : public ZchartDoc, public DopplerEstimator {
    DECLARE_DYNCREATE(ZcommonTAVDoc)
public:
    // The parts of the application context it, its views and its commands use, with
    // its base's.
    static constexpr ContextParts kContextParts =
        ZchartDoc::kContextParts | ContextParts{ContextPart::UserSettings, ContextPart::SettingsStore};
    unsigned contextParts() const override { return kContextParts.bits(); }

    // The chart's velocity per hertz is set to kDopplerVelocityPerHz.
    ZcommonTAVDoc();
    ~ZcommonTAVDoc() override;

    // The chart document's, then threshold and fftpoints ("commontavdoc"). An FFT size the
    // FFT cannot take is not read (logged): every block length follows from it.
    bool LoadSettings() override;
    bool SaveSettings() override;

    // SetFftSize, ComputeSpectrum, EstimateVelocity, the five estimators and NoiseThreshold
    // are DopplerEstimator's: SetFftSize returns false when the FFT refuses the size.

    // Row `row` of a spectrum trace := the n power bins, and the row's value := topHz (the
    // frequency of its top bin). A bin beyond what the row's elements hold is stored as their
    // largest value (0 for NaN and below 0), never wrapped, so a strong signal keeps its shape.
    // False (nothing stored) when the row is not there or is not n bins wide.
    static bool storeSpectrumRow(C2DTrace& spectrum, uint32_t row, const double* power, int n, double topHz);
};
