#pragma once
// The view of the dimension-list document: a report-style table over the whole client
// area, one row per item of the image's current dimension list. The rows are kept by
// the model's DimTable; this view shows them through an item model over that table, so
// a refill of any length is one reset of the model and one scroll.

#include "imagedoc/ZDimDoc.h"
#include "platform/framework/qt/ViewQt.h"

class QTreeView;
class DimTableModel;

class ZDimView : public CViewQt, public IDimListView, private DimTableObserver {
    Q_OBJECT
    DECLARE_DYNAMIC(ZDimView)
public:
    // The list control's id, kept as the table widget's object name.
    static constexpr int kListControlId = 8023;

    explicit ZDimView(ZDimDoc& doc, QWidget* parent = nullptr);
    ~ZDimView() override;

    ZDimDoc& GetDocument() const { return m_doc; }
    DimTable& dimTable() override { return m_table; }
    QTreeView* listControl() const { return m_list; }

    // The columns, once the framework's own first update has run.
    void OnInitialUpdate() override;
    // The table is refilled by the image views, not by the document's hints.
    void OnUpdate(CView* sender, intptr_t hint, CObject* hintObject) override;
    // Nothing: the table draws itself.
    void OnDraw(QPainter& painter, bool printing) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showTable() override;
    void rowsAboutToBeRefilled() override;
    void rowsRefilled() override;
    void rowsCleared() override;
    void rowAppended(int32_t row) override;
    void rowChanged(int32_t row) override;
    void scrollToRow(int32_t row);

    ZDimDoc& m_doc;
    DimTable m_table{this};
    DimTableModel* m_model; // a child of the view
    QTreeView* m_list;
    // The window has shown its first fill.
    bool m_filled = false;
};

// Attaches the view to the dimension-list template and links the document class.
void registerDimListView();
