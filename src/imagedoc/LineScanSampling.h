#pragma once
// An image view's side of the live line scan: which items of the current list are the
// measuring lines, laying them (or the ROI) over the image as pixel lists for the whole
// frame and for each field, and sampling every new image along them into the live
// line-scan document. Screen-free; the view owns one and routes its calls here.

#include <cstdint>
#include <functional>

#include "imagecore/Kernels_PixelOffsetList.h"
#include "imagecore/Kernels_PolylineSampler.h"
#include "imagedoc/FrameSink.h"

class CView;
class CZZimage;
class Cubyte2Vect;
class ILiveLineScan;
class ZBasicDoc;

// With count items in the list: false (both lines -1) without items; otherwise a line out
// of range becomes the first item and the second line the second item (-1 with one item).
bool ValidateMeasuringLines(int32_t count, int32_t& measuringLine, int32_t& secondMeasuringLine);

// Which rows make the image a scan row is taken from.
enum LineScanFieldMode : int { kScanWholeFrame = 0, kScanEvenField = 1, kScanOddField = 2 };

class LineScanSampling {
public:
    // What the view hands over: its document, itself as the scan's owner, its measuring lines
    // and its frame rate (frames per second of the source).
    struct Source {
        ZBasicDoc& doc;
        CView* view;
        int32_t& measuringLine;
        int32_t& secondMeasuringLine;
        double frameRate = 25.0;
    };

    // Lays the measuring line(s), else the ROI, over the image and sets the scan up for them.
    // Nothing without an image, or while the scan belongs to another view.
    void Setup(const Source& s, ILiveLineScan* scan);
    // Samples image, the one the document shows: fields new fields since the last image;
    // fieldMode a LineScanFieldMode.
    void Sample(const Source& s, ILiveLineScan* scan, const CZZimage& image, int fields, int fieldMode);

    // The pixel list of a measuring line (0 or 1) for a field selector (0 whole, 1, 2).
    const CPixelOffsetList& list(int line, int selector) const { return m_lists[line][selector]; }

private:
    // The three lists of item index; their entry count for the scan (the larger field count
    // when the scan takes fields apart, else the whole frame's).
    int32_t buildLists(const Source& s, int line, int32_t index, double aspect, bool interlaced);
    void sampleOneLine(const CZZimage& image, ILiveLineScan* scan, Cubyte2Vect* buffer, int fieldMode);
    void sampleTwoLines(const CZZimage& image, ILiveLineScan* scan, int fieldMode);
    void sampleRoi(const Source& s, const CZZimage& image, ILiveLineScan* scan, Cubyte2Vect* buffer,
                   int fieldMode);

    CPolylineSampler m_samplers[2][3];
    CPixelOffsetList m_lists[2][3];
};

// The live line scan's sampler as a subscriber of the camera driver: each frame it is handed
// goes to sample at once, with the fields that went by since the frame before. The driver
// counts two fields a frame from the start of each grab, so a count that did not go up is a
// new grab: one field then, never a negative step.
class LineScanFrameFeed final : public IFrameSink {
public:
    using SampleFn = std::function<void(CZZimage& frame, int newFields)>;
    explicit LineScanFrameFeed(SampleFn sample) : m_sample(std::move(sample)) {}

    void OnFrame(CZZimage& frame) override;

private:
    SampleFn m_sample;
    int32_t m_lastField = -1;
};
