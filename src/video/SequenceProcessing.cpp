/*
 * Holds the logic behind the video document's sequence commands. FrameStep::apply runs one
 * operation on one frame: the first kinds work through an ImageProcessing helper or the frame's
 * own calls inside the ROI, the later ones on the whole frame. note() builds the matching note
 * line from the string table. runFramePass hands a per-frame callback to the movie's processRange.
 * focusCheck moves the movie through the clamped range, fills its traces and returns the movie to
 * its first frame.
 */
#include "video/SequenceProcessing.h"

#include <cstdlib>

#include "imagecore/Movie.h"
#include "imagedoc/DustMaskLogic.h"
#include "imagedoc/Formatted.h"
#include "imagedoc/ImageProcessing.h"
#include "platform/base/PathHelpers.h"
#include "platform/framework/StringTable.h"

namespace {
// String table ids of the note texts; the gain/offset and filter ones are format templates filled
// by formatted.
constexpr unsigned IDS_BRIGHT_CONTRAST_NOTE = 11010;
constexpr unsigned IDS_EQUALISE = 11026;
constexpr unsigned IDS_HIGH_PASS_NOTE = 11034;
constexpr unsigned IDS_INVERT = 11045;
constexpr unsigned IDS_LOW_PASS_NOTE = 11054;
constexpr unsigned IDS_REMOVE_DUST = 11100;
constexpr unsigned IDS_SIMPLE_THRESHOLD = 11106;

using Neighbourhood = ImageProcessing::Neighbourhood;
} // namespace

void FrameStep::apply(CZZimage& frame, CRect roi) const {
    // Built for every kind, though only equalise, the pass filters, negative and threshold use it.
    ImageProcessing pixels(frame, roi);
    switch (kind) {
    case Kind::gainOffset:
        frame.gainoffsetROI(roi, gain, offset);
        break;
    case Kind::equalise:
        pixels.equalise();
        break;
    case Kind::removeDust:
        DustMaskLogic::repairSpot(frame, roi);
        break;
    case Kind::highPass:
    case Kind::lowPass:
        // One call serves both pass filters: the kind picks the direction and size the window.
        pixels.windowFilter(kind == Kind::highPass, size, nullptr);
        break;
    case Kind::negative:
        pixels.negative();
        break;
    case Kind::threshold:
        applySimpleThreshold(pixels, threshold);
        break;
    // The whole-frame filters take the frame as it is, whatever the ROI.
    case Kind::modifiedLaplacian:
        frame.modifiedlaplacian();
        break;
    case Kind::l3:
        frame.lulul3();
        break;
    case Kind::u3:
        frame.luluu3();
        break;
    case Kind::mlulu:
        frame.mlulu();
        break;
    case Kind::min3x3:
        frame.min3x3();
        break;
    }
}

std::string FrameStep::note() const {
    switch (kind) {
    case Kind::gainOffset:
        return formatted(LoadStringText(IDS_BRIGHT_CONTRAST_NOTE).c_str(), gain, offset);
    case Kind::equalise:
        return LoadStringText(IDS_EQUALISE);
    case Kind::removeDust:
        return LoadStringText(IDS_REMOVE_DUST);
    case Kind::highPass:
        return formatted(LoadStringText(IDS_HIGH_PASS_NOTE).c_str(), size, size);
    case Kind::lowPass:
        return formatted(LoadStringText(IDS_LOW_PASS_NOTE).c_str(), size, size);
    case Kind::negative:
        return LoadStringText(IDS_INVERT);
    case Kind::threshold:
        return LoadStringText(IDS_SIMPLE_THRESHOLD);
    case Kind::modifiedLaplacian:
        return "ML";
    case Kind::l3:
        return "L3";
    case Kind::u3:
        return "U3";
    case Kind::mlulu:
        return "MLULU";
    case Kind::min3x3:
        return "MIN3x3";
    }
    // Reached only when kind holds a value outside the enumerators; the note is then empty.
    return {};
}

bool runFramePass(CZZMovie& movie, FrameRange range, bool inPlace,
                  const std::function<void(CZZimage&)>& eachFrame) {
    // The frame index is ignored, and frames without pixels are skipped, so eachFrame never sees
    // an empty image.
    return movie.processRange(range.first, range.last, inPlace, [&](int, CZZimage* frame) {
        if (frame != nullptr && frame->hasPixels()) eachFrame(*frame);
    });
}

std::string StatisticsNames::average(int32_t divisions, FrameRange range, int32_t frameCount) {
    // For example, range {-1, -1} with 40 frames gives "Av0-40", and divisions 5 with range {10,
    // 20} gives "inFocusAv10-20".
    const int32_t first = range.first < 0 ? 0 : range.first;
    const int32_t last = range.last < 0 ? frameCount : range.last;
    return formatted(divisions != 0 ? "inFocusAv%1i-%1i" : "Av%1i-%1i", first, last);
}

std::string StatisticsNames::rms(FrameRange range) {
    // Unlike average, -1 is kept as it is: range {-1, -1} gives "rms-1to-1".
    return formatted("rms%1ito%1i", range.first, range.last);
}

std::string StatisticsNames::speedByRms(FrameRange range) {
    return formatted("SpeedBy-rms%1ito%1i", range.first, range.last);
}

std::string StatisticsNames::duplicate(const std::string& title, int32_t frame) {
    return PathWithoutExtension(title) + formatted("-%04i", frame);
}

std::string deleteQuestion(bool keepRange, FrameRange range) {
    return formatted(keepRange ? "delete all images except image %i upto image %i?"
                               : "delete all images from image %i upto image %i?",
                     range.first, range.last);
}

FocusTraces focusCheck(CZZMovie& movie, FrameRange range,
                       const std::function<double(const CZZimage&, int32_t)>& measure) {
    FocusTraces t;
    // A negative frame count gives empty traces, and the loop below then stores nothing.
    const size_t n = size_t(std::max(movie.frameCount(), 0));
    for (std::vector<double>* v : {&t.focus[0], &t.focus[1], &t.focus[2], &t.x, &t.y})
        v->assign(n, 0.0);
    int32_t first = range.first, last = range.last;
    // Samples start at 0 whatever the first frame is: a range starting at frame 10 stores frame 10
    // in sample 0. The i < n test keeps writes inside the traces.
    movie.clampRange(&first, &last);
    size_t i = 0;
    for (int32_t f = first; f < last && i < n; ++f, ++i) {
        // This moves the movie's current frame, which is why the movie is sent back to its first
        // frame after the loop.
        const CZZimage* frame = movie.setCurrentFrame(f);
        // Methods 1, 2 and 4 fill focus[0], focus[1] and focus[2] in that order.
        constexpr int32_t kMethods[3] = {1, 2, 4};
        for (int k = 0; k < 3; ++k)
            t.focus[k][i] = measure(*frame, kMethods[k]);
        t.x[i] = frame->originX();
        t.y[i] = frame->frameoriginy();
    }
    movie.firstFrame();
    return t;
}

int32_t focusDivisions(const std::string& text) {
    // For example, "5" gives 5 tiles.
    return ImageProcessing::leadingInt(text);
}
