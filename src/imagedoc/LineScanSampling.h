#pragma once
// An image view's side of the live line scan: which items of the current list are the
// measuring lines, laying them (or the ROI) over the image as pixel lists for the whole
// frame and for each field, and sampling every new image along them into the live
// line-scan document. Screen-free; the view owns one and routes its calls here.

#include <cstdint>

#include "imagecore/Kernels_PixelOffsetList.h"
#include "imagecore/Kernels_PolylineSampler.h"

class CView;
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
    // fields new fields since the last image; fieldMode a LineScanFieldMode.
    void Sample(const Source& s, ILiveLineScan* scan, int fields, int fieldMode);

    // The pixel list of a measuring line (0 or 1) for a field selector (0 whole, 1, 2).
    const CPixelOffsetList& list(int line, int selector) const { return m_lists[line][selector]; }

private:
    // The three lists of item index; their entry count for the scan (the larger field count
    // when the scan takes fields apart, else the whole frame's).
    int32_t buildLists(const Source& s, int line, int32_t index, double aspect, bool interlaced);
    void sampleOneLine(const Source& s, ILiveLineScan* scan, Cubyte2Vect* buffer, int fieldMode);
    void sampleTwoLines(const Source& s, ILiveLineScan* scan, int fieldMode);
    void sampleRoi(const Source& s, ILiveLineScan* scan, Cubyte2Vect* buffer, int fieldMode);

    CPolylineSampler m_samplers[2][3];
    CPixelOffsetList m_lists[2][3];
};
