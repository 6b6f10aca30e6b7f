#pragma once
// What an image view asks of the one live line-scan document: the view lays its measuring
// line(s) or its ROI over the image, and for every new video field samples them into the
// document's buffers and commits them. The line-scan library implements it; the image views
// reach it here, through the application context (AppContext::liveLineScan), so they never
// see the chart classes behind it.

#include <string>

class CView;
class Cubyte2Vect;

class ILiveLineScan {
public:
    virtual ~ILiveLineScan() = default;

    // The image view that feeds the scan; null when free.
    virtual CView* lineScanOwner() const = 0;
    virtual void setLineScanOwner(CView* view) = 0;
    // 2: two lines a known distance apart; otherwise one line (or the ROI).
    virtual int lineScanMethod() const = 0;
    // Each field of a whole frame is a scan row of its own.
    virtual bool lineScanInterlaced() const = 0;

    // Points per line, samples across it, seconds per field, units per point. The buffer to
    // sample into, or null when refused (another owner, no points, the two-line method).
    virtual Cubyte2Vect* SetupLineScan(CView* view, int n, int lineWidth, double fieldInterval, double scale,
                                       const std::string& units, const std::string& title) = 0;
    // Nothing unless the two-line method is chosen and the view may own the scan.
    virtual void SetupTwoLineScan(CView* view, int nFirst, int nSecond, double fieldInterval,
                                  double lineDistance, const std::string& units,
                                  const std::string& title) = 0;
    // Empty rows for fields that went by unsampled; the buffer, or null while not running.
    virtual Cubyte2Vect* SkipFields(int nFields) = 0;
    // Commits the sampled buffer(s) as a row; the buffer for the next, or null while not running.
    virtual Cubyte2Vect* AddSampledLines(int nFields) = 0;
    // Line 1's buffer (one line, ROI), and the two lines' buffers.
    virtual Cubyte2Vect* sampleBuffer() = 0;
    virtual Cubyte2Vect* secondSampleBuffer() = 0;

    virtual void StartScan() = 0;
    virtual void StopScan() = 0;
    virtual void ShowScanWindow() = 0;
    virtual void markUnmodified() = 0;
    // Rows the scan keeps (a played sequence sets it to what the sequence holds).
    virtual void setScanRows(int rows) = 0;
};
