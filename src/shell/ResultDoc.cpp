/*
 * A results table document whose columns are described by Ccolformat objects and whose rows are
 * string arrays indexed by slot. AddRow formats each record into text once, so drawing, hit
 * testing, selection copy and CSV export read only cell text. m_bySlot maps a display position
 * back to the column that claims it, and it is rebuilt whenever the column list changes. Pixel
 * sums are added in 64 bits and capped at kMaxTablePixels. Printing splits the positions into
 * bands that fit the page width, and successive pages step through the bands of one page of rows
 * before moving to the next rows.
 */
#include "shell/ResultDoc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "platform/base/Csv.h"
#include "platform/base/FileReplacement.h"
#include "platform/base/Log.h"
#include "platform/framework/Archive.h"
#include "platform/framework/Ui.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"

IMPLEMENT_SERIAL(Ccolformat, CObject, 0)
IMPLEMENT_DYNCREATE(CResultDoc, CdbDocument)

BEGIN_MESSAGE_MAP(CResultDoc, CdbDocument)
ON_COMMAND(ID_FILE_EXPORT, OnFileExport)
END_MESSAGE_MAP()

Ccolformat::Ccolformat(const ResultColumnDesc& d)
    : m_slot(d.slot), m_kind(d.kind), m_title(d.title ? d.title : ""), m_width(d.width),
      m_fieldWidth(d.fieldWidth), m_precision(d.precision) {}

// The fields are read in the same order they are written; changing one side without the other
// misreads every stored table.
void Ccolformat::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << m_slot << m_kind << m_title << m_width << m_fieldWidth << m_precision;
    } else {
        ar >> m_slot >> m_kind >> m_title >> m_width >> m_fieldWidth >> m_precision;
    }
}

// m_values is zeroed, not emptied, so a reused record still fills the same number of value
// columns.
void CResultRecord::Clear() {
    m_text1.clear();
    m_text2.clear();
    m_text3.clear();
    ZeroValues();
}

void CResultRecord::ZeroValues() {
    std::fill(m_values.begin(), m_values.end(), 0.0);
}

namespace {

// Column widths add up in 64 bits and the table's pixels stop here, which
// leaves the views room to add their own offsets in an int.
constexpr int64_t kMaxTablePixels = INT32_MAX / 2;

// Caps a 64-bit pixel sum at kMaxTablePixels; smaller values pass through unchanged.
int clampPixels(int64_t x) {
    return int(std::min(x, kMaxTablePixels));
}

// With no layout, or a layout with no bands, this counts as one band, so page counts and the band
// index never divide by zero.
int bandCount(const ResultPrintLayout* layout) {
    return layout != nullptr ? std::max(1, int(layout->bands.size())) : 1;
}

} // namespace

// Width is capped at 200 and precision at 100; for example (3.14159, 8, 2) gives "    3.14",
// right-justified in 8 characters.
std::string FormatResultValue(double v, int fieldWidth, int precision) {
    // A measurement that has no value (NaN) is an empty cell, not "nan".
    if (std::isnan(v)) return std::string();
    char buf[512];
    // Wide fields or huge values must not overflow the buffer: snprintf truncates.
    std::snprintf(buf, sizeof buf, "%*.*f", std::min(fieldWidth, 200), std::min(precision, 100), v);
    return buf;
}

CResultDoc::CResultDoc() = default;

// Each registered holder that still points here is set to null; a holder that has since been
// pointed at another table is left alone.
CResultDoc::~CResultDoc() {
    for (CResultDoc** holder : m_holders)
        if (*holder == this) *holder = nullptr;
    FreeContents();
}

// The table owns every column and row, so they are deleted before the arrays, slot map, counts and
// selection are emptied.
void CResultDoc::FreeContents() {
    for (intptr_t i = 0; i < m_columns.GetSize(); ++i)
        delete m_columns[i];
    for (intptr_t i = 0; i < m_rows.GetSize(); ++i)
        delete m_rows[i];
    m_columns.RemoveAll();
    m_rows.RemoveAll();
    m_bySlot.clear();
    m_nColumns = 0;
    m_nRows = 0;
    m_selection.SetRectEmpty();
}

void CResultDoc::DeleteContents() {
    FreeContents();
}

bool CResultDoc::OnNewDocument() {
    return CdbDocument::OnNewDocument();
}

bool CResultDoc::SaveModified() {
    return CdbDocument::SaveModified();
}

// Each slot maps to the first column that claims it; later duplicates and slots at or past the
// column count are ignored, and those positions stay -1 and show no heading. Example: slots 1,0,1
// give m_bySlot {1,0,-1}.
void CResultDoc::RebuildDisplayOrder() {
    const int n = ColumnCount();
    m_bySlot.assign(size_t(n), -1);
    for (int i = 0; i < n; ++i) {
        const int slot = Column(i)->m_slot;
        if (slot < n && m_bySlot[size_t(slot)] < 0) m_bySlot[size_t(slot)] = i;
    }
}

// The table takes ownership of each new Ccolformat, and the display order is rebuilt once per
// batch.
void CResultDoc::AddColumns(int n, const ResultColumnDesc* table) {
    for (int i = 0; i < n; ++i)
        m_columns.Add(new Ccolformat(table[i]));
    m_nColumns = uint16_t(m_columns.GetSize());
    RebuildDisplayOrder();
}

// Column 0 takes m_text1 and column 1 takes m_text2. Column i from 2 up takes value i-2, formatted
// with that column's width and precision. Each text is stored at the column's slot, so cell order
// follows slots rather than column order; values beyond the columns are ignored.
bool CResultDoc::AddRow(const CResultRecord& record) {
    const int n = ColumnCount();
    try {
        auto* row = new CStringArray;
        // A row not yet added is deleted before the exception passes on; on bad_alloc the row is
        // dropped and the table is left unchanged.
        try {
            row->SetSize(n);
            for (int i = 0; i < n; ++i) {
                const Ccolformat* c = Column(i);
                std::string text;
                if (i == 0) {
                    text = record.m_text1;
                } else if (i == 1) {
                    text = record.m_text2;
                } else if (size_t(i - 2) < record.m_values.size()) {
                    text = FormatResultValue(record.m_values[size_t(i - 2)], c->m_fieldWidth, c->m_precision);
                } else if (size_t(i - 2) == record.m_values.size()) {
                    // A record shorter than the table: the missing values stay empty.
                    LogPrintf("results %s: a row holds %zu values, the table needs %d\n", GetTitle().c_str(),
                              record.m_values.size(), n - 2);
                }
                // SetAtGrow lets a slot past n lengthen the row; CellText checks each row against
                // its own size.
                row->SetAtGrow(c->m_slot, text);
            }
            m_rows.Add(row);
        } catch (...) {
            delete row;
            throw;
        }
    } catch (const std::bad_alloc&) {
        LogPrintf("results %s: out of memory, row dropped\n", GetTitle().c_str());
        return false;
    }
    m_nRows = uint16_t(m_rows.GetSize());
    SetModifiedFlag(true);
    // The views scroll to the new last row.
    UpdateAllViews(nullptr, kResultHintRowAdded);
    return true;
}

// The table links to the first filed examination a measured document reports. Rows from another
// subject or examination are still added, but they are logged. A document that reports no filing
// leaves the link as it is and still counts as success.
bool CResultDoc::AddRow(const CResultRecord& record, const CdbDocument& measured) {
    if (!AddRow(record)) return false;
    std::string subject;
    int32_t exam = -1;
    if (!measured.FiledExamination(&subject, &exam)) return true;
    // The table counts as unlinked while either the subject is empty or the examination number is
    // negative.
    if (m_subjectId.empty() || m_examId < 0) {
        m_subjectId = subject;
        m_examId = exam;
        m_linked = true;
    } else if (subject != m_subjectId || exam != m_examId) {
        LogPrintf("results %s: a row of %s (examination %i of %s) joins a table of examination %i of %s\n",
                  GetTitle().c_str(), measured.GetTitle().c_str(), int(exam), subject.c_str(), int(m_examId),
                  m_subjectId.c_str());
    }
    return true;
}

// Null and already-registered holders are ignored, so each holder is cleared only once.
void CResultDoc::RegisterOwnerPointer(CResultDoc** holder) {
    if (holder != nullptr && std::find(m_holders.begin(), m_holders.end(), holder) == m_holders.end())
        m_holders.push_back(holder);
}

void CResultDoc::ForgetOwnerPointer(CResultDoc** holder) {
    m_holders.erase(std::remove(m_holders.begin(), m_holders.end(), holder), m_holders.end());
}

// The stored order is columns, a -1 marker, the CdbDocument block, the column and row counts, then
// the rows. The negative marker tells a loader this form apart from the older one, where that word
// was the column count.
void CResultDoc::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        m_columns.Serialize(ar);
        ar << int32_t(-1);
        CdbDocument::Serialize(ar);
        ar << uint16_t(m_columns.GetSize()) << uint16_t(m_rows.GetSize());
        m_rows.Serialize(ar);
        return;
    }
    // A load first empties the table, so nothing from the previous contents survives.
    FreeContents();
    try {
        // The table deletes its columns and rows: it takes them, so none sits in two slots.
        m_columns.serializeOwned(ar, RUNTIME_CLASS(Ccolformat));
        // A null column would later be dereferenced by Column and ColumnBySlot, so it rejects the
        // whole file.
        for (intptr_t i = 0; i < m_columns.GetSize(); ++i)
            if (m_columns[i] == nullptr)
                throw CArchiveException(CArchiveException::badClass, "a column is missing");
        int32_t marker = 0;
        ar >> marker;
        if (marker < 0) {
            CdbDocument::Serialize(ar);
            ar >> m_nColumns;
        } else {
            // Only the low 16 bits count as the column count in the older form.
            m_nColumns = uint16_t(marker & 0xFFFF); // older form: no link block
        }
        ar >> m_nRows;
        m_rows.serializeOwned(ar, RUNTIME_CLASS(CStringArray));
        // CellText casts every row without a null check, so a missing row rejects the file.
        for (intptr_t i = 0; i < m_rows.GetSize(); ++i)
            if (m_rows[i] == nullptr)
                throw CArchiveException(CArchiveException::badClass, "a row is missing");
    } catch (...) {
        // A partial load is freed, so the document is left empty rather than half filled, and the
        // error still reaches the caller.
        FreeContents();
        throw;
    }
    // Without this, ColumnBySlot would still describe the columns from before the load.
    RebuildDisplayOrder();
}

namespace {

// The comma-separated form line by line, each with its CR LF, handed to put until put
// refuses one; false then. The one line's buffer is reused, so the cost of a row does not
// depend on the rows before it.
template <class Put> bool putExportLines(const CResultDoc& doc, Put put) {
    // The heading line holds column titles by position, with an empty field where no column claims
    // a slot. Every field, the last included, is followed by a comma, so each line ends in
    // ",\r\n". Subject and examination lines follow, then a blank line.
    std::string line;
    const int n = doc.ColumnCount();
    for (int p = 0; p < n; ++p) {
        if (const Ccolformat* c = doc.ColumnBySlot(p)) line += csvField(c->m_title);
        line += ',';
    }
    line += "\r\n";
    if (!put(line)) return false;
    for (int r = 0; r < doc.RowCount(); ++r) {
        line.clear();
        for (int p = 0; p < n; ++p) {
            line += csvField(doc.CellText(r, p));
            line += ',';
        }
        line += "\r\n";
        if (!put(line)) return false;
    }
    std::string subject = doc.m_subjectId;
    int32_t exam = doc.m_examId;
    // A table of no examination: the one a save would file it under.
    if (const CVantrelApp* app = vantrelApp(); app != nullptr && subject.empty() && exam < 0) {
        subject = app->subjectId;
        exam = app->examId;
    }
    line = "Subject ID," + csvField(subject) + "\r\nExam ID," + std::to_string(exam) + "\r\n\r\n";
    return put(line);
}

} // namespace

// The put here always accepts, so every line is collected.
std::string CResultDoc::ExportText() const {
    std::string out;
    putExportLines(*this, [&](const std::string& line) {
        out += line;
        return true;
    });
    return out;
}

bool CResultDoc::ExportTo(const std::string& path) {
    // Streamed into a file beside the target, which replaces it only once complete: a failed
    // export leaves a file that was there as it was.
    FileReplacement file(path);
    std::string why;
    if (file.targetIsReadOnly())
        why = "the file is read-only";
    else if (!file.create())
        why = file.error();
    if (!why.empty()) {
        LogPrintf("results export: cannot create %s: %s\n", path.c_str(), why.c_str());
        ui().MessageBox("Cannot create the export file " + path + ".", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Writing stops at the first line the file refuses.
    const bool written =
        putExportLines(*this, [&](const std::string& line) { return file.write(line.data(), line.size()); });
    // The replacement is committed only when every line was written, so a partial export never
    // replaces the target.
    if (!written || !file.commit()) {
        LogPrintf("results export: cannot write %s: %s; nothing was replaced\n", path.c_str(),
                  file.error().c_str());
        ui().MessageBox("Cannot write the export file " + path + ".", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

// A cancelled dialog exports nothing; ExportTo reports its own failures to the user.
void CResultDoc::OnFileExport() {
    FileDialogSpec spec;
    spec.defaultExt = "csv";
    spec.filter = "Comma-separated values (*.csv)|*.csv|All files (*.*)|*.*||";
    spec.initialPath = GetTitle();
    spec.overwritePrompt = true;
    std::optional<std::string> path = ui().SaveFile(spec);
    if (!path) return;
    ExportTo(*path);
}

// The argument p is a display position. Out-of-range requests return a static empty string, so a
// caller may keep the reference.
const std::string& CResultDoc::CellText(int row, int p) const {
    static const std::string empty;
    if (row < 0 || row >= RowCount() || p < 0) return empty;
    const auto* r = static_cast<const CStringArray*>(m_rows[row]);
    if (p >= r->GetSize()) return empty;
    return r->GetAt(p);
}

const Ccolformat* CResultDoc::ColumnBySlot(int p) const {
    if (p < 0 || size_t(p) >= m_bySlot.size() || m_bySlot[size_t(p)] < 0) return nullptr;
    return Column(m_bySlot[size_t(p)]);
}

// A column is its character count times the current character width; a position with no column is
// zero wide.
int64_t CResultDoc::columnPixels(int p) const {
    const Ccolformat* c = ColumnBySlot(p);
    return c != nullptr ? int64_t(c->m_width) * m_charWidth : 0;
}

// The width is summed in characters and capped so that width times m_charWidth stays within
// kMaxTablePixels; the height is the number of rows.
CSize CResultDoc::GetExtent() const {
    int64_t width = 0;
    for (int i = 0; i < ColumnCount(); ++i)
        width += Column(i)->m_width;
    return {int(std::min(width, kMaxTablePixels / m_charWidth)), RowCount()};
}

// This is the sum of the widths of the positions before p; the loop stops once the sum passes the
// cap.
int CResultDoc::ColumnLeft(int p) const {
    int64_t x = 0;
    for (int q = 0; q < p && q < ColumnCount() && x < kMaxTablePixels; ++q)
        x += columnPixels(q);
    return clampPixels(x);
}

void CResultDoc::UpdateTextMetrics(int charWidth, int lineHeight) {
    // A font that reports nothing must not make every later division fail.
    m_charWidth = std::max(1, charWidth);
    m_lineHeight = std::max(1, lineHeight);
}

int CResultDoc::RowsPerPage(int pageHeight) const {
    return std::max(1, pageHeight / m_lineHeight - 1);
}

// Pages of rows times bands. Example: 100 rows at 49 per page make 3 pages of rows; with 2 bands,
// that is 6 pages.
int CResultDoc::PageCount(int pageHeight, const ResultPrintLayout* layout) const {
    const int per = RowsPerPage(pageHeight);
    return std::max(1, (RowCount() + per - 1) / per) * bandCount(layout);
}

// Each position is as wide as its widest title or cell text plus the gap; a negative gap counts as
// zero.
ResultPrintLayout CResultDoc::PrintLayout(const std::function<int(const std::string&)>& textWidth, int gap,
                                          int pageWidth) const {
    ResultPrintLayout layout;
    const int n = ColumnCount();
    for (int p = 0; p < n; ++p) {
        const Ccolformat* c = ColumnBySlot(p);
        int64_t widest = c != nullptr ? textWidth(c->m_title) : 0;
        for (int r = 0; r < RowCount(); ++r)
            widest = std::max<int64_t>(widest, textWidth(CellText(r, p)));
        layout.widths.push_back(clampPixels(widest + std::max(gap, 0)));
    }
    // Whole columns to a band while they fit; a band holds one new column at least.
    int64_t used = 0;
    // A column that would overflow the current band starts a new one. From the third column on,
    // the new band first repeats column 0 when it fits beside this column. Example: widths
    // {100,300,300} on a 500-wide page give bands {0,1} and {0,2}. A column wider than the page
    // still gets a band of its own.
    for (int p = 0; p < n; ++p) {
        const int w = layout.widths[size_t(p)];
        if (!layout.bands.empty() && used + w > pageWidth) {
            const bool lead = p > 1 && int64_t(layout.widths[0]) + w <= pageWidth;
            layout.bands.push_back(lead ? std::vector<int>{0} : std::vector<int>{});
            used = lead ? layout.widths[0] : 0;
        }
        if (layout.bands.empty()) layout.bands.emplace_back();
        layout.bands.back().push_back(p);
        used += w;
    }
    return layout;
}

// For printing, a 1-based page selects band (page-1)%bands and first row (page-1)/bands*per.
// Example: 2 bands at 49 rows per page put page 4 on band 1, rows 49 to 97.
void CResultDoc::Draw(ResultCanvas& canvas, const ResultPrintPage* print, int headingY, int visibleTop,
                      int visibleBottom) const {
    const int lh = m_lineHeight;
    int firstRow = 0, lastRow = RowCount(), topY = 0;
    const ResultPrintLayout* layout = print != nullptr ? print->layout : nullptr;
    size_t band = 0;
    if (print != nullptr) {
        const int per = RowsPerPage(print->drawRect.Height());
        const int bands = bandCount(layout);
        // The bands of a page of rows follow one another.
        band = size_t((print->page - 1) % bands);
        firstRow = (print->page - 1) / bands * per;
        lastRow = std::min(RowCount(), firstRow + per);
        topY = print->drawRect.top;
    } else {
        // Only the rows the window shows: a long table costs no more than a short one.
        const int from = visibleTop / lh - 1;
        const int to = visibleBottom / lh + (visibleBottom % lh != 0 ? 1 : 0) - 1;
        firstRow = std::clamp(from, 0, RowCount());
        lastRow = std::clamp(to, firstRow, RowCount());
    }
    const int xBase = print != nullptr ? print->drawRect.left : 0;
    std::vector<int> positions;
    if (layout != nullptr && band < layout->bands.size()) {
        positions = layout->bands[band];
    } else {
        for (int p = 0; p < ColumnCount(); ++p)
            positions.push_back(p);
    }
    int64_t x = 0;
    for (int p : positions) {
        const Ccolformat* c = ColumnBySlot(p);
        const int left = xBase + clampPixels(x);
        // Printing uses the layout's measured widths; the screen uses the character-based widths.
        x += layout != nullptr && size_t(p) < layout->widths.size() ? layout->widths[size_t(p)]
                                                                    : columnPixels(p);
        const int right = xBase + clampPixels(x);
        int y = topY + lh + (print != nullptr ? 0 : firstRow * lh);
        for (int r = firstRow; r < lastRow; ++r, y += lh)
            canvas.DrawCellText(CRect(left, y, right, y + lh), CellText(r, p), false);
        // The heading is drawn after its column's cells, so it lies over any cell at the same
        // place.
        const int hy = print != nullptr ? topY : headingY;
        canvas.DrawCellText(CRect(left, hy, right, hy + lh), c != nullptr ? c->m_title : std::string(), true);
    }
}

// The row comes from y less the heading line, clamped to the last row, and it is 0 when there are
// no rows. The column is the first position whose right edge lies beyond x, so a negative x hits
// position 0.
CPoint CResultDoc::HitTest(int x, int y, CRect* cell) const {
    const int lh = m_lineHeight;
    const int row = std::max(0, std::min(y / lh - 1, RowCount() - 1));
    CRect rc;
    rc.top = (row + 1) * lh;
    rc.bottom = rc.top + lh;
    int64_t left = 0;
    int col = -1;
    const int n = ColumnCount();
    for (int p = 0; p < n; ++p) {
        const int64_t right = left + columnPixels(p);
        if (right > x) {
            col = p;
            rc.left = clampPixels(left);
            rc.right = clampPixels(right);
            break;
        }
        left = right;
    }
    if (col < 0) {
        // Beyond the last column: that column, with an empty cell at the table's right edge.
        col = std::max(0, n - 1);
        rc.left = rc.right = clampPixels(left);
    }
    if (cell != nullptr) *cell = rc;
    return {col, row};
}

// The corners are ordered so that left is at most right and top at most bottom; left and right are
// positions, top and bottom are rows.
void CResultDoc::SetSelection(int c1, int r1, int c2, int r2) {
    m_selection.SetRect(std::min(c1, c2), std::min(r1, r2), std::max(c1, c2), std::max(r1, r2));
}

// The selection is clamped to the table. Cells are joined by tabs and rows by CR LF, and the final
// CR LF is dropped. A range that is empty after clamping yields an empty string.
std::string CResultDoc::SelectionText() const {
    std::string out;
    if (RowCount() == 0 || ColumnCount() == 0) return out;
    const int top = std::max(0, m_selection.top);
    const int bottom = std::min(RowCount() - 1, m_selection.bottom);
    const int left = std::max(0, m_selection.left);
    const int right = std::min(ColumnCount() - 1, m_selection.right);
    for (int r = top; r <= bottom; ++r) {
        for (int p = left; p <= right; ++p) {
            out += CellText(r, p);
            out += p == right ? "\r\n" : "\t";
        }
    }
    if (out.size() >= 2) out.resize(out.size() - 2);
    return out;
}

void CResultDoc::CopySelection() const {
    ui().SetClipboardText(SelectionText());
}
