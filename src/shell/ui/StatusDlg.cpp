/*
 * Builds the status box's nine plain-text labels on the first Create, then reads, writes and
 * clears them by line index.
 */
#include "shell/ui/StatusDlg.h"

#include <QLabel>
#include <QVBoxLayout>

#include "shell/res/commands.h"

CStatusDlg::CStatusDlg(QWidget* parent) : QDialog(parent) {}

bool CStatusDlg::Create(QWidget* parent, ModelessWindows& windows) {
    // A second Create returns false and leaves the first box and its slot as they were.
    if (m_created) return false;
    m_created = true;
    // A tool window keeps a small caption and stays above its frame without taking
    // the focus from the views it reports on.
    setParent(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setObjectName(QString::number(IDD_STATUS));
    setWindowTitle(QStringLiteral("Status"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(1);
    // Each line is at least 18 widths of "M" wide, so short readouts do not shrink the box.
    const int width = fontMetrics().horizontalAdvance(QStringLiteral("M")) * 18;
    for (int i = 0; i < kLines; ++i) {
        auto* label = new QLabel(this);
        // Line i gets the object name of control id IDC_STATUS_LINE0 + i.
        label->setObjectName(QString::number(IDC_STATUS_LINE0 + i));
        label->setMinimumWidth(width);
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
        m_lines[size_t(i)] = label;
    }
    adjustSize();
    // The box takes the StatusBox slot of windows only after its labels exist.
    holdSlot(windows, ModelessSlot::StatusBox, true);
    return true;
}

QLabel* CStatusDlg::lineLabel(int line) const {
    // Any index outside 0 to kLines - 1 gives null, so SetLine ignores it and GetLine returns an
    // empty string.
    if (line < 0 || line >= kLines) return nullptr;
    return m_lines[size_t(line)];
}

void CStatusDlg::SetLine(int line, const std::string& text) {
    if (QLabel* label = lineLabel(line)) label->setText(QString::fromStdString(text));
}

std::string CStatusDlg::GetLine(int line) const {
    QLabel* label = lineLabel(line);
    return label != nullptr ? label->text().toStdString() : std::string();
}

void CStatusDlg::ClearLines() {
    // Labels stay null until Create runs, so each one is checked before it is cleared.
    for (QLabel* label : m_lines) {
        if (label != nullptr) label->clear();
    }
}
