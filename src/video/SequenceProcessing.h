#pragma once
// The video document's sequence commands as logic over its movie, without dialogs or views:
// the frame pass that edits every frame of a range, the operations it applies to each
// frame, the names the reductions give their results, and the focus traces of a range. The
// document gathers the parameters, runs these and applies the results (notes, flags,
// views, new documents).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imagedoc/SimpleThreshold.h"
#include "platform/framework/Geometry.h"

class CZZimage;
class CZZMovie;

// One operation on one frame, inside the ROI (frame coordinates; empty: the whole frame).
struct FrameStep {
    enum class Kind {
        gainOffset,
        equalise,
        removeDust,
        highPass,
        lowPass,
        negative,
        threshold,
        modifiedLaplacian,
        l3,
        u3,
        mlulu,
        min3x3,
    };
    // A step of a kind with the default parameters, which the caller then sets.
    FrameStep() = default;
    explicit FrameStep(Kind k) : kind(k) {}

    Kind kind = Kind::negative;
    double gain = 1.0;                   // gainOffset
    double offset = 0.0;                 // gainOffset
    int32_t size = 3;                    // highPass, lowPass
    SimpleThresholdParameters threshold; // threshold

    void apply(CZZimage& frame, CRect roi) const;
    // The note line the step leaves (without the ROI text and line end).
    std::string note() const;
};

// Which frames a pass covers: [first, last), -1 meaning the start or the end.
struct FrameRange {
    int32_t first = -1;
    int32_t last = -1;
};

// Edits every frame of the range and writes the frames back: in place where the movie
// allows it (memory, a file an earlier pass wrote), else into a new file beside the movie
// named with its stem and the first free letter. eachFrame gets the frame in hand; the
// movie ends on frame 0. True when the output became the movie; false (the movie as it
// was) when the output could not be made or written, or the range holds no frame.
bool runFramePass(CZZMovie& movie, FrameRange range, bool inPlace,
                  const std::function<void(CZZimage&)>& eachFrame);

// The names the statistics give their new documents, added to the video's title.
struct StatisticsNames {
    // "Av<first>-<last>" or, with tile divisions, "inFocusAv<first>-<last>"; first below 0
    // reads 0, last below 0 the frame count.
    static std::string average(int32_t divisions, FrameRange range, int32_t frameCount);
    // "rms<first>to<last>", the range as stored.
    static std::string rms(FrameRange range);
    // "SpeedBy-rms<first>to<last>", the range as stored.
    static std::string speedByRms(FrameRange range);
    // The title without its extension and "-<frame, four digits>".
    static std::string duplicate(const std::string& title, int32_t frame);
};

// The question the delete commands ask, with the range as stored.
std::string deleteQuestion(bool keepRange, FrameRange range);

// The focus check's five traces, one sample per frame of the movie: three focus measures
// and the frame's offset, for the frames of the range from sample 0 on; the rest stay 0.
struct FocusTraces {
    std::vector<double> focus[3]; // gradient, second derivative, Laplacian
    std::vector<double> x;
    std::vector<double> y; // frame rows
};
// measure(frame, method) gives one focus value by method 1, 2 or 4.
FocusTraces focusCheck(CZZMovie& movie, FrameRange range,
                       const std::function<double(const CZZimage&, int32_t)>& measure);

// The tiles of the in-focus average from the text the user typed: its leading whole
// number, 0 (the plain average) when there is none.
int32_t focusDivisions(const std::string& text);
