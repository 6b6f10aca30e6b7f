#pragma once
// What the video document's movement-correction commands compute without a screen: the
// default region, the regions drawn in the region list, the settings a run can work
// with, the parameters dialog (8048) over the settings, the bin steps a correlation can
// take, and the offsets export that never damages the file it adds to.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "imagecore/Amc.h"
#include "platform/framework/Geometry.h"
#include "platform/framework/Ui.h"

class CDimList;
class CZZMovie;

// The reference window centred in a frame of width x frameHeight, ref per cent of each
// side; the stored percentage is left as it is.
CRect defaultAmcRegion(int32_t width, int32_t frameHeight, double refPercent);

// The regions of the region list: each item's first two points span a rectangle, its
// label is the frame it was drawn on. Items with fewer than two points are left out.
struct AmcRegions {
    std::vector<CRect> rects;
    std::vector<int32_t> frames;
};
AmcRegions amcRegionsFromList(const CDimList& list);

// A text for the user when a setting lies outside what the parameters dialog allows
// (the settings file may hold anything).
std::optional<std::string> amcSettingsProblem(const CAmcState& state);

// "Movement correction Parameters": the settings as the dialog shows them (percentages
// as whole numbers, switches as check boxes).
class CAmcParametersDlg : public DialogData {
public:
    enum { IDD = 8048 };

    int32_t m_range = 10;
    int32_t m_resolution = 1;
    int32_t m_step = 8;
    int32_t m_window = 50;
    int32_t m_limit = 50;
    int32_t m_method = 1;
    int32_t m_lowpass = 5;
    int32_t m_regionMode = 0;
    double m_threshold = 15.0;
    int32_t m_basemethod = 0;
    double m_ref = 50.0;
    bool m_restart = true;
    bool m_autothreshold = true;
    bool m_showProgress = true;

    void takeFrom(const CAmcState& state);
    void giveTo(CAmcState& state) const;
    std::optional<std::string> validate() const override;
};

// Correlate halves both frames once per bin step: no more steps than leave a picture of
// at least kMinCorrelationSide pixels a side, and never fewer than none.
constexpr int32_t kMinCorrelationSide = 8;
int32_t boundedBinSteps(int32_t requested, int32_t width, int32_t height);

// Adds the offsets of [first, last) to the text file at path, as the movie writes them;
// the old contents are kept and, when the write fails, the file stays as it was. False,
// with *why set, on failure.
bool appendOffsetsExport(CZZMovie& movie, const std::string& path, int32_t first, int32_t last, double magx,
                         double magy, std::string* why);
