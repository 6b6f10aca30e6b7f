/*
 * Holds the movement-correction state: the regions, the frame each region came from, the base
 * image built from them and its scaled copies, with settings kept in the profile's "movement"
 * section. buildBase pastes each region, cut from its own frame, into a white base sized to the
 * regions' joint bounds, then shifts the regions into base coordinates. release drops the regions
 * and every image and clears ready.
 */
#include "image/Amc.h"

#include <algorithm>
#include <ostream>

#include "platform/base/Log.h"
#include "image/Movie.h"
#include "platform/profile/ProfileIni.h"

namespace {
constexpr const char* kSection = "movement";
}

CAmcState::CAmcState() = default;

CAmcState::~CAmcState() {
    release();
}

// Frees every image and region and clears ready, so the state must be rebuilt before use; the
// destructor calls it too.
void CAmcState::release() {
    regions.clear();
    regionFrames.clear();
    base.reset();
    spare.reset();
    baseHalf.reset();
    baseQuarter.reset();
    baseEighth.reset();
    currentImage = nullptr;
    ready = 0;
}

// A key missing from the section takes the default shown; autothreshold and showProgress are
// narrowed to bytes.
void CAmcState::loadSettings() {
    window = theProfile.GetDouble(kSection, "window", 50.0);
    range = theProfile.GetDouble(kSection, "range", 10.0);
    limit = theProfile.GetInt(kSection, "limit", 50);
    amclimit2 = theProfile.GetDouble(kSection, "amclimit2", 50.0);
    resolution = theProfile.GetInt(kSection, "resolution", 1);
    step = theProfile.GetInt(kSection, "step", 8);
    method = theProfile.GetInt(kSection, "method", 1);
    lowpass = theProfile.GetInt(kSection, "lowpass", 5);
    regionMode = theProfile.GetInt(kSection, "newRgnOld", 0);
    threshold = theProfile.GetDouble(kSection, "threshold", 15.0);
    factor = theProfile.GetDouble(kSection, "factor", 0.5);
    basemethod = theProfile.GetInt(kSection, "basemethod", 0);
    ref = theProfile.GetDouble(kSection, "ref", 50.0);
    restart = theProfile.GetInt(kSection, "restart", 1);
    autothreshold = uint8_t(theProfile.GetInt(kSection, "autothreshold", 1));
    showProgress = uint8_t(theProfile.GetInt(kSection, "showProgress", 1));
}

void CAmcState::saveSettings() const {
    theProfile.WriteDouble(kSection, "window", window);
    theProfile.WriteDouble(kSection, "range", range);
    theProfile.WriteDouble(kSection, "limit", limit);
    theProfile.WriteDouble(kSection, "amclimit2", amclimit2);
    theProfile.WriteInt(kSection, "resolution", resolution);
    theProfile.WriteInt(kSection, "step", step);
    theProfile.WriteInt(kSection, "method", method);
    theProfile.WriteInt(kSection, "lowpass", lowpass);
    theProfile.WriteInt(kSection, "newRgnOld", regionMode);
    theProfile.WriteDouble(kSection, "threshold", threshold);
    theProfile.WriteInt(kSection, "basemethod", basemethod);
    theProfile.WriteDouble(kSection, "ref", ref);
    theProfile.WriteInt(kSection, "restart", restart);
    theProfile.WriteInt(kSection, "autothreshold", autothreshold);
    theProfile.WriteInt(kSection, "showProgress", showProgress);
}

// Moves every region by the same offset; buildBase uses it to turn frame coordinates into base
// coordinates.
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
    // The bounds start at the first region and grow to hold all of them: regions (10,20,50,60) and
    // (40,5,80,30) give (10,5,80,60), a base 70 by 55.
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
    // The base remembers where it sits in the frame, x through its origin and y through its frame
    // origin.
    base->setOrigin(bounds.left, 0);
    base->setframeoriginy(bounds.top);
    // Parts of the bounds that no region covers stay white at 255.
    if (base->hasPixels())
        for (int32_t y = 0; y < base->height(); ++y)
            std::fill_n(base->row(y), base->rowBytes(), uint8_t(255));
    if (log) *log << "ADDTOBASE";
    CZZimage source;
    for (size_t k = 0; k < regions.size(); ++k) {
        // A region with no recorded frame is cut from startFrame.
        const int32_t frameIndex = k < regionFrames.size() ? regionFrames[k] : startFrame;
        if (log) *log << "," << frameIndex << "\n";
        // An empty rectangle would mean the whole frame to copyROI.
        if (regions[k].IsRectEmpty()) continue;
        movie->getFrame(frameIndex, &source);
        base->copyROI(&source, &regions[k]);
    }
    if (log) *log << "\n";
    // From here the regions are relative to the base; in the example above the first becomes
    // (0,15,40,55).
    offsetRegions(-bounds.left, -bounds.top);
    baseFrame = startFrame;
}
