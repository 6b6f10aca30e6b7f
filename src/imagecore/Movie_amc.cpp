// Movement correction over a movie: the run's start and one frame per step.

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <locale>
#include <ostream>

#include "imagecore/Amc.h"
#include "imagecore/Movie.h"
#include "platform/base/Log.h"

namespace {

// Offset limits come from settings and may be anything; trunc held to int, NaN as 0.
int32_t limitFrom(double v) {
    // v == v is false only for NaN. The limits are clamped before the cast, which drops the
    // fraction toward zero: 12.7 gives 12 and -3.9 gives -3.
    if (!(v == v)) return 0;
    return v >= INT32_MAX ? INT32_MAX : v <= INT32_MIN ? INT32_MIN : int32_t(v);
}

// The levels are made on first use. Each is built from the level before it, so the order matters,
// and the function must run again whenever base changes.
void binPyramid(CAmcState* state) {
    if (!state->baseHalf) state->baseHalf = std::make_unique<CZZimage>();
    if (!state->baseQuarter) state->baseQuarter = std::make_unique<CZZimage>();
    if (!state->baseEighth) state->baseEighth = std::make_unique<CZZimage>();
    state->baseHalf->binfrom(state->base.get());
    state->baseQuarter->binfrom(state->baseHalf.get());
    state->baseEighth->binfrom(state->baseQuarter.get());
}

bool withinLimits(const CAmcState* state, const CZZimage* image) {
    const CZZimage* base = state->base.get();
    // The subtraction is done in int64 so it cannot overflow, and the limits are inclusive. E.g.
    // base origin 10 with limitX 15 accepts image origin 25 but not 26.
    return std::llabs(int64_t(image->originX()) - base->originX()) <= state->limitX &&
           std::llabs(int64_t(image->frameoriginy()) - base->frameoriginy()) <= state->limitY;
}

void storeOrigin(CZZMovie* movie, int32_t frame, const CZZimage* image) {
    // Frames without a record get no stored origin.
    if (MovieFrameRecord* r = knownFrameRecord(movie, frame)) {
        r->originx = image->originX();
        r->originy = image->frameoriginy();
    }
}

} // namespace

void CZZMovie::startAMC(CAmcState* state) {
    if (state == nullptr) return;
    // An existing base means a continued run, so its log is appended to; a new base starts a fresh
    // log.
    closeLog();
    const std::string logPath = m_path + ".amclog.txt";
    LogPrintf("amclog %s ...", logPath.c_str());
    // A movie without a file has nowhere to keep its log.
    if (!m_path.empty())
        m_log.open(logPath, state->base ? std::ios::out | std::ios::app : std::ios::out | std::ios::trunc);
    LogPrintf(m_log.is_open() ? "ok\n" : " failed\n");
    std::ostream* log = m_log.is_open() ? &m_log : nullptr;
    if (log) {
        // The classic locale writes numbers with a '.' and no grouping, whatever the user's locale
        // is.
        m_log.imbue(std::locale::classic());
        m_log << std::fixed << std::setprecision(1) << "\n";
    }

    // The frame is recorded before setCurrentFrame below changes it.
    state->frameAtStart = m_currentframe;
    state->resultFlags = 0;
    if (state->startFrame < 0) state->startFrame = 0;
    // Only the end is bounded by the frame count; a start past the end gives a run that ends at
    // the first step.
    if (state->endFrame < 0 || state->endFrame > m_framecount) state->endFrame = m_framecount;
    if (m_framecount <= 0) {
        LogPrintf("startAMC: the movie has no frames\n");
        // This makes stepAMC end at once, and that call closes the log opened above.
        state->nextFrame = state->endFrame;
        return;
    }
    setCurrentFrame(state->startFrame);
    state->baseFrame = state->nextFrame = state->startFrame;
    state->currentImage = currentImage();
    if (!state->spare) state->spare = std::make_unique<CZZimage>();

    if (!state->base) {
        state->base = std::make_unique<CZZimage>();
        state->base->copy(currentImage());
        if (state->regionMode == 1) state->buildBase(this, log);
    } else {
        if (log) *log << "using existing base. lastgoodmatch=" << state->lastGoodFrame << "\n";
        // Regions of a continued run are shifted by minus the base's origin.
        state->offsetRegions(-state->base->originX(), -state->base->frameoriginy());
    }
    CZZimage* base = state->base.get();
    // The start frame itself is the base, so stepping begins after it.
    state->nextFrame = state->startFrame + 1;
    state->lastGoodFrame = state->startFrame;

    // These stay 0 unless the automatic threshold is worked out, and then the avrms, minrms and
    // maxrms log lines show 0.
    double mean = 0.0;
    uint8_t lo = 0, hi = 0;
    if (state->regionMode == 2) {
        if (state->lowpass >= 1) {
            base->windowfilter(false, base, CRect(), state->lowpass);
            state->spare->copy(base);
        }
        // E.g. width 640, range 10 and limit 50 give 640 * 10 * 50 * 0.0001 = 32.
        state->limitX = limitFrom(base->width() * state->range * state->limit * 0.0001);
        state->limitY = limitFrom(base->frameheight() * state->range * state->limit * 0.0001);
    } else {
        const CZZimage* frame = currentImage();
        // Half the margin between frame and default region, truncated, times limit * 0.01. E.g.
        // width 640, region width 400 and limit 50 give 120 * 0.5 = 60.
        state->limitX = limitFrom(std::trunc((frame->width() - state->defaultRegion.Width()) * 0.5) *
                                  state->limit * 0.01);
        state->limitY = limitFrom(std::trunc((frame->frameheight() - state->defaultRegion.Height()) * 0.5) *
                                  state->limit * 0.01);
        binPyramid(state);
        // A negative rmsLimit asks for the automatic threshold. Setting rmsLimit here means later
        // runs with the same state skip this.
        if (state->rmsLimit < 0) {
            CZZimage a, b, map;
            getFrame(state->startFrame, &a);
            getFrame(state->startFrame + 1, &b);
            for (int k = 0; k < 3; ++k) {
                a.bin();
                b.bin();
            }
            map.correlationmap(&a, &b);
            if (map.hasPixels()) {
                map.statsROI(CRect(), &mean, &lo, &hi);
                // E.g. mean 40, lo 8 and factor 0.5 give ((40 - 8) * 0.5 + 8) * 0.25 = 6, so
                // rmsLimit is 36.
                state->threshold = ((mean - lo) * state->factor + lo) * 0.25;
            } else {
                LogPrintf("startAMC: frames too small for the automatic threshold; threshold %.1f\n",
                          state->threshold);
            }
            state->rmsLimit = state->threshold * state->threshold;
        }
    }

    if (log) {
        *log << "method," << state->regionMode << "\n"
             << "width," << base->width() << "\n"
             << "height," << base->frameheight() << "\n"
             << "start," << state->startFrame << "\n"
             << "end," << state->endFrame << "\n"
             << "avrms," << mean * 0.25 << "\n"
             << "minrms," << lo * 0.25 << "\n"
             << "maxrms," << hi * 0.25 << "\n"
             << "threshold," << state->threshold << "\n"
             << "thresholdsq," << state->rmsLimit << "\n"
             << "limit," << state->limit << "\n"
             << "limitx," << state->limitX << "\n"
             << "limity," << state->limitY << "\n"
             << "offset," << base->originX() << "," << base->frameoriginy() << "\n";
        for (const CRect& r : state->regions)
            *log << r.left << "," << r.top << "," << r.right << "," << r.bottom << "\n";
    }
    state->offsetX = currentImage()->originX() - base->originX();
    state->offsetY = currentImage()->frameoriginy() - base->frameoriginy();
}

bool CZZMovie::stepAMC(CAmcState* state) {
    // A null state ends the run: the log is closed and stepping stops.
    if (state == nullptr) {
        closeLog();
        return false;
    }
    state->resultFlags = 0;
    std::ostream* log = m_log.is_open() ? &m_log : nullptr;
    // A missing base means startAMC did not run with frames, so the run is ended instead of
    // matching against nothing.
    if (state->nextFrame < state->endFrame && !state->base) {
        LogPrintf("stepAMC: the run was not started\n");
        state->nextFrame = state->endFrame;
    }
    if (state->nextFrame < state->endFrame) {
        const int32_t next = state->nextFrame;
        if (log) *log << next << ",to," << state->baseFrame << ",";
        setCurrentFrame(next);
        CZZimage* image = currentImage();
        state->currentImage = image;
        // Both are scaled by 0.01 for blockmatch.
        const double window = state->window * 0.01, range = state->range * 0.01;
        // Matching uses a filtered copy so the frame's own pixels stay unfiltered; only the origin
        // found is copied back.
        if (state->regionMode == 2 && state->lowpass >= 1) {
            CZZimage* spare = state->spare.get();
            spare->copy(image);
            spare->windowfilter(false, spare, CRect(), state->lowpass);
            spare->blockmatch(state->base.get(), window, range, state->resolution, state->step,
                              state->method);
            image->setOrigin(spare->originX(), image->originY());
            image->setframeoriginy(spare->frameoriginy());
            storeOrigin(this, next, spare);
            if (log) *log << "\n";
            const bool keep = state->basemethod != 1 && withinLimits(state, spare);
            if (!keep && state->basemethod != 2) {
                // Swapping makes the filtered frame the new base, so the base stays filtered like
                // the frames matched against it, and the old base becomes the next spare.
                // basemethod 1 does this every frame, 2 never, others only outside the limits.
                std::swap(state->spare, state->base);
                state->baseFrame = next;
            }
        } else {
            bool matched = true;
            if (state->regionMode == 2) {
                // Block matching always counts as a match; a block that cannot be placed
                // keeps the base's origin and says so in the program log.
                image->blockmatch(state->base.get(), window, range, state->resolution, state->step,
                                  state->method);
            } else {
                // Only this path can report no match.
                matched = image->matchpyramid(state, log);
            }
            if (log) *log << "\n";
            storeOrigin(this, next, image);
            // regionMode 1 and basemethod 2 never rebase. Any other basemethod except 1 keeps its
            // base while frames match within the limits.
            bool renew = state->regionMode != 1 && state->basemethod != 2;
            if (renew && state->basemethod != 1 && matched && withinLimits(state, image)) renew = false;
            int32_t target = -1;
            if (renew && state->basemethod == 1) {
                target = next;
            } else if (renew && state->basemethod == 0) {
                if (matched) {
                    target = next;
                    state->lastGoodFrame = next;
                } else if (state->lastGoodFrame > state->baseFrame) {
                    target = state->lastGoodFrame;
                    --state->nextFrame; // matched again against the new base
                } else if (state->restart && next - 1 > state->baseFrame) {
                    target = next - 1;
                    --state->nextFrame;
                }
            }
            if (target >= 0) {
                // The current frame becomes target here and is set again on the next step.
                state->base->copy(setCurrentFrame(target));
                state->baseFrame = target;
                // The offsets are reset and the pyramid levels rebuilt from the new base;
                // regionMode 2 does not use them.
                if (state->regionMode != 2) {
                    state->offsetX = state->offsetY = 0;
                    binPyramid(state);
                }
                if (log)
                    *log << "REBASE TO," << state->baseFrame << "," << state->base->originX() << ","
                         << state->base->frameoriginy() << "\n";
            }
        }
        ++state->nextFrame;
    }
    // Reaching the end, whether the frames are done or the range was empty, closes the log;
    // callers step until this returns false.
    if (state->nextFrame >= state->endFrame) {
        setCurrentFrame(0);
        closeLog();
        return false;
    }
    return true;
}
