/*
 * Holds the movement-correction settings and run state. release frees the base images, the spare
 * and the regions. A static table maps the fields to profile keys for loading and saving.
 * buildBase assembles one base image from marked regions, each copied from its own frame.
 * buildBase ends by shifting the regions into base coordinates, so running it twice on the same
 * regions shifts them twice.
 */
#include "imagecore/Amc.h"

#include <algorithm>
#include <ostream>

#include "imagecore/Movie.h"
#include "platform/base/Log.h"
#include "platform/profile/SettingsRegistry.h"

namespace {
constexpr const char* kSection = "movement";
}

CAmcState::CAmcState() = default;

CAmcState::~CAmcState() {
    release();
}

void CAmcState::release() {
    regions.clear();
    regionFrames.clear();
    base.reset();
    spare.reset();
    baseHalf.reset();
    baseQuarter.reset();
    baseEighth.reset();
    // Cleared, not freed: the image belongs to the movie.
    currentImage = nullptr;
    ready = 0;
}

SettingsTable<CAmcState> CAmcState::settingsTable() {
    static constexpr SettingEntry<CAmcState> kTable[] = {
        {kSection, "window", &CAmcState::window},
        {kSection, "range", &CAmcState::range},
        {kSection, "limit", &CAmcState::limit, SettingRule::readAsInt},
        {kSection, "amclimit2", &CAmcState::amclimit2},
        {kSection, "resolution", &CAmcState::resolution},
        {kSection, "step", &CAmcState::step},
        {kSection, "method", &CAmcState::method},
        {kSection, "lowpass", &CAmcState::lowpass},
        {kSection, "newRgnOld", &CAmcState::regionMode},
        {kSection, "threshold", &CAmcState::threshold},
        {kSection, "factor", &CAmcState::factor, SettingRule::readOnly},
        {kSection, "basemethod", &CAmcState::basemethod},
        {kSection, "ref", &CAmcState::ref},
        {kSection, "restart", &CAmcState::restart},
        {kSection, "autothreshold", &CAmcState::autothreshold},
        {kSection, "showProgress", &CAmcState::showProgress},
    };
    return kTable;
}

namespace {
// Registered during static initialisation, so the table can be found by this name.
const SettingsRegistrar kRegistered("CAmcState::settingsTable", &CAmcState::settingsTable);
} // namespace

void CAmcState::loadSettings() {
    ::loadSettings(settingsTable(), *this);
}

void CAmcState::saveSettings() const {
    ::saveSettings(settingsTable(), *this);
}

void CAmcState::offsetRegions(int32_t dx, int32_t dy) {
    for (CRect& r : regions)
        r.OffsetRect(dx, dy);
}

void CAmcState::buildBase(CZZMovie* movie, std::ostream* log) {
    if (movie == nullptr) return;
    if (regions.empty()) {
        LogPrintf("amc buildBase: no regions, the base stays the whole frame\n");
        return;
    }
    // bounds becomes the union of all regions: (10,20,60,50) and (40,5,90,30) give (10,5,90,50),
    // an 80×45 base.
    CRect bounds = regions.front();
    for (const CRect& r : regions) {
        bounds.left = std::min(bounds.left, r.left);
        bounds.top = std::min(bounds.top, r.top);
        bounds.right = std::max(bounds.right, r.right);
        bounds.bottom = std::max(bounds.bottom, r.bottom);
    }
    if (log) *log << "RESIZEBASE," << bounds.Width() << "," << bounds.Height();
    if (!base) base = std::make_unique<CZZimage>();
    const CZZimage* frame = movie->currentImage();
    base->colourset(frame->colourMode());
    base->setInterlace(frame->interlace());
    base->setsize(std::max(bounds.Width(), 0), std::max(bounds.Height(), 0));
    if (log) *log << "," << bounds.left << "," << bounds.right << "\n";
    // The x origin goes through setOrigin, and the top edge through setframeoriginy.
    base->setOrigin(bounds.left, 0);
    base->setframeoriginy(bounds.top);
    // Every byte is set to 255 first, so any part no region covers keeps that value.
    if (base->hasPixels())
        for (int32_t y = 0; y < base->height(); ++y)
            std::fill_n(base->row(y), base->rowBytes(), uint8_t(255));
    if (log) *log << "ADDTOBASE";
    CZZimage source;
    for (size_t k = 0; k < regions.size(); ++k) {
        // regionFrames may be shorter than regions; regions without a frame of their own are taken
        // from startFrame.
        const int32_t frameIndex = k < regionFrames.size() ? regionFrames[k] : startFrame;
        if (log) *log << "," << frameIndex << "\n";
        // An empty rectangle would mean the whole frame to copyROI.
        if (regions[k].IsRectEmpty()) continue;
        movie->getFrame(frameIndex, &source);
        base->copyROI(&source, &regions[k]);
    }
    if (log) *log << "\n";
    // Moves the regions into base coordinates: with the bounds above, (40,5,90,30) becomes
    // (30,0,80,25).
    offsetRegions(-bounds.left, -bounds.top);
    baseFrame = startFrame;
}
