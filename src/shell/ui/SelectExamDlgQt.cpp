/*
 * Shows the subject, exams and files of a CSelectExamDlg in a modeless window that deletes itself
 * on close, and passes the user's choices back to it. The data object drives the contents:
 * ExamsChanged refills the subject and exams and then the files, and FilesChanged refills the
 * files and the Continue button's state. m_filling blocks the selection signals that clearing and
 * refilling emit, so only the user's clicks reach SelectExam or SelectFile. m_data is cleared by
 * Detach and the destructor, and each handler checks it before use.
 */
#include "shell/ui/SelectExamDlgQt.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// A report-style list: whole rows, one selected at a time, the selection kept
// visible when the list loses the focus.
QTreeWidget* reportList(const char* const* columns, int count, const char* name, QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QString::fromUtf8(name));
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    QStringList headings;
    for (int i = 0; i < count; ++i)
        headings << QString::fromUtf8(columns[i]);
    list->setHeaderLabels(headings);
    // The inactive highlight copies the active one, so the chosen row stays just as visible after
    // the focus leaves the list.
    QPalette palette = list->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    list->setPalette(palette);
    return list;
}

int selectedRow(QTreeWidget* list) {
    const QList<QTreeWidgetItem*> items = list->selectedItems();
    // -1 when nothing is selected; otherwise the row of the first selected top-level item.
    return items.isEmpty() ? -1 : list->indexOfTopLevelItem(items.front());
}

} // namespace

SelectExamDlgQt::SelectExamDlgQt(CSelectExamDlg& data, QWidget* parent) : QDialog(parent), m_data(&data) {
    // Qt::Window gives the dialog its own top-level frame.
    setWindowFlags(windowFlags() | Qt::Window);
    // Closing deletes the window, and the destructor then tells the data object.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Select Exam"));
    setObjectName(QStringLiteral("SelectExam"));

    // The counts 5 and 4 must match the column name arrays and the fields filled in ExamsChanged
    // and FilesChanged.
    m_exams = reportList(CSelectExamDlg::kExamColumns, 5, "exams", this);
    m_files = reportList(CSelectExamDlg::kFileColumns, 4, "files", this);
    m_subject = new QLabel(this);
    m_subject->setObjectName(QStringLiteral("subject"));
    auto* selectSubject = new QPushButton(QStringLiteral("Select Subject"), this);
    selectSubject->setObjectName(QStringLiteral("selectSubject"));
    // With autoDefault off, Enter in a list presses none of these buttons.
    selectSubject->setAutoDefault(false);
    auto* closeAll = new QPushButton(QStringLiteral("Close All"), this);
    closeAll->setObjectName(QStringLiteral("closeAll"));
    closeAll->setAutoDefault(false);
    m_continue = new QPushButton(QStringLiteral("Continue Examination"), this);
    m_continue->setObjectName(QStringLiteral("continueExam"));
    m_continue->setAutoDefault(false);
    m_continue->setToolTip(
        QStringLiteral("Go on with the chosen examination: its live video, its recordings and saved images"));
    // Stays disabled until FilesChanged asks the data object whether continuing is possible.
    m_continue->setEnabled(false);

    auto* top = new QHBoxLayout;
    top->addWidget(m_subject, 1);
    top->addWidget(selectSubject);
    top->addWidget(closeAll);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(m_continue);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_exams, 1);
    layout->addWidget(m_files, 1);
    layout->addLayout(bottom);
    resize(640, 420);

    connect(m_exams, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (m_filling || m_data == nullptr) return;
        const int row = selectedRow(m_exams);
        // A selection change that leaves nothing selected is not passed on.
        if (row >= 0) m_data->SelectExam(row);
    });
    connect(m_files, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (m_filling || m_data == nullptr) return;
        const int row = selectedRow(m_files);
        if (row >= 0) m_data->SelectFile(row);
    });
    connect(selectSubject, &QPushButton::clicked, this, [this] {
        if (m_data) m_data->OnSelectSubjectButton();
    });
    connect(closeAll, &QPushButton::clicked, this, [this] {
        if (m_data) m_data->OnCloseAllButton();
    });
    connect(m_continue, &QPushButton::clicked, this, [this] {
        if (m_data) m_data->OnContinueExam(); // detaches and closes this window
    });
}

SelectExamDlgQt::~SelectExamDlgQt() {
    if (m_data == nullptr) return;
    CSelectExamDlg* data = m_data;
    // Cleared before the call, so anything OnWindowDestroyed triggers back on this window returns
    // early.
    m_data = nullptr;
    data->OnWindowDestroyed();
}

void SelectExamDlgQt::sizeColumns(QTreeWidget* list, int byContents) {
    const QFontMetrics metrics = list->header()->fontMetrics();
    for (int i = 0; i < list->columnCount(); ++i) {
        // For the exam list (byContents 3), the first three columns fit their contents, and the
        // last two get their heading's width plus three average characters.
        if (i < byContents)
            list->resizeColumnToContents(i);
        else
            list->setColumnWidth(i, metrics.horizontalAdvance(list->headerItem()->text(i)) +
                                        3 * metrics.averageCharWidth());
    }
}

void SelectExamDlgQt::ExamsChanged() {
    if (m_data == nullptr) return;
    m_filling = true;
    m_subject->setText(qs(m_data->subjectLine()));
    m_exams->clear();
    for (const CSelectExamDlg::ExamLine& line : m_data->exams())
        m_exams->addTopLevelItem(new QTreeWidgetItem(
            QStringList{qs(line.examid), qs(line.site), qs(line.date), qs(line.comments), qs(line.folder)}));
    sizeColumns(m_exams, 3);
    // topLevelItem returns null for an index out of range, such as -1, and then no row is made
    // current.
    if (QTreeWidgetItem* current = m_exams->topLevelItem(m_data->selectedExam())) {
        m_exams->setCurrentItem(current);
        m_exams->scrollToItem(current);
    }
    // Cleared before FilesChanged, which saves and restores the flag itself.
    m_filling = false;
    FilesChanged();
}

void SelectExamDlgQt::FilesChanged() {
    if (m_data == nullptr) return;
    // Saves the caller's flag so that a call made during filling leaves it as it found it.
    const bool filling = m_filling;
    m_filling = true;
    m_files->clear();
    for (const CSelectExamDlg::FileLine& line : m_data->files())
        m_files->addTopLevelItem(
            new QTreeWidgetItem(QStringList{qs(line.id), qs(line.date), qs(line.filename), qs(line.result)}));
    sizeColumns(m_files, 2);
    m_continue->setEnabled(m_data->CanContinueExam());
    m_filling = filling;
}

void SelectExamDlgQt::Detach() {
    m_data = nullptr;
    hide();
    // Later: this may run inside one of the window's own handlers.
    deleteLater();
}

void SelectExamDlgQt::reject() {
    // While attached, Escape and the close box go to the data object rather than closing the
    // window directly.
    if (m_data != nullptr)
        m_data->OnCancel(); // detaches and closes this window
    else
        QDialog::reject();
}
