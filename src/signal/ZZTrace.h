#pragma once
// A trace: one sampled signal over a data vector of any element type, with
// what turns sample indices into time and counts into units, what the chart
// needs to draw it, and its archive record. The vector is a plain record or a
// ring buffer (wrap, head) that live acquisition keeps overwriting; ring
// position 0 is the sample at `head`, the oldest.
//
// Low memory shows message 11053 (11052 for a caught memory exception)
// through the Ui seam; a damaged record is an archive error.

#include <cstdint>
#include <string>

#include "platform/framework/Archive.h"
#include "platform/framework/Geometry.h"
#include "platform/framework/Object.h"
#include "signal/CdataVect.h"

class ZZTrace : public CObject {
    DECLARE_SERIAL(ZZTrace)
public:
    // The version word of the current trace record.
    static constexpr uint32_t kRecordVersion = 0x5A000008;

    ZZTrace();
    // A zero-filled vector of `count` samples of element code 1 to 8; without
    // one (count 0, low memory, another code) the trace has no data and says so.
    ZZTrace(int32_t typeCode, uint32_t count);
    ~ZZTrace() override;
    ZZTrace(const ZZTrace&) = delete;
    ZZTrace& operator=(const ZZTrace&) = delete;

    void Serialize(CArchive& ar) override;

    // ---- virtual operations (the two-dimensional traces replace some)
    // A new ZZTrace (also for older class names) with a copy of the data and every setting.
    virtual ZZTrace* clone() const;
    // A new ZZTrace with these settings and no data.
    virtual ZZTrace* createEmpty() const;
    // head := 0 and data resized to n samples; on failure a log line and message 11053.
    virtual bool resizedata(uint32_t n);
    // Every field but data.
    virtual void copySettings(const ZZTrace& src);
    // Becomes src's samples from..to in ring order, with src's settings, head 0, start 0.
    virtual void copyRangeFrom(const ZZTrace& src, int32_t from, int32_t to);
    virtual void clearSample(uint32_t index);
    // data := a copy of src's data (none when src has none); wrap and head from src.
    virtual void copyDataFrom(const ZZTrace& src);
    // Data resampled linearly to n samples.
    virtual void interpolate(uint32_t n);
    // Row calculations of the two-dimensional traces; nothing here.
    virtual void correlogram(int32_t from, int32_t to, ZZTrace* dst, int32_t n);
    virtual void fft(int32_t from, int32_t to, ZZTrace* src, ZZTrace* second);
    virtual void centroids(int32_t from, int32_t to, ZZTrace* dst, bool centred);
    // *out := a new vector with src's items from..to in ring order (from = to: all);
    // null clones and failed resizes show message 11053 and leave what was made.
    virtual void copyRange(const CdataVect* src, CdataVect** out, int32_t from, int32_t to);
    // Every field but data and the three texts to its default.
    virtual bool setDefaults();

    // ---- ring arithmetic (on traces that hold data)
    // Seconds of the sample at index: ring position x sampleInterval + startMs / 1000.
    double timeAt(uint32_t index) const;
    // Puts from and to in ring order; true when the ordered range does not wrap.
    bool orderRange(int32_t& from, int32_t& to) const;
    // An index moved by step samples: around the ring with wrap, else held at the ends.
    uint32_t stepIndex(uint32_t index, int32_t step) const;
    void advanceHead(int32_t n) { head = stepIndex(head, n); }
    void setHead(uint32_t index) { head = stepIndex(index, 0); }

    // The raw samples from..to in ring order (negative: the whole ring), after a
    // 128-byte header when headers is set (the export format's "headers" flag).
    // False when from equals to or on a write error.
    bool exportBinary(CArchiveStream& file, bool headers, int32_t from, int32_t to) const;

    // The element code of the data vector (two-dimensional arrays give their base's); 0 without data.
    SampleTypeCode sampleType() const;

    int32_t setWrap(int32_t flag) { return wrap = flag; }
    void setColour(COLORREF c) { colour = c; }
    void setName(const std::string& text);
    void setUnits(const std::string& text);
    void setXUnits(const std::string& text);
    void getName(std::string& out) const;
    void getUnits(std::string& out) const;
    void getXUnits(std::string& out) const;
    // startMs := seconds x 1000, truncated toward zero.
    void setStartTime(double seconds);
    void setSampleInterval(double seconds) { sampleInterval = seconds; }
    void setScale(double unitsPerCount) { yScale = unitsPerCount; }
    void setOffset(double offset) { yOffset = offset; }

    // ---- fields, in order
    CdataVect* data = nullptr;  // the samples; owned
    double displayYScale = 1.0; // Y units per pixel for a new screen trace
    double displayXScale = 1.0; // X units per pixel for a new screen trace
    int32_t displayYOffset = 0; // pixels
    double smoothedLevel = 0.0; // the instrument input's running level; not stored
    bool hidden = false;        // not drawn
    bool showPoints = false;    // a mark at every sample
    bool xyPlot = false;        // drawn against the chart's first trace; not stored
    int32_t pointSize = 5;
    int32_t wrap = 0;    // data is a ring buffer
    uint32_t head = 0;   // index of the oldest sample
    int32_t startMs = 0; // time of the sample at head
    double yScale = 1.0; // Y units per count
    double yOffset = 0.0;
    double sampleInterval = 1.0; // X units per sample
    COLORREF colour = 0;
    std::string name;
    std::string yUnits;
    std::string xUnits;
    int32_t yGroup = 0;

protected:
    // Shows the low-memory message through the Ui seam.
    static void lowMemory(unsigned messageId = 11053);
    // Takes a freshly loaded data vector, or none: a file's empty or missing data is
    // no memory failure, so only the log hears of it; the document that reads the file
    // tells the user which trace came without data.
    void adoptLoadedData(CdataVect* loaded);
};
