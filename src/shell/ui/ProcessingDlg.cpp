#include "shell/ui/ProcessingDlg.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/framework/Frame.h"
#include "platform/framework/WinApp.h"

CProcessingDlg::CProcessingDlg(const std::string& caption) {
    // Work started from a modal dialog (a download from the FTP dialog, say) would put the
    // window under that dialog, where the dialog's modality also keeps Stop from being
    // pressed: there it belongs to the dialog and is modal itself, which also keeps the
    // dialog from taking a click while its work runs.
    QWidget* modal = QApplication::activeModalWidget();
    auto* owner = modal != nullptr ? modal : dynamic_cast<QWidget*>(AfxGetMainWnd());
    m_window = new QDialog(owner);
    m_window->setObjectName(QStringLiteral("Processing"));
    m_window->setWindowTitle(QString::fromStdString(caption));
    if (modal != nullptr)
        m_window->setWindowModality(Qt::ApplicationModal);
    else
        m_window->setModal(false);

    m_text = new QLabel(m_window);
    m_text->setObjectName(QStringLiteral("message"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setMinimumWidth(280);
    m_bar = new QProgressBar(m_window);
    m_bar->hide();
    auto* stop = new QPushButton(QStringLiteral("Stop"), m_window);
    stop->setObjectName(QStringLiteral("stop"));
    stop->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(stop);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(m_window);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addLayout(buttons);

    // Stop, Escape and the close box all end in reject().
    QObject::connect(stop, &QPushButton::clicked, m_window, &QDialog::reject);
    QObject::connect(m_window, &QDialog::rejected, m_window, [this] { OnStop(); });
    m_window->show();
}

CProcessingDlg::~CProcessingDlg() {
    // Null when Stop or the owner already took the window down; a window still
    // waiting for its deferred delete is deleted here and the delete is dropped.
    delete m_window.data();
}

std::unique_ptr<Progress> CProcessingDlg::Open(const std::string& caption) {
    return std::make_unique<CProcessingDlg>(caption);
}

void CProcessingDlg::OnStop() {
    m_stop = 1;
    // Still inside the button's click: the window may only go once that returns.
    m_window->hide();
    m_window->deleteLater();
}

void CProcessingDlg::SetRange(int lo, int hi) {
    if (!m_window) return;
    m_bar->setRange(lo, hi);
    m_bar->show();
}

void CProcessingDlg::SetPos(int pos) {
    if (m_window) m_bar->setValue(pos);
}

void CProcessingDlg::SetText(const std::string& text) {
    if (!m_window || m_stop) return;
    m_message = text;
    m_text->setText(QString::fromStdString(text));
    m_window->show();
}

bool CProcessingDlg::Stopped() {
    QCoreApplication::processEvents();
    // The click has been handled by now, so a stopped window can go at once
    // instead of waiting for the outer event loop.
    if (m_stop) delete m_window.data();
    return m_stop != 0 || m_window.isNull();
}
