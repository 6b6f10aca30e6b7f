#include "imagedoc/ui/ZDimView.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QResizeEvent>
#include <QTreeWidget>

#include "platform/base/Log.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/qt/MDIFrameWndQt.h"
#include "platform/framework/qt/ViewFactory.h"
#include "shell/TemplateTable.h"

IMPLEMENT_DYNAMIC(ZDimView, CView)

ZDimView::ZDimView(ZDimDoc& doc, QWidget* parent)
    : CViewQt(parent), m_doc(doc), m_list(new QTreeWidget(this)) {
    m_list->setObjectName(QString::number(kListControlId));
    // A report: rows of cells, no tree.
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setColumnCount(0);
    m_list->setGeometry(rect());
}

void ZDimView::OnInitialUpdate() {
    CViewQt::OnInitialUpdate();
    QStringList headers;
    for (const DimTableColumn& column : kDimTableColumns)
        headers << QString::fromUtf8(column.header);
    m_list->setColumnCount(int(headers.size()));
    m_list->setHeaderLabels(headers);
    const QFontMetrics metrics(m_list->font());
    for (int c = 0; c < kDimTableColumnCount; ++c) {
        m_list->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        m_list->setColumnWidth(
            c, metrics.horizontalAdvance(QString::fromUtf8(kDimTableColumns[size_t(c)].sample)) + 15);
    }
    m_table.CreateColumns();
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

void ZDimView::rowsCleared() {
    m_list->clear();
}

void ZDimView::rowAppended(int32_t row) {
    auto* item = new QTreeWidgetItem;
    for (int c = 0; c < kDimTableColumnCount; ++c)
        item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    m_list->insertTopLevelItem(row, item);
}

void ZDimView::rowChanged(int32_t row) {
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    if (item == nullptr) return;
    const DimTable::Row& cells = m_table.Rows()[size_t(row)];
    for (int c = 0; c < kDimTableColumnCount; ++c)
        item->setText(c, QString::fromStdString(cells[size_t(c)]));
    m_list->scrollToItem(item);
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
