#pragma once
// Movement correction: the settings and run state a video document keeps for
// registering the frames of its movie against a base image. CZZMovie::startAMC and
// CZZMovie::stepAMC run it; the matchers are CZZimage methods (Amc_Match.cpp).

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "imagecore/ZZimage.h"
#include "platform/framework/Geometry.h"
#include "platform/profile/SettingsTable.h"

class CZZMovie;
struct MovieFrameRecord;

// Result flags of a step.
enum : int32_t {
    AMC_FAILED = 1,
    AMC_RUNAWAY = 4,   // a descent reached its step limit
    AMC_NO_REGION = 8, // no region lay inside the image at a probed offset
};

// The largest mean squared difference of 8-bit values: the score of no match.
constexpr double kAmcNoMatch = 65025.0;

// The block and the displacements a block match tries (displacement k of a row is
// first + k x resolution); false, silently, when no displacement keeps the block inside
// both images or the sampling method has nothing to sample.
struct AmcBlockSearch {
    int32_t width = 0, height = 0; // of the block
    int32_t left = 0, top = 0;     // its corner in the base
    int32_t dx0 = 0, nx = 0, dy0 = 0, ny = 0;
};
bool amcBlockSearch(const CZZimage* image, const CZZimage* base, double window, double range,
                    int32_t resolution, int32_t step, int32_t method, AmcBlockSearch* out);

// The record of frame i with its origin known: an unread frame is made current first.
MovieFrameRecord* knownFrameRecord(CZZMovie* movie, int32_t i);

class CAmcState {
public:
    CAmcState();
    ~CAmcState();
    CAmcState(const CAmcState&) = delete;
    CAmcState& operator=(const CAmcState&) = delete;

    // Frees the base, its binned copies, the spare and the regions; idle again.
    void release();
    // Section "movement" of theProfile; factor is read but never written, and limit
    // reads as a whole number.
    static SettingsTable<CAmcState> settingsTable();
    void loadSettings();
    void saveSettings() const;
    // Region mode 1: a base covering every region, each region copied from its own frame.
    // Regions are then in base coordinates.
    void buildBase(CZZMovie* movie, std::ostream* log);
    void offsetRegions(int32_t dx, int32_t dy);
    int32_t regionCount() const { return int32_t(regions.size()); }

    double window = 50.0;
    double range = 10.0;
    double limit = 50.0;
    double amclimit2 = 50.0;
    int32_t resolution = 1;
    int32_t step = 8;
    int32_t startFrame = -1;
    int32_t endFrame = -1;
    int32_t method = 1;
    int32_t lowpass = 5;
    std::unique_ptr<CZZimage> baseHalf;
    std::unique_ptr<CZZimage> baseQuarter;
    std::unique_ptr<CZZimage> baseEighth;
    std::unique_ptr<CZZimage> base;
    std::unique_ptr<CZZimage> spare;
    CZZimage* currentImage = nullptr; // the movie's, not owned
    int32_t frameAtStart = 0;
    int32_t baseFrame = 0;
    int32_t nextFrame = 0;
    int32_t limitX = 0;
    int32_t limitY = 0;
    int32_t regionMode = 0; // 0 default region, 1 marked regions, 2 block matching
    std::vector<CRect> regions;
    std::vector<int32_t> regionFrames;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    double threshold = 15.0;
    double factor = 0.5;
    double rmsLimit = 0.0; // negative: automatic threshold
    int32_t basemethod = 0;
    double ref = 50.0;
    CRect defaultRegion;
    int32_t resultFlags = 0;
    int32_t lastGoodFrame = 0;
    int32_t restart = 1;
    uint8_t autothreshold = 1;
    uint8_t regionEditing = 0;
    uint8_t showProgress = 1;
    uint8_t ready = 0;
};
