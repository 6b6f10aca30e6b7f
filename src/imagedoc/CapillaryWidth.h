#pragma once
// The width of a capillary across a dimension line: the grey levels under the line
// form a profile in which the vessel is a dark band, and one of three profile-width
// methods finds the band's edges. What the image view shows around it (the result
// prompt, the labels, the "Diameter Calculation Results" table) is decided here too,
// so that it can be tested without a window.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/framework/Ui.h"
#include "platform/profile/SettingsTable.h"
#include "signal/Cubyte1Vect.h"

class CDim;
class CDimList;
class CResultRecord;
class CZZimage;
struct ResultColumnDesc;

// Section "capwidth": read afresh for every measurement.
struct CapWidthSettings {
    // 1 threshold, 2 edge detection, 3 (and 0) outer edge detection; others measure nothing.
    int32_t method = 2;
    double pointonrise = 0.9; // level factor of the threshold method, 0 to 1

    bool operator==(const CapWidthSettings&) const = default;
};
SettingsTable<CapWidthSettings> capWidthSettingsTable();
CapWidthSettings loadCapWidthSettings(const CProfileIni& ini = theProfile);

// Dialog 8081 "Capillary Width Method": the method as a radio index and the level.
class CCapWidthMethodDlg : public DialogData {
public:
    enum { IDD = 8081 };
    static constexpr const char* kMethods[3] = {"threshold", "edge detection", "outer edge detection"};

    int32_t m_method = -1; // 0 threshold, 1 edge detection, 2 outer edge detection
    double m_level = 0.0;  // edit 4377 "level (0-1)"

    std::optional<std::string> validate() const override;
};
// The radio index of a stored method (0 stands for 3; -1, no button, for a number of no
// method), and the method stored for an index.
int32_t capWidthMethodIndex(int32_t method);
int32_t capWidthMethodOf(int32_t index);

// The band a method finds in a profile: width in samples (0 none measurable, -1 the
// edges do not enclose a dark band) and its edge indices.
struct ProfileBand {
    int32_t width = 0;
    int32_t left = 0;
    int32_t right = 0;
};
ProfileBand profileBand(const CdataVect& profile, const CapWidthSettings& settings);

// The grey levels under the line, one integer mean (across the line's width) per unit of
// its length, as the grey-level profile shows them; empty without length or pixels.
std::unique_ptr<Cubyte1Vect> sampleLineProfile(const CZZimage& image, const CDim& line, double sx, double sy);

// samples of the profile in calibrated units: samples / pixel length x calibrated length;
// 0 for a line without length.
double calibratedWidth(int32_t samples, const CDim& line, double sx, double sy);
// "%.1f " of the width, the unit and a blank.
std::string widthText(double width, const std::string& units);

// What a measurement works on.
struct CapillaryWidthInput {
    const CZZimage* image = nullptr;
    double sx = 1.0, sy = 1.0; // units per pixel
    std::string units;
    CapWidthSettings settings;
    // Told of a band found, before the user is asked about it (the profile chart selects it).
    std::function<void(const ProfileBand& band)> onBand;
};

// A line's width. Returns the width in profile samples (> 0) when accepted, 0 when the
// line cannot be measured or the user skips it, -1 when no band is found or the user
// rejects it. width gets the calibrated width of any band found; left and right (when
// given) the band's edges whenever a profile was measured. Quiet, an accepted band puts
// its text into text; else the result prompt asks, and only "Accept" sets text.
int32_t measureCapillaryWidth(const CapillaryWidthInput& input, const CDim* line, std::string* text,
                              double* width, bool quiet, int32_t* left = nullptr, int32_t* right = nullptr);

// One line's width as measureCapillaryWidth gives it, with the caller's image and prompt.
using CapillaryWidthMeasurer =
    std::function<int32_t(const CDim& line, std::string* text, double* width, bool quiet)>;

// Find capillary width: item current of list (the one the view highlights) with the
// prompt, or with none (-1, or out of range) every item quietly. Each item measured is the
// list's current item while it is measured and loses its label; a width found labels it
// "w=" and the text, and its row (title, units, number, width) goes to onRow. The list's
// current item is as it was afterwards. True when some item's label changed.
bool findCapillaryWidths(CDimList& list, int32_t current, const std::string& title, const std::string& units,
                         const CapillaryWidthMeasurer& measure,
                         const std::function<void(const CResultRecord&)>& onRow);

// The four columns of "Diameter Calculation Results".
std::span<const ResultColumnDesc> diameterResultColumns();
