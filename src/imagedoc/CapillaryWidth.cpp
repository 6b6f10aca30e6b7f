/*
 * Measures a capillary's width along a drawn line. sampleLineProfile samples grey levels along the
 * line into a byte profile. profileBand finds the band's edges by the method in the capwidth
 * settings. calibratedWidth scales the band's sample count by the line's calibrated length per
 * pixel. measureCapillaryWidth chains these steps and either accepts the width quietly or asks
 * through a result prompt. findCapillaryWidths runs it over one item or the whole list, relabels
 * each item and sends a result row for each accepted width. The settings table is registered so
 * the method and rise point load from the profile.
 */
#include "imagedoc/CapillaryWidth.h"

#include <cstdio>

#include "imagecore/Kernels_PixelOffsetList.h"
#include "imagecore/Kernels_PolylineSampler.h"
#include "imagecore/ZZimage.h"
#include "imagedoc/Dim.h"
#include "imagedoc/DimList.h"
#include "platform/profile/SettingsRegistry.h"
#include "shell/ResultDoc.h"
#include "shell/ResultPromptDlg.h"

namespace {

// Section and key under which the profile loader reads each field.
constexpr SettingEntry<CapWidthSettings> kCapWidth[] = {
    {"capwidth", "method", &CapWidthSettings::method},
    {"capwidth", "pointonrise", &CapWidthSettings::pointonrise},
};

const ResultColumnDesc kDiameterColumns[4] = {
    {0, 1, "filename", 20, 0, 0},
    {1, 1, "units", 6, 0, 0},
    {2, 1, "line", 5, 5, 0},
    {3, 1, "width", 8, 7, 1},
};

} // namespace

SettingsTable<CapWidthSettings> capWidthSettingsTable() {
    return kCapWidth;
}

namespace {
const SettingsRegistrar kRegistered("capWidthSettingsTable", capWidthSettingsTable);
} // namespace

CapWidthSettings loadCapWidthSettings(const CProfileIni& ini) {
    CapWidthSettings s;
    loadSettings(capWidthSettingsTable(), s, ini);
    return s;
}

std::optional<std::string> CCapWidthMethodDlg::validate() const {
    if (m_method < 0 || m_method > 2) return "Choose a method.";
    // The negated test also refuses NaN.
    if (!(m_level >= 0.0 && m_level <= 1.0)) return "Please enter a number between 0 and 1.";
    return std::nullopt;
}

int32_t capWidthMethodIndex(int32_t method) {
    // A stored number of no method selects no button (and must not wrap on the way).
    if (method < 0 || method > 3) return -1;
    // Stored methods 1 and 2 map to buttons 0 and 1. Methods 0 and 3 both map to button 2, which
    // capWidthMethodOf turns back into 3.
    return (method == 0 ? 3 : method) - 1;
}

int32_t capWidthMethodOf(int32_t index) {
    return index + 1;
}

ProfileBand profileBand(const CdataVect& profile, const CapWidthSettings& settings) {
    ProfileBand band;
    switch (settings.method) {
    // Methods 0 and 3 both measure between the edges.
    case 0:
    case 3:
        band.width = profile.measureWidthEdges(settings.pointonrise, &band.left, &band.right);
        break;
    case 1:
        band.width = profile.measureWidthMean(settings.pointonrise, &band.left, &band.right);
        break;
    case 2:
        band.width = profile.measureWidthValley(settings.pointonrise, &band.left, &band.right);
        break;
    // Any other method measures nothing and returns the band as it was constructed.
    default:
        break;
    }
    return band;
}

std::unique_ptr<Cubyte1Vect> sampleLineProfile(const CZZimage& image, const CDim& line, double sx,
                                               double sy) {
    auto profile = std::make_unique<Cubyte1Vect>();
    // Without pixels or with a scale that is not positive, the default-constructed profile is
    // returned.
    if (!image.hasPixels() || !(sx > 0.0) || !(sy > 0.0)) return profile;
    CPixelOffsetList offsets;
    CPolylineSampler sampler;
    // Field images pass their interlace to the sampler, and sx / sy is the pixel aspect it samples
    // with.
    sampler.build(&line, image.isField() ? image.interlace() : 0, &image, &offsets, sx / sy);
    if (offsets.count <= 0 || offsets.offsets == nullptr) return profile;
    profile = std::make_unique<Cubyte1Vect>(uint32_t(offsets.count), uint16_t(1));
    // Samples are taken only when the new profile holds the requested count.
    if (profile->count == uint32_t(offsets.count)) image.sampleinto(&offsets, profile.get());
    return profile;
}

double calibratedWidth(int32_t samples, const CDim& line, double sx, double sy) {
    const double pixels = line.GetLength(1.0, 1.0);
    // Two points on one spot have no length to scale by.
    if (!(pixels > 0.0)) return 0.0;
    return samples / pixels * line.GetLength(sx, sy);
}

std::string widthText(double width, const std::string& units) {
    char number[64];
    // Example: 12.34 with units "um" gives "12.3 um ", with a trailing space.
    std::snprintf(number, sizeof number, "%.1f ", width);
    return number + units + " ";
}

int32_t measureCapillaryWidth(const CapillaryWidthInput& input, const CDim* line, std::string* text,
                              double* width, bool quiet, int32_t* left, int32_t* right) {
    // The return value: 0 when nothing could be measured or the prompt was closed, -1 for no band
    // or a rejected width, otherwise the width in samples.
    if (line == nullptr || line->pointCount() < 2 || input.image == nullptr) return 0;
    const std::unique_ptr<Cubyte1Vect> profile = sampleLineProfile(*input.image, *line, input.sx, input.sy);
    if (profile->count == 0) return 0;
    const ProfileBand band = profileBand(*profile, input.settings);
    // The edges are reported even when the band has no width.
    if (left != nullptr) *left = band.left;
    if (right != nullptr) *right = band.right;
    if (band.width <= 0) return -1;
    if (input.onBand) input.onBand(band);

    const double calibrated = calibratedWidth(band.width, *line, input.sx, input.sy);
    if (width != nullptr) *width = calibrated;
    const std::string found = widthText(calibrated, input.units);
    // quiet skips the prompt and accepts the width.
    if (quiet) {
        if (text != nullptr) *text = found;
        return band.width;
    }
    CResultPromptDlg prompt;
    prompt.m_result = "diameter = " + found;
    // OK accepts the width; the reject button returns -1 like a failed measurement; any other
    // close returns 0 and leaves text untouched.
    switch (prompt.DoModal()) {
    case IDOK:
        if (text != nullptr) *text = found;
        return band.width;
    case CResultPromptDlg::IDREJECT:
        return -1;
    default:
        return 0;
    }
}

bool findCapillaryWidths(CDimList& list, int32_t current, const std::string& title, const std::string& units,
                         const CapillaryWidthMeasurer& measure,
                         const std::function<void(const CResultRecord&)>& onRow) {
    const int32_t previous = list.current;
    // A current index inside the list measures only that item, with the prompt. Any other index
    // measures every item quietly.
    const bool one = current >= 0 && current < list.GetCount();
    const int32_t first = one ? current : 0;
    const int32_t end = one ? current + 1 : list.GetCount();
    CResultRecord record;
    record.m_text1 = title;
    record.m_text2 = units;
    record.m_values.assign(2, 0.0);
    bool relabelled = false;
    for (int32_t i = first; i < end; ++i) {
        // list.current follows each item while it is measured and is restored after the loop.
        list.current = i;
        CDim& item = *list.GetAt(i);
        // The old label is moved out and cleared, so a failed or rejected measurement leaves the
        // item unlabelled. relabelled compares the new label against the old one.
        const std::string before = std::move(item.label);
        item.label.clear();
        std::string text;
        double width = 0.0;
        if (measure(item, &text, &width, !one) > 0) {
            item.label = "w=" + text;
            // Each row holds the 1-based item number and the calibrated width.
            record.m_values = {double(i + 1), width};
            if (onRow) onRow(record);
        }
        relabelled = relabelled || item.label != before;
    }
    list.current = previous;
    return relabelled;
}

std::span<const ResultColumnDesc> diameterResultColumns() {
    return kDiameterColumns;
}
