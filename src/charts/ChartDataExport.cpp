/*
 * Exports the chart's traces to a text or binary file and imports traces from a file.
 * exportChartTraces asks which traces, which area, the format and a path; writeExportFile then
 * writes through a temporary file that replaces the target only once complete. The text form is
 * one template, emitChartText, run either on a buffered TextOut that writes or on a NumberProbe
 * that only gathers the numbers, so chartTextDigits can suggest a precision. Text rows are screen
 * pixels, each cell a trace's sample under that pixel. importChartTraces adds traces until the
 * format yields none or the document refuses one.
 */
#include "charts/ChartDataExport.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <vector>

#include "charts/ChartViewLogic.h"
#include "charts/DataFormat.h"
#include "charts/ScreenTrace.h"
#include "charts/ZchartDoc.h"
#include "platform/base/FileReplacement.h"
#include "platform/base/Log.h"
#include "platform/base/SystemError.h"
#include "platform/framework/ArchiveStream.h"
#include "shell/Neighbours.h"
#include "signal/C2DTrace.h"
#include "signal/CdataVect.h"
#include "signal/ZZTrace.h"

namespace {

// The buffered text is written once it reaches 65536 bytes.
constexpr size_t kFlushAt = size_t(1) << 16;

// The traces an export covers, in slot order (empty slots skipped).
std::vector<ZZTrace*> exportedTraces(const ChartViewLogic& logic, bool activeOnly) {
    std::vector<ZZTrace*> out;
    // Only the active trace, or nothing when there is none.
    if (activeOnly) {
        if (logic.activeTrace != nullptr) out.push_back(logic.activeTrace);
        return out;
    }
    // The cast skips empty slots and any object that is not a ZZTrace.
    for (CObject* obj : logic.document().content.traces)
        if (auto* trace = dynamic_cast<ZZTrace*>(obj)) out.push_back(trace);
    return out;
}

bool twoDimensional(const ZZTrace* trace) {
    return dynamic_cast<const C2DTrace*>(trace) != nullptr;
}

// Text written through a buffer, so a long export makes few writes.
class TextOut {
public:
    TextOut(CArchiveStream& out, const CDataFormat& format)
        : m_out(out), m_number(format.GetNumberFormat()), m_column(format.GetColumnDelimiter()),
          m_row(format.GetRowDelimiter()) {}

    void text(const std::string& s) {
        m_buffer += s;
        if (m_buffer.size() >= kFlushAt) flush();
    }
    void number(double value) {
        // An empty number format writes no number, though delimiters still are.
        if (m_number.empty()) return;
        char cell[400]; // 17 decimals of the largest double in fixed point fit
        const int n = std::snprintf(cell, sizeof cell, m_number.c_str(), value);
        // snprintf returns the length it wanted, which can exceed the cell; only what fits before
        // the terminator is appended.
        if (n > 0) m_buffer.append(cell, std::min(size_t(n), sizeof cell - 1));
        if (m_buffer.size() >= kFlushAt) flush();
    }
    void column() { text(m_column); }
    void row() { text(m_row); }
    bool flush() {
        // After one failed write m_ok stays false and later buffers are dropped, so flush reports
        // whether every write succeeded.
        if (!m_buffer.empty() && m_ok) m_ok = m_out.write(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
        return m_ok;
    }

private:
    CArchiveStream& m_out;
    std::string m_number, m_column, m_row;
    std::string m_buffer;
    bool m_ok = true;
};

// Takes the numbers a text export would write, and nothing else.
class NumberProbe {
public:
    void text(const std::string&) {}
    void number(double value) { values.push_back(value); }
    void column() {}
    void row() {}
    bool flush() { return true; }
    std::vector<double> values;
};

// The cells of one trace at absolute pixel p.
template <class Out>
void traceCells(Out& out, const ZZTrace& trace, const CScreenTrace* st, int32_t p, bool raw) {
    if (st == nullptr || trace.data == nullptr) return;
    double index = 0.0;
    // A pixel off the trace or past its sample count writes 0, so a row keeps its columns.
    const bool on = st->PixelToSampleChecked(double(p), &index);
    const auto sample = uint32_t(index);
    const bool inside = on && index >= 0.0 && sample < trace.data->count;
    if (twoDimensional(&trace)) {
        // Each element read by its own type; rows of bytes or doubles are no 16-bit rows.
        const uint32_t width = trace.data->width;
        for (uint32_t k = 0; k < width; ++k) {
            if (k > 0) out.column();
            out.number(inside ? trace.data->getValue(sample, k) : 0.0);
        }
        return;
    }
    double value = 0.0;
    if (inside) {
        value = trace.data->getValue(sample);
        // Unless raw counts are asked for, a count is scaled: 100 at scale 0.5 and offset -10
        // gives 40.
        if (!raw) value = trace.yScale * value + trace.yOffset;
    }
    out.number(value);
}

// Writes to a temporary file beside the target that replaces it only once whole.
class ReplacementStream : public CArchiveStream {
public:
    explicit ReplacementStream(FileReplacement& file) : m_file(file) {}
    // Write-only: reads give nothing.
    size_t read(void*, size_t) override { return 0; }
    bool write(const void* buf, size_t n) override { return m_file.write(buf, n); }
    uint64_t remaining() const override { return 0; }

private:
    FileReplacement& m_file;
};

bool writeExportFile(ChartViewLogic& logic, const CDataFormat& format, const ChartExportChoice& choice,
                     const std::string& path) {
    ZchartDoc& doc = logic.document();
    FileReplacement file(path);
    // A read-only target is refused before any temporary file is made.
    if (file.targetIsReadOnly()) {
        doc.ReportFileFailure(path, true, "The file is read-only.");
        return false;
    }
    if (!file.create()) {
        doc.ReportFileFailure(path, true, "Unable to write to " + file.folder() + ": " + file.error());
        return false;
    }
    CWaitCursor wait;
    ReplacementStream out(file);
    const bool written = format.s.binary ? writeChartBinary(logic, format, choice, out)
                                         : writeChartText(logic, format, choice, out);
    // commit runs only after a whole write; on any failure the target is not replaced.
    if (!written || !file.commit()) {
        // The old file, if there was one, stays as it was.
        doc.ReportFileFailure(path, true,
                              file.error().empty() ? "The file could not be written." : file.error());
        return false;
    }
    return true;
}

} // namespace

namespace {

// The header row and the rows of the chart into text (a TextOut or a NumberProbe).
template <class Out>
bool emitChartText(const ChartViewLogic& logic, const CDataFormat& format, const ChartExportChoice& choice,
                   Out& text) {
    const std::vector<ZZTrace*> traces = exportedTraces(logic, choice.activeOnly);
    std::vector<const CScreenTrace*> screens;
    for (const ZZTrace* t : traces)
        screens.push_back(logic.screenTraces.Lookup(t));
    // 0 writes no x column, 1 writes x in seconds, and any other value writes the pixel number:
    // pixel 250 at 0.02 seconds per pixel gives 5 or 250.
    const int xOutput = format.s.x_scaled;
    if (format.s.headers) {
        if (xOutput != 0) {
            text.text("x");
            text.column();
        }
        for (size_t i = 0; i < traces.size(); ++i) {
            if (i > 0) text.column();
            text.text(traces[i]->name);
            if (twoDimensional(traces[i]) && traces[i]->data != nullptr)
                for (int k = 2; k < int(traces[i]->data->width); ++k)
                    text.column();
        }
        text.row();
    }
    // Without a selected area the rows cover the visible width from the scroll origin, its end
    // excluded.
    int64_t from = logic.scrollOrigin, to = int64_t(logic.scrollOrigin) + logic.chartWidth();
    if (choice.selectedArea && logic.hasSelection()) {
        // A selection may have been dragged either way.
        from = std::min(logic.selectionStart, logic.selectionEnd);
        to = std::max(logic.selectionStart, logic.selectionEnd);
    }
    const double xUnit = xOutput == 1 ? logic.secondsPerPixel : 1.0;
    // y_scaled 1 writes raw counts.
    const bool raw = format.s.y_scaled == 1;
    for (int64_t p = from; p < to; ++p) {
        if (xOutput != 0) {
            text.number(double(p) * xUnit);
            text.column();
        }
        for (size_t i = 0; i < traces.size(); ++i) {
            if (i > 0) text.column();
            traceCells(text, *traces[i], screens[i], int32_t(p), raw);
        }
        text.row();
    }
    return text.flush();
}

} // namespace

bool writeChartText(const ChartViewLogic& logic, const CDataFormat& format, const ChartExportChoice& choice,
                    CArchiveStream& out) {
    TextOut text(out, format);
    return emitChartText(logic, format, choice, text);
}

NeededDigits chartTextDigits(const ChartViewLogic& logic, const CDataFormat& format,
                             const ChartExportChoice& choice) {
    NumberProbe probe;
    // Run only for its numbers; nothing is written.
    emitChartText(logic, format, choice, probe);
    // Counts written scaled: the finest step among the traces, each count read back as it was.
    double step = 0.0;
    if (format.s.y_scaled != 1)
        for (const ZZTrace* t : exportedTraces(logic, choice.activeOnly)) {
            const SampleTypeCode type = t->data != nullptr ? t->sampleType() : SAMPLE_DOUBLE;
            // Skipped for the step: two-dimensional traces, float and double samples, and a scale
            // of 0 or not a number; scales 0.5 and -0.1 give a step of 0.1.
            if (twoDimensional(t) || type == SAMPLE_FLOAT || type == SAMPLE_DOUBLE || !(t->yScale != 0.0))
                continue;
            const double s = std::fabs(t->yScale);
            step = step > 0.0 ? std::min(step, s) : s;
        }
    return neededDigits(probe.values, step);
}

bool writeChartBinary(const ChartViewLogic& logic, const CDataFormat& format, const ChartExportChoice& choice,
                      CArchiveStream& out) {
    const bool selected = choice.selectedArea && logic.hasSelection();
    for (const ZZTrace* trace : exportedTraces(logic, choice.activeOnly)) {
        if (trace->data == nullptr || trace->data->count == 0) continue;
        // These are what exportBinary gets when no area is selected.
        int32_t from = 0, to = -1;
        if (selected) {
            const CScreenTrace* st = logic.screenTraces.Lookup(trace);
            if (st == nullptr) continue;
            // The selection's pixel ends become sample indexes of this trace.
            from = int32_t(st->PixelToSample(std::min(logic.selectionStart, logic.selectionEnd)));
            to = int32_t(st->PixelToSample(std::max(logic.selectionStart, logic.selectionEnd)));
            if (from == to) continue; // nothing of this trace lies in the selection
        }
        // The first failing trace ends the export; since the stream is not committed, the target
        // keeps its old content.
        if (!trace->exportBinary(out, format.s.headers, from, to)) return false;
    }
    return true;
}

bool canExportTraces(const ChartViewLogic& logic) {
    return logic.activeTrace != nullptr;
}

bool exportChartTraces(ChartViewLogic& logic) {
    CPerformActionTracesDlg which;
    if (ui().DoModal(which) != IDOK) return false;
    ChartExportChoice choice;
    // Anything but all traces means the active one only.
    choice.activeOnly = which.choice != CPerformActionTracesDlg::kAllTraces;
    if (choice.activeOnly && logic.activeTrace == nullptr) return false;
    // The area is asked for only when a selection exists; otherwise the visible span is exported.
    if (logic.hasSelection()) {
        CPerformActionAreaDlg area;
        if (ui().DoModal(area) != IDOK) return false;
        choice.selectedArea = area.choice == CPerformActionAreaDlg::kSelectedArea;
    }
    CDataFormat format;
    format.Load();
    if (!format.EditOutputOptions()) return false;
    if (!format.s.binary) {
        if (!format.EditDelimiters()) return false;
        // Without a chosen precision, the one these values need: a default of no decimals
        // would write a trace of small values as 0s and 1s.
        format.SuggestPrecision(chartTextDigits(logic, format, choice));
        if (!format.EditTextFormat()) return false;
    }

    FileDialogSpec spec;
    spec.defaultExt = format.s.binary ? "bin" : "txt";
    // Not the folder of the last export, perhaps another subject's: this chart's.
    std::string folder = logic.document().OwnFolder();
    // A chart not yet in a folder falls back to the current examination's folder.
    if (folder.empty())
        if (const ICurrentExamination* exam = currentExaminationOf(logic.document()))
            folder = exam->examinationFolder();
    spec.initialPath = folder + (format.s.binary ? "*.bin" : "*.txt");
    spec.filter = "Binary Files (*.bin)|*.bin|Text Files (*.txt)|*.txt|All Files (*.*)|*.*||";
    spec.overwritePrompt = true;
    const std::optional<std::string> path = ui().SaveFile(spec);
    const bool written = path.has_value() && writeExportFile(logic, format, choice, *path);
    // The format options are saved whether or not a file was written.
    format.Save();
    return written;
}

int importChartTraces(ChartViewLogic& logic) {
    FileDialogSpec spec;
    spec.initialPath = "*.*";
    const std::optional<std::string> path = ui().OpenFile(spec);
    if (!path) return 0;
    ZchartDoc& doc = logic.document();
    CFileStream file;
    if (!file.open(*path, CFileStream::modeRead)) {
        // failureCause turns the open's errno into the message shown.
        doc.ReportFileFailure(*path, false, failureCause(errno));
        return 0;
    }
    CWaitCursor wait;
    CDataFormat format;
    // A cancelled wizard imports nothing.
    if (!format.ImportWizard(file)) return 0;
    int added = 0;
    // Import yields traces until it returns null; a trace the document refuses is deleted and ends
    // the import, so the count holds only the traces added.
    while (ZZTrace* trace = format.Import(file)) {
        if (!doc.AddTrace(trace, true)) {
            delete trace;
            break;
        }
        ++added;
    }
    LogPrintf("import: %d traces from %s\n", added, path->c_str());
    return added;
}
