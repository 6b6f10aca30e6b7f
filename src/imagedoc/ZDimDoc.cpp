/*
 * Turns a dimension list into text rows and writes them out as CSV. DimTable keeps one row of
 * cells per list item and reports each change to its observer. A full rebuild is skipped when its
 * source (list stamp, origin, exact unit bits, tortuosity settings) matches the last one. A
 * single-row change forgets that source. ZDimDoc pushes an image document's calibration, origin
 * and current list into every view's table, writes the first view's table plus the subject and
 * exam rows when stored, and refuses every open.
 */
#include "imagedoc/ZDimDoc.h"

#include <algorithm>
#include <bit>
#include <cstdio>

#include "imagedoc/DimList.h"
#include "imagedoc/ImageTools.h"
#include "imagedoc/ZBasicDoc.h"
#include "platform/base/Csv.h"
#include "platform/base/Log.h"
#include "platform/framework/Archive.h"
#include "platform/framework/Ui.h"
#include "shell/Registrations.h"
#include "shell/UserSettings.h"

IMPLEMENT_DYNCREATE(ZDimDoc, CdbDocument)

const std::array<DimTableColumn, kDimTableColumnCount> kDimTableColumns = {{
    {"Line", "Line"},
    {"X", "0000.00"},
    {"Y", "0000.00"},
    {"Length", "0000.00"},
    {"Area", "0000.00"},
    {"Width", "0000.00"},
    {"Tort0", "0000.00"},
    {"Tort1", "00.0000"},
    {"Tort1n", "Tort1n"},
    {"comments", "comments"},
}};

namespace {

// One number as the table shows it; any double fits the buffer (at most 309 digits).
std::string number(const char* fmt, double v) {
    char text[512];
    const int n = std::snprintf(text, sizeof text, fmt, v);
    // snprintf returns the length it wanted to write, so the min keeps a truncated result inside
    // the buffer; a negative return gives an empty cell.
    return n > 0 ? std::string(text, std::min(size_t(n), sizeof text - 1)) : std::string();
}

std::string whole(const char* fmt, int32_t v) {
    char text[32];
    std::snprintf(text, sizeof text, fmt, v);
    return text;
}

constexpr const char* kCrLf = "\r\n";

} // namespace

// ---------------------------------------------------------------------------
// The table

void DimTable::Update(int32_t hint, const CPoint* origin, double sx, double sy,
                      const TortuositySettings& tortuosity, const CDimList* list) {
    if (list == nullptr) {
        DeleteAllRows();
        return;
    }
    // The window appears only when a first item arrives in an empty table: the list holds exactly
    // one item and no rows exist yet.
    if (list->GetCount() == 1 && m_rows.empty() && m_observer != nullptr) m_observer->showTable();
    // The origin bit is tested first, so a hint carrying both bits rebuilds everything.
    if (hint & kHintOrigin) {
        refill(origin != nullptr ? *origin : CPoint(), sx, sy, tortuosity, *list);
    } else if (hint & kHintDimension) {
        // The low bits carry the item index: hint 0x4005 gives i = 5.
        const int32_t i = hint & ~int32_t(kHintDimension);
        // A hint names an item of the list it came with; any other index is stale.
        if (i < list->GetCount()) AddRow(i, origin, sx, sy, tortuosity, *list);
    }
}

void DimTable::refill(const CPoint& origin, double sx, double sy, const TortuositySettings& tortuosity,
                      const CDimList& list) {
    const Source source{list.Stamp(), origin, std::bit_cast<uint64_t>(sx), std::bit_cast<uint64_t>(sy),
                        tortuosity};
    // Every image view asks again at each focus and update; the rows would come out the same.
    if (m_builtFrom == source) return;
    // Forgotten before anything changes, so a rebuild cut short by an exception never leaves a
    // source claiming the rows match.
    m_builtFrom.reset();
    if (m_observer != nullptr) m_observer->rowsAboutToBeRefilled();
    // The window hears of the end even when memory runs out part way.
    struct Ended {
        DimTableObserver* observer;
        ~Ended() {
            if (observer != nullptr) observer->rowsRefilled();
        }
    } ended{m_observer};
    m_rows.clear();
    m_rows.resize(size_t(list.GetCount()));
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        Row& cells = m_rows[size_t(i)];
        // Rows are numbered from 1: item 0 shows "1".
        cells[0] = whole("%1i", i + 1);
        fillCells(cells, *list.GetAt(i), origin, sx, sy, tortuosity);
    }
    // Recorded only after every row is filled, so only a finished rebuild lets the next identical
    // one return early.
    m_builtFrom = source;
}

void DimTable::AddRow(int32_t i, const CPoint* origin, double sx, double sy,
                      const TortuositySettings& tortuosity, const CDimList& list) {
    const CDim& dim = *list.GetAt(i);
    // Once a single row changes, the rows no longer match any full rebuild, so the next rebuild
    // does the work even from the same source.
    m_builtFrom.reset();
    int32_t row = i;
    // Example: with 3 rows and i = 7, the row appended is row 3, numbered "8".
    if (i >= RowCount()) {
        // Appended at the end whatever the index, as a list control inserts past its end.
        row = RowCount();
        m_rows.emplace_back();
        m_rows.back()[0] = whole("%1i", i + 1);
        if (m_observer != nullptr) m_observer->rowAppended(row);
    }
    // Only the cells after the number are rewritten, so a rewritten row keeps its number.
    fillCells(m_rows[size_t(row)], dim, origin != nullptr ? *origin : CPoint(), sx, sy, tortuosity);
    if (m_observer != nullptr) m_observer->rowChanged(row);
}

void DimTable::fillCells(Row& cells, const CDim& dim, const CPoint& o, double sx, double sy,
                         const TortuositySettings& tortuosity) const {
    CPoint first;
    dim.GetPoint(0, &first);
    int32_t bends = 0;
    const double value = dim.Tortuosity(tortuosity, sx, sy, &bends);
    // Positions come from the item's first point relative to the origin: point (110, 50), origin
    // (100, 40), sx = sy = 0.5 give 5.00 and 5.00.
    cells[1] = number("%7.2f", (double(first.x) - o.x) * sx);
    cells[2] = number("%7.2f", (double(first.y) - o.y) * sy);
    cells[3] = number("%7.2f", dim.GetLength(sx, sy));
    cells[4] = number("%7.2f", dim.GetArea(sx, sy));
    // Pixel width times the mean of both scales: width 4, sx 1, sy 3 gives 8.00.
    cells[5] = number("%7.2f", (sx + sy) * dim.width * 0.5);
    cells[6] = number("%7.2f", dim.LengthToChord());
    cells[7] = number("%7.4f", value);
    cells[8] = whole("%3i", bends);
    cells[9] = dim.label;
}

void DimTable::DeleteAllRows() {
    m_rows.clear();
    m_builtFrom.reset();
    if (m_observer != nullptr) m_observer->rowsCleared();
}

void DimTable::AppendCsv(std::string* out) const {
    // Before the view's first update the output has no table at all, not even a header.
    if (!m_hasColumns) return;
    for (const DimTableColumn& column : kDimTableColumns)
        *out += csvCell(column.header) + ",";
    *out += kCrLf;
    for (const Row& row : m_rows) {
        for (const std::string& cell : row)
            *out += csvCell(cell) + ",";
        *out += kCrLf;
    }
}

// ---------------------------------------------------------------------------
// The document

ZDimDoc::ZDimDoc() = default;

ZDimDoc::~ZDimDoc() = default;

void ZDimDoc::FillFromViews(int32_t hint, const CPoint* origin, double sx, double sy, const CDimList* list,
                            const std::string& name) {
    // A missing list leaves both the title and the tables as they are.
    if (list == nullptr) return;
    SetTitle("Dimensions-" + name);
    for (CView* view : views())
        if (auto* table = dynamic_cast<IDimListView*>(view))
            table->dimTable().Update(hint, origin, sx, sy, userSettingsOf(*this).tortuosity, list);
}

bool ZDimDoc::OnNewDocument() {
    // Claimed here, not as it is made: its template hands it the context only after that.
    m_listClaim.take(registrationsOf(*this).dimDoc, this);
    return CdbDocument::OnNewDocument();
}

bool ZDimDoc::OnOpenDocument(const std::string& path) {
    LogPrintf("dimension list: %s not opened, a dimension list is only written\n", path.c_str());
    ui().MessageBox("A dimension list cannot be opened from a file:\n" + path, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

bool ZDimDoc::OnSaveDocument(const std::string& path) {
    return CdbDocument::OnSaveDocument(path);
}

std::string ZDimDoc::CsvText() const {
    std::string text;
    // The table as the first view shows it; without a view only the id rows.
    for (CView* view : views()) {
        if (auto* table = dynamic_cast<IDimListView*>(view)) {
            table->dimTable().AppendCsv(&text);
            break;
        }
    }
    // The id rows are always written, even when no view holds a table.
    text += csvCell("Subject ID") + "," + csvCell(m_subjectId) + kCrLf;
    text += csvCell("Exam ID") + "," + csvCell(std::to_string(m_examId)) + kCrLf;
    return text;
}

void ZDimDoc::Serialize(CArchive& ar) {
    // Loading reads nothing, so the document stays as it was.
    if (!ar.IsStoring()) return;
    const std::string text = CsvText();
    ar.Write(text.data(), text.size());
}

// ---------------------------------------------------------------------------

void ZDimDoc::FillFromImage(CDocument& image, int32_t hint) {
    auto* doc = dynamic_cast<ZBasicDoc*>(&image);
    // Documents that are not image documents are ignored.
    if (doc == nullptr) return;
    // These 1.0 values stay in force when the image has no calibration.
    double sx = 1.0, sy = 1.0;
    doc->GetCalibration(&sx, &sy);
    CPoint origin = doc->m_origin;
    const int32_t list = doc->GetCurrentListIndex();
    // Hint 0 becomes a full rebuild.
    FillFromViews(hint != 0 ? hint : int32_t(kHintOrigin), &origin, sx, sy, &doc->CurrentList(),
                  ZBasicDoc::ListName(list));
}

void RefreshDimListDoc(ZBasicDoc& doc, int32_t hint) {
    // Nothing happens unless the image's context has a dimension-list document registered.
    if (IDimensionList* list = registrationsOf(doc).dimDoc) list->FillFromImage(doc, hint);
}
