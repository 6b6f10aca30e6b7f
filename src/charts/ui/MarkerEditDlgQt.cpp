/*
 * Hosts the Edit Marker fields in a modeless Qt window, while CEditMarkerDlg owns the values and
 * decides what each action does. ShowFields copies the dialog's label, text and sizes into the
 * widgets and shows the window; TakeFields copies them back. Both convert line ends between the
 * stored "\r\n" and the editor's "\n". Update or Enter, Escape and closing call OnUpdate, OnCancel
 * and OnClose. Once DestroyWindow or the destructor clears m_dlg, these calls no longer reach the
 * dialog, so window and dialog stop calling each other after either goes.
 */
#include "charts/ui/MarkerEditDlgQt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "charts/ChartMarkerItem.h"

namespace {

// The explicit length makes the whole byte string convert as UTF-8, including any embedded null.
QString qs(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Marker texts keep the Windows line ends ("\r\n"); the edit works with "\n".
QString shownText(const std::string& s) {
    QString text = qs(s);
    // Every '\r' is dropped, so "a\r\nb" shows as "a\nb" and storedText turns it back into
    // "a\r\nb".
    text.remove(QLatin1Char('\r'));
    return text;
}

std::string storedText(const QString& shown) {
    QString text = shown;
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text.toStdString();
}

// The view when it is a window, else the program's main window.
QWidget* parentFor(IMarkerView* view) {
    if (auto* widget = dynamic_cast<QWidget*>(view)) return widget;
    // Without a widget view, the first top-level main window is used; with none, the dialog has no
    // parent.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(top)) return top;
    return nullptr;
}

QSpinBox* sizeBox(QWidget* parent, const char* name) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // The record keeps 16 bits.
    box->setRange(0, 65535);
    return box;
}

} // namespace

MarkerEditDlgQt::MarkerEditDlgQt(CEditMarkerDlg& dlg, QWidget* parent) : QDialog(parent), m_dlg(&dlg) {
    // Modeless, so the chart stays usable while the marker is edited.
    setModal(false);
    setWindowTitle(QStringLiteral("Edit Marker"));
    setObjectName(QStringLiteral("EditMarker"));

    m_label = new QLineEdit(this);
    m_label->setObjectName(QStringLiteral("label"));
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_width = sizeBox(this, "width");
    m_height = sizeBox(this, "height");
    m_pole = sizeBox(this, "pole");
    m_update = new QPushButton(QStringLiteral("Update"), this);
    m_update->setObjectName(QStringLiteral("update"));
    m_update->setDefault(true);

    auto* sizes = new QGridLayout;
    sizes->addWidget(new QLabel(QStringLiteral("width"), this), 0, 0);
    sizes->addWidget(new QLabel(QStringLiteral("height"), this), 0, 1);
    sizes->addWidget(new QLabel(QStringLiteral("pole"), this), 0, 2);
    sizes->addWidget(m_width, 1, 0);
    sizes->addWidget(m_height, 1, 1);
    sizes->addWidget(m_pole, 1, 2);
    sizes->addWidget(m_update, 1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_text);
    layout->addLayout(sizes);

    // Update goes through accept, which here applies without closing the window.
    connect(m_update, &QPushButton::clicked, this, &MarkerEditDlgQt::accept);
}

MarkerEditDlgQt::~MarkerEditDlgQt() {
    // Destroyed with its parent window before it was closed: the dialog goes too.
    if (CEditMarkerDlg* dlg = m_dlg) {
        // m_dlg is cleared before the call so that anything WindowDestroyed triggers back on this
        // window finds no dialog to call.
        m_dlg = nullptr;
        dlg->WindowDestroyed();
    }
}

void MarkerEditDlgQt::ShowFields() {
    if (!m_dlg) return;
    m_label->setText(qs(m_dlg->m_label));
    m_text->setPlainText(shownText(m_dlg->m_text));
    m_width->setValue(m_dlg->m_width);
    m_height->setValue(m_dlg->m_height);
    m_pole->setValue(m_dlg->m_pole);
    // The first fill shows the window. Focus goes to the label with the cursor at its end and
    // nothing selected.
    if (!isVisible()) show();
    m_label->setFocus();
    m_label->end(false);
}

void MarkerEditDlgQt::TakeFields() {
    if (!m_dlg) return;
    // interpretText commits a number still being typed, so value() returns what the box displays
    // rather than the last accepted value.
    m_width->interpretText();
    m_height->interpretText();
    m_pole->interpretText();
    m_dlg->m_label = m_label->text().toStdString();
    m_dlg->m_text = storedText(m_text->toPlainText());
    m_dlg->m_width = m_width->value();
    m_dlg->m_height = m_height->value();
    m_dlg->m_pole = m_pole->value();
}

void MarkerEditDlgQt::DestroyWindow() {
    // Cleared first so the closeEvent and destructor that follow do not call into the dialog being
    // deleted. deleteLater defers the deletion to the event loop because this call can arrive from
    // inside this window's own handlers.
    m_dlg = nullptr;
    hide();
    deleteLater();
}

// Enter and "Update": apply and stay open.
void MarkerEditDlgQt::accept() {
    if (m_dlg) m_dlg->OnUpdate();
}

// Escape: back to what was last shown; the window stays.
void MarkerEditDlgQt::reject() {
    if (m_dlg) m_dlg->OnCancel();
}

void MarkerEditDlgQt::closeEvent(QCloseEvent* event) {
    // OnClose deletes the dialog, which destroys this window through DestroyWindow.
    if (CEditMarkerDlg* dlg = m_dlg) dlg->OnClose();
    // The close is always accepted, whether or not a dialog was still attached.
    event->accept();
}

void registerMarkerEditDialog() {
    // Each new Edit Marker dialog gets a fresh window, parented to the view or the main window.
    CEditMarkerDlg::SetWindowFactory([](CEditMarkerDlg& dlg, IMarkerView* view) -> IEditMarkerWindow* {
        return new MarkerEditDlgQt(dlg, parentFor(view));
    });
}
