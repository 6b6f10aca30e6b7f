#pragma once
// Results tables: named, formatted columns and rows of texts that measurements
// append to, saved as ".rst" archives and exported as comma-separated text.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/framework/Collections.h"
#include "platform/framework/Geometry.h"
#include "shell/dbDocument.h"

class ResultCanvas;

// One column as the measuring code describes it in its static tables.
struct ResultColumnDesc {
    uint16_t slot; // display position: index of the column's text in every row
    uint16_t kind; // 1 in every table; stored, not interpreted
    const char* title;
    uint16_t width;      // display width in average characters
    uint16_t fieldWidth; // printf field width of the number
    uint16_t precision;  // printf precision of the number
};

class Ccolformat : public CObject {
    DECLARE_SERIAL(Ccolformat)
public:
    Ccolformat() = default;
    explicit Ccolformat(const ResultColumnDesc& d);
    void Serialize(CArchive& ar) override;

    uint16_t m_slot = 0;
    uint16_t m_kind = 1;
    std::string m_title;
    uint16_t m_width = 0;
    uint16_t m_fieldWidth = 0;
    uint16_t m_precision = 0;
};

// The row a measurement hands to a table: text 1 and text 2 go to the first two
// columns, value i to column i + 2; text 3 is not shown.
class CResultRecord : public CObject {
public:
    CResultRecord() = default;
    void Clear();
    void ZeroValues();

    std::string m_text1;
    std::string m_text2;
    std::string m_text3;
    std::vector<double> m_values; // sized by the caller
};

// A table on paper, where nothing scrolls: the width of each display position and the
// bands of positions that share a page, left to right.
struct ResultPrintLayout {
    std::vector<int> widths;
    std::vector<std::vector<int>> bands;
};

// Printing state the table needs: the page being drawn and the drawing rectangle.
struct ResultPrintPage {
    int page = 1;   // 1-based
    CRect drawRect; // logical; top already below any page header
    // Null: the columns as on screen, all of them on every page from the rectangle's left.
    const ResultPrintLayout* layout = nullptr;
};

// Hints the table passes to its views.
enum : intptr_t { kResultHintRowAdded = 0x5253 };

class CResultDoc : public CdbDocument {
    DECLARE_DYNCREATE(CResultDoc)
public:
    CResultDoc();
    ~CResultDoc() override;

    void Serialize(CArchive& ar) override;
    bool OnNewDocument() override;
    bool SaveModified() override;
    void DeleteContents() override;

    void AddColumns(int n, const ResultColumnDesc* table);
    // False when the row could not be built (nothing changes then).
    bool AddRow(const CResultRecord& record);
    // A row measured in a document: a table that belongs to no examination yet comes to
    // belong to that document's (its export names it, a save files it there).
    bool AddRow(const CResultRecord& record, const CdbDocument& measured);
    // The table nulls each registered pointer when it is destroyed.
    void RegisterOwnerPointer(CResultDoc** holder);
    void ForgetOwnerPointer(CResultDoc** holder);
    void OnFileExport();
    // Writes the comma-separated form to path, row by row into a temporary file that replaces
    // path only once complete; false (reported and logged) when that fails, and a file that
    // was there stays as it was.
    bool ExportTo(const std::string& path);
    // The comma-separated form as text, CR LF line ends. It names the table's examination,
    // or without one the current examination, which a save would file it under.
    std::string ExportText() const;

    // Views and other windows draw through these.
    void UpdateTextMetrics(int charWidth, int lineHeight);
    // Screen: rows intersecting [visibleTop, visibleBottom) in logical y; headingY
    // is the logical y of the window's top edge. Printing: the page's rows.
    void Draw(ResultCanvas& canvas, const ResultPrintPage* print, int headingY = 0, int visibleTop = 0,
              int visibleBottom = INT32_MAX) const;
    const Ccolformat* ColumnBySlot(int p) const;
    // (total width in characters, row count); the width stops where the table's
    // pixels would pass a limit that leaves the views room for their offsets.
    CSize GetExtent() const;
    // (column, row) under a logical point; *cell gets its rectangle.
    CPoint HitTest(int x, int y, CRect* cell) const;
    void SetSelection(int c1, int r1, int c2, int r2);
    const CRect& GetSelection() const { return m_selection; }
    // The selected cells: tab between texts, CR LF between rows, none after the last.
    std::string SelectionText() const;
    // Puts the selection on the clipboard as plain text.
    void CopySelection() const;
    // Rows a printed page holds; never less than one.
    int RowsPerPage(int pageHeight) const;
    // With a layout of several bands, each page of rows takes one page per band.
    int PageCount(int pageHeight, const ResultPrintLayout* layout = nullptr) const;
    // Each column as wide as its widest text (title or cell, in textWidth's units) and a
    // gap, so that no file name or title is cut on paper. One band when that fits
    // pageWidth; otherwise as many bands as the columns need, each after the first led by
    // the first column again so that every row can be told on every page.
    ResultPrintLayout PrintLayout(const std::function<int(const std::string&)>& textWidth, int gap,
                                  int pageWidth) const;

    int ColumnCount() const { return int(m_columns.GetSize()); }
    int RowCount() const { return int(m_rows.GetSize()); }
    // The text at a display position of a row; empty outside the table.
    const std::string& CellText(int row, int p) const;
    const Ccolformat* Column(int i) const { return static_cast<const Ccolformat*>(m_columns[i]); }
    int CharWidth() const { return m_charWidth; }
    int LineHeight() const { return m_lineHeight; }
    // Left edge in pixels of display position p (p == column count: right edge of the
    // table); stops at the same limit as GetExtent.
    int ColumnLeft(int p) const;

    uint16_t m_nColumns = 0; // as stored
    uint16_t m_nRows = 0;    // as stored (wraps past 65535; the rows array is what counts)

    DECLARE_MESSAGE_MAP()

private:
    void RebuildDisplayOrder();
    void FreeContents();
    int64_t columnPixels(int p) const; // width of display position p

    CObArray m_columns; // Ccolformat, owned, in the order added
    CObArray m_rows;    // CStringArray, owned, indexed by slot
    CRect m_selection;
    std::vector<CResultDoc**> m_holders;
    int32_t m_charWidth = 4;
    int32_t m_lineHeight = 8;
    std::vector<int> m_bySlot; // column index per display position, -1 when none
};

// Formats a value as "%*.*f" with the given field width and precision; NaN (no value) is empty.
std::string FormatResultValue(double v, int fieldWidth, int precision);

// What the table draws on: the screen view or a printer page.
class ResultCanvas {
public:
    virtual ~ResultCanvas() = default;
    // Text from the cell's left edge, clipped to the cell; opaque fills the cell first.
    virtual void DrawCellText(const CRect& cell, const std::string& text, bool opaque) = 0;
};
