#pragma once
// The automatic focus controller: how sharp an image is, by one of the focus measures over
// a centred rectangle, and the golden-section search for the focus position that Init
// restarts. The status readout of image views, the video document's focus check and the
// movie's in-focus average read its focus value after Measure. Its settings live in section
// "autofocuscontrol"; the ones marked kept drive nothing here but are read and written so
// that settings files stay as they were.

#include <cstdint>

#include "imagecore/Movie.h"
#include "platform/framework/Geometry.h"
#include "platform/profile/SettingsTable.h"
#include "signal/GoldenSearch.h"

class CZZimage;

class CAutoFocusControl : public IFocusMeasure {
public:
    // Measure bits: which measures run (in this order; the last one run gives the value).
    enum : int32_t { kGradient = 1, kSecondDerivative = 2, kLaplacian = 4 };

    CAutoFocusControl() = default;

    // focusgain reads as a whole number; fminrange is read but never written.
    static SettingsTable<CAutoFocusControl> settingsTable();
    void LoadSettings();
    void SaveSettings() const;
    // Restarts the focus search: the rectangle is made anew on the next Measure.
    void Init();
    // Nothing for a null image. Makes the centred rectangle when it is empty or the image
    // is not of the size last measured, then, when on, measures it by the method bits.
    void Measure(const CZZimage* image);
    // Measure, then the value it gives.
    double measureFocus(const CZZimage* image) override {
        Measure(image);
        return focus;
    }

    CRect rect;            // measured; empty: made centred on the next Measure; kept while the size stays
    double fraction = 0.5; // ROI: the centred rectangle's share of the image
    int32_t on = 1;        // focuson
    double focus = 0.0;    // the last value measured
    double startValue = 0.0;
    double lastValue = 0.0;
    int32_t position = 0;
    int32_t step = 0;
    int32_t refocusStep = 8000;         // refocusstep, kept
    int32_t minStep = 0;                // minstep, kept
    int32_t maxStep = 4096;             // maxstep, kept
    double focusGain = 1.0;             // focusgain, kept; read as an integer
    int32_t gap = 30;                   // focusgap: pixel spacing of the measures
    int32_t threshold = 1;              // focusthreshold: smallest difference counted
    int32_t method = kSecondDerivative; // fmethod
    double hysteresis = 0.9;            // fhyst, kept
    double focusnessThreshold = 4.0;    // focusnessthreshold, kept
    int32_t refocusCount = 30;          // refocusn, kept
    int32_t misses = 0;
    int32_t searchMinRange = 500; // fminrange: the focus search's smallest range, given to it by Init
    CGoldenSearch search;

private:
    CSize m_measuredSize; // of the image last measured; none after Init
};

extern CAutoFocusControl theFocusControl;
