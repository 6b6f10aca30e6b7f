#pragma once
// The dimension-list document: a table of the items of the active image's current
// dimension list, refilled by the image views as the user measures, saved as CSV into
// the examination and never opened from a file. The table belongs to each view
// (DimTable, model code that the Qt view shows); the document finds it through
// IDimListView when it fills its views and when it writes the file.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "imagedoc/DimSettings.h"
#include "platform/framework/Geometry.h"
#include "shell/ContextParts.h"
#include "shell/Neighbours.h"
#include "shell/SlotClaim.h"
#include "shell/dbDocument.h"

class CDim;
class CDimList;
class ZBasicDoc;

// A column of the table: its header and the text whose width sizes it.
struct DimTableColumn {
    const char* header;
    const char* sample;
};
inline constexpr int32_t kDimTableColumnCount = 10;
extern const std::array<DimTableColumn, kDimTableColumnCount> kDimTableColumns;

// What the table tells the window that shows it.
class DimTableObserver {
public:
    virtual ~DimTableObserver() = default;
    // The window is to be shown (a first item arrives in an empty table).
    virtual void showTable() = 0;
    // Every row is about to be rebuilt; until rowsRefilled the rows change without a
    // word about each.
    virtual void rowsAboutToBeRefilled() = 0;
    // The rows were rebuilt (any number, none included); the last is to be scrolled into view.
    virtual void rowsRefilled() = 0;
    virtual void rowsCleared() = 0;
    virtual void rowAppended(int32_t row) = 0;
    // Every cell of the row may have changed; the row is to be scrolled into view.
    virtual void rowChanged(int32_t row) = 0;
};

class DimTable {
public:
    using Row = std::array<std::string, kDimTableColumnCount>;

    explicit DimTable(DimTableObserver* observer = nullptr) : m_observer(observer) {}

    // The header exists from the view's first update on; before it the file has no table.
    void CreateColumns() { m_hasColumns = true; }
    bool HasColumns() const { return m_hasColumns; }

    // Hint 0x8000 rebuilds every row, 0x4000 | i rewrites item i's row, any other
    // hint does nothing; no list deletes every row. Positions are measured from the
    // origin (0, 0 when null) in units of sx and sy. A rebuild from the list, origin,
    // units and tortuosity settings the rows were last built from, unchanged since
    // (the list's stamp), leaves the rows as they are: they are what it would make.
    void Update(int32_t hint, const CPoint* origin, double sx, double sy,
                const TortuositySettings& tortuosity, const CDimList* list);
    // Item i's row: appended (numbered i + 1) when i is not below the row count, else
    // rewritten with its number kept.
    void AddRow(int32_t i, const CPoint* origin, double sx, double sy, const TortuositySettings& tortuosity,
                const CDimList& list);
    void DeleteAllRows();

    const std::vector<Row>& Rows() const { return m_rows; }
    int32_t RowCount() const { return int32_t(m_rows.size()); }

    // The header row and one row per table row, each cell quoted and followed by a comma.
    void AppendCsv(std::string* out) const;

private:
    // What every row was last built from.
    struct Source {
        uint64_t stamp = 0;
        CPoint origin;
        uint64_t sxBits = 0, syBits = 0; // exact: -0.0 prints otherwise than 0.0
        TortuositySettings tortuosity;
        bool operator==(const Source&) const = default;
    };

    void refill(const CPoint& origin, double sx, double sy, const TortuositySettings& tortuosity,
                const CDimList& list);
    void fillCells(Row& cells, const CDim& dim, const CPoint& origin, double sx, double sy,
                   const TortuositySettings& tortuosity) const;

    DimTableObserver* m_observer;
    std::vector<Row> m_rows;
    bool m_hasColumns = false;
    // Empty once a row was changed alone or the rows were deleted.
    std::optional<Source> m_builtFrom;
};

// The part of a dimension-list view that its document uses.
class IDimListView {
public:
    virtual ~IDimListView() = default;
    virtual DimTable& dimTable() = 0;
};

class ZDimDoc : public CdbDocument, public IDimensionList {
    DECLARE_DYNCREATE(ZDimDoc)
public:
    // The parts of the application context it, its views and its commands use, with
    // its base's.
    static constexpr ContextParts kContextParts =
        CdbDocument::kContextParts | ContextParts{ContextPart::Registrations, ContextPart::UserSettings};
    unsigned contextParts() const override { return kContextParts.bits(); }

    ZDimDoc();
    ~ZDimDoc() override;

    // Retitles the document "Dimensions-" + name and refills every view's table under the
    // program's tortuosity settings; nothing without a list.
    void FillFromViews(int32_t hint, const CPoint* origin, double sx, double sy, const CDimList* list,
                       const std::string& name);
    // From an image document (ZBasicDoc): its current list, calibration and origin.
    void FillFromImage(CDocument& image, int32_t hint) override;
    CDocument& listDocument() override { return *this; }

    bool OnNewDocument() override;
    // A dimension list is only ever written: opening one is refused with a message.
    bool OnOpenDocument(const std::string& path) override;
    bool OnSaveDocument(const std::string& path) override;
    // Writes the CSV text (the first view's table, then the subject and examination
    // rows); reading does nothing.
    void Serialize(CArchive& ar) override;

    // The whole file as Serialize writes it.
    std::string CsvText() const;

private:
    SlotClaim<IDimensionList> m_listClaim;
};

// Refills the dimension-list document of the image document's context from it: hint
// (0x8000 for 0), its measurement origin, its calibration while in force (else 1.0 and
// 1.0), its current list and that list's name. Nothing while that context holds none.
void RefreshDimListDoc(ZBasicDoc& doc, int32_t hint);
