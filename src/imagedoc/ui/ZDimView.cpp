#include "imagedoc/ui/ZDimView.h"

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QResizeEvent>
#include <QTreeView>

#include "platform/base/Log.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/qt/MDIFrameWndQt.h"
#include "platform/framework/qt/ViewFactory.h"
#include "shell/TemplateTable.h"

IMPLEMENT_DYNAMIC(ZDimView, CView)

namespace {
constexpr int kRightAligned = int(Qt::AlignRight | Qt::AlignVCenter);
} // namespace

// The table's rows as an item model. It tells its views of the rows it has shown
// them (m_shown), so the views hear of each change in the order Qt asks for even
// though the table changes its rows before it says so.
class DimTableModel : public QAbstractTableModel {
public:
    DimTableModel(const DimTable& table, QObject* parent) : QAbstractTableModel(parent), m_table(table) {}

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_shown; }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() || !m_table.HasColumns() ? 0 : kDimTableColumnCount;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= m_table.RowCount()) return {};
        if (role == Qt::DisplayRole)
            return QString::fromStdString(m_table.Rows()[size_t(index.row())][size_t(index.column())]);
        if (role == Qt::TextAlignmentRole) return kRightAligned;
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= kDimTableColumnCount) return {};
        if (role == Qt::DisplayRole) return QString::fromUtf8(kDimTableColumns[size_t(section)].header);
        if (role == Qt::TextAlignmentRole) return kRightAligned;
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid()) return Qt::NoItemFlags;
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    }

    void beginRefill() { beginResetModel(); }
    void endRefill() {
        m_shown = m_table.RowCount();
        endResetModel();
    }
    void appended(int32_t row) {
        if (row != m_shown) {
            // Rows the views never heard of: show the table as it stands.
            beginResetModel();
            endRefill();
            return;
        }
        beginInsertRows(QModelIndex(), row, row);
        m_shown = row + 1;
        endInsertRows();
    }
    void changed(int32_t row) {
        if (row < m_shown) emit dataChanged(index(row, 0), index(row, kDimTableColumnCount - 1));
    }

private:
    const DimTable& m_table;
    int32_t m_shown = 0;
};

ZDimView::ZDimView(ZDimDoc& doc, QWidget* parent)
    : CViewQt(parent), m_doc(doc), m_model(new DimTableModel(m_table, this)), m_list(new QTreeView(this)) {
    m_list->setObjectName(QString::number(kListControlId));
    // A report: rows of cells, no tree.
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setModel(m_model);
    m_list->setGeometry(rect());
}

ZDimView::~ZDimView() {
    // The list goes before the model it shows.
    delete m_list;
}

void ZDimView::OnInitialUpdate() {
    CViewQt::OnInitialUpdate();
    m_model->beginRefill();
    m_table.CreateColumns();
    m_model->endRefill();
    const QFontMetrics metrics(m_list->font());
    for (int c = 0; c < kDimTableColumnCount; ++c)
        m_list->setColumnWidth(
            c, metrics.horizontalAdvance(QString::fromUtf8(kDimTableColumns[size_t(c)].sample)) + 15);
}

void ZDimView::OnUpdate(CView*, intptr_t, CObject*) {}

void ZDimView::OnDraw(QPainter&, bool) {}

void ZDimView::resizeEvent(QResizeEvent* event) {
    CViewQt::resizeEvent(event);
    m_list->resize(event->size());
}

void ZDimView::showTable() {
    if (QWidget* frame = parentWidget(); frame != nullptr && frame->isHidden()) frame->show();
    if (isHidden()) show();
}

void ZDimView::rowsAboutToBeRefilled() {
    m_model->beginRefill();
}

void ZDimView::rowsRefilled() {
    m_model->endRefill();
    // A window that opens on a list longer than it can show is read from row 1; a later
    // refill shows the end, where a measurement goes. One scroll for the whole refill: the
    // list lays itself out once.
    if (!m_filled) {
        m_filled = true;
        m_list->scrollToTop();
        return;
    }
    scrollToRow(m_table.RowCount() - 1);
}

void ZDimView::rowsCleared() {
    m_model->beginRefill();
    m_model->endRefill();
}

void ZDimView::rowAppended(int32_t row) {
    m_model->appended(row);
}

void ZDimView::rowChanged(int32_t row) {
    m_model->changed(row);
    scrollToRow(row);
}

void ZDimView::scrollToRow(int32_t row) {
    const QModelIndex index = m_model->index(row, 0);
    if (index.isValid()) m_list->scrollTo(index);
}

void registerDimListView() {
    // The document is only ever made by its template: reference it so it is linked.
    (void)RUNTIME_CLASS(ZDimDoc)->m_lpszClassName;
    registerViewFactory("ZDimDoc", [](CDocTemplate& tmpl, const DocTemplateRow&, CMDIFrameWnd& mainFrame) {
        auto* main = dynamic_cast<CMDIFrameWndQt*>(&mainFrame);
        if (main == nullptr) {
            LogPrintf("dimension list: the main frame is not a Qt frame\n");
            return;
        }
        setViewFactory(tmpl, *main, [](CDocument& doc) -> CViewQt* {
            auto* dims = dynamic_cast<ZDimDoc*>(&doc);
            return dims != nullptr ? new ZDimView(*dims) : nullptr;
        });
    });
}
