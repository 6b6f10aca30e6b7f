/*
 * Shows a CSelectSubjectDlg in a Qt dialog and passes each user action to the data's own handler.
 * Typing in the ID edit and clicking in the ID list go straight to the data. Add and Save first
 * copy the four edit fields into the data with takeFields. After each handler, showData rewrites
 * every control from the data, with m_showing set so that signals raised by the refill are not
 * taken as user input. Start and View end the dialog with the code their handler returns, unless
 * that code is 0.
 */
#include "shell/ui/SelectSubjectDlgQt.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/framework/Ui.h"
#include "shell/SubjectExam.h"

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Stored texts keep the CR LF line ends the Windows version wrote.
QString forDisplay(const std::string& s) {
    // Each CR LF pair becomes a single LF for the Qt text widgets; a lone CR is left as it is.
    return qs(s).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}
// First folds any CR LF to LF, so a text that already has CR LF does not become CR CR LF, then
// expands every LF to CR LF. Example: "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
std::string forStorage(const QString& s) {
    QString t = s;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return t.toStdString();
}

// With auto-default off, no button becomes the dialog's default when focused, so Return in an edit
// does not press one of them.
QPushButton* button(const char* text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromUtf8(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

SelectSubjectDlgQt::SelectSubjectDlgQt(CSelectSubjectDlg& data, QWidget* parent)
    : QDialog(parent), m_data(data) {
    setWindowTitle(QStringLiteral("Select Subject"));
    setObjectName(QStringLiteral("SelectSubject"));

    m_id = new QLineEdit(this);
    m_id->setObjectName(QStringLiteral("id"));
    // The edit refuses characters past the data's limit for a typed ID.
    m_id->setMaxLength(int(CSelectSubjectDlg::kMaxTypedId));
    m_idList = new QListWidget(this);
    m_idList->setObjectName(QStringLiteral("idList"));
    m_idList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    m_surname = new QLineEdit(this);
    m_surname->setObjectName(QStringLiteral("surname"));
    m_comments = new QPlainTextEdit(this);
    m_comments->setObjectName(QStringLiteral("comments"));
    m_comments->setTabChangesFocus(true);
    m_loadedId = new QLineEdit(this);
    m_loadedId->setObjectName(QStringLiteral("loadedId"));
    m_loadedId->setReadOnly(true);
    m_dbLine = new QPlainTextEdit(this);
    m_dbLine->setObjectName(QStringLiteral("database"));
    m_dbLine->setReadOnly(true);
    // Caps the database text at six line spacings of the dialog's font.
    m_dbLine->setMaximumHeight(6 * fontMetrics().lineSpacing());
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    // Plain text, so a status message that contains markup characters is shown exactly as written.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);

    auto* add = button("Add as new ID", "add", this);
    auto* save = button("Save / Update Details", "save", this);
    auto* start = button("Start New Examination", "start", this);
    auto* view = button("View Examinations", "view", this);
    auto* cancel = button("Cancel", "cancel", this);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("ID:"), this), 0, 0);
    fields->addWidget(m_id, 0, 1);
    fields->addWidget(m_idList, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("Name"), this), 2, 0);
    fields->addWidget(m_name, 2, 1);
    fields->addWidget(new QLabel(QStringLiteral("Surname"), this), 3, 0);
    fields->addWidget(m_surname, 3, 1);
    fields->addWidget(new QLabel(QStringLiteral("Comment"), this), 4, 0);
    fields->addWidget(m_comments, 4, 1);
    fields->addWidget(m_loadedId, 5, 1);
    fields->addWidget(m_status, 6, 0, 1, 2);
    fields->addWidget(m_dbLine, 7, 0, 1, 2);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {add, save, start, view})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(cancel);

    auto* layout = new QHBoxLayout(this);
    // Stretch factor 1 gives the field grid all the extra width; the button column keeps its size
    // hint.
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);

    // textEdited is raised by typing, not by setText. The data gets the new text, and showData may
    // then put back a completed ID.
    connect(m_id, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_showing) return;
        m_data.OnIdEdited(text.toStdString());
        showData();
    });
    // The row index is passed to the data. It matches the data's m_idList order because showData
    // adds the items in that order.
    connect(m_idList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (m_showing || item == nullptr) return;
        m_data.OnIdChosen(m_idList->row(item));
        showData();
    });
    // takeFields runs first, so the handler sees what the user typed in all four edits rather than
    // the values last shown.
    connect(add, &QPushButton::clicked, this, [this] {
        takeFields();
        m_data.OnAddNewId();
        showData();
    });
    connect(save, &QPushButton::clicked, this, [this] {
        takeFields();
        m_data.OnSaveDetails();
        showData();
    });
    // Start and View take no fields; the code their handler returns decides, through endWith,
    // whether the dialog closes.
    connect(start, &QPushButton::clicked, this, [this] { endWith(m_data.OnStartNewExam()); });
    connect(view, &QPushButton::clicked, this, [this] { endWith(m_data.OnViewExams()); });
    connect(cancel, &QPushButton::clicked, this, &SelectSubjectDlgQt::reject);

    // Fills the controls once, before the dialog is shown.
    showData();
}

void SelectSubjectDlgQt::showData() {
    // Stays set for the whole refill; every connected handler returns at once while it is true.
    m_showing = true;
    // The edit keeps its cursor while the user types, unless the data changed the id. A
    // completion is shown selected after what was typed, so the next key replaces it.
    if (m_id->text().toStdString() != m_data.m_id) {
        m_id->setText(qs(m_data.m_id));
        const std::string& typed = m_data.m_idTyped;
        // Example: the user typed "AB" and the data's id is "ABC12". The id starts with the typed
        // text and is longer, so the selection starts at 2 and covers the 3 characters "C12".
        if (m_data.m_id.size() > typed.size() && m_data.m_id.compare(0, typed.size(), typed) == 0) {
            const int start = int(qs(typed).size());
            m_id->setSelection(start, int(m_id->text().size()) - start);
        }
    }
    // The list is rebuilt on every call. A row is selected only when the data's index lies inside
    // it; -1 or a stale index leaves no row selected.
    m_idList->clear();
    for (const std::string& id : m_data.m_idList)
        m_idList->addItem(qs(id));
    if (m_data.m_listSelection >= 0 && m_data.m_listSelection < m_idList->count())
        m_idList->setCurrentRow(m_data.m_listSelection);
    m_name->setText(qs(m_data.m_name));
    m_surname->setText(qs(m_data.m_surname));
    // Multi-line texts pass through forDisplay so that CR LF ends show as single line breaks.
    m_comments->setPlainText(forDisplay(m_data.m_comments));
    m_loadedId->setText(qs(m_data.m_loadedId));
    m_dbLine->setPlainText(forDisplay(m_data.m_dbLine));
    m_status->setText(qs(m_data.m_status));
    m_showing = false;
}

void SelectSubjectDlgQt::takeFields() {
    m_data.m_id = m_id->text().toStdString();
    m_data.m_name = m_name->text().toStdString();
    m_data.m_surname = m_surname->text().toStdString();
    // Only the comments go through forStorage; the other edits are single-line.
    m_data.m_comments = forStorage(m_comments->toPlainText());
}

// A non-zero code ends exec with that code, and the registered runner returns it.
void SelectSubjectDlgQt::endWith(int code) {
    // 0: refused, the user was told why; the dialog stays.
    if (code != 0) done(code);
}

// Uses done(IDCANCEL) rather than QDialog's own rejected result, so Escape, the close box and
// Cancel all give the caller the same code.
void SelectSubjectDlgQt::reject() {
    done(IDCANCEL);
}
