/*
 * Builds the record bar as one panel of six controls in a single row, each carrying its command id
 * as its object name. Only the browse button is wired to the frame's command callback; the frame
 * reads and writes the other controls through the accessors and GetDlgItem. Every control's events
 * pass first through eventFilter, which claims the shortcut override for plain keys so typing and
 * navigation reach the control before the frame's shortcuts.
 */
#include "shell/ui/zzDialogBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "shell/res/commands.h"

namespace {

// Sets a widget's object name to its numeric id and returns the widget, so each control is created
// and named in one assignment.
template <class W> W* named(W* widget, unsigned id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

// True for F1 through F35 only, using the consecutive range of Qt's function-key codes.
bool isFunctionKey(int key) {
    return key >= Qt::Key_F1 && key <= Qt::Key_F35;
}

} // namespace

zzDialogBar::zzDialogBar(QWidget* parent, std::function<void(unsigned)> sendCommand)
    : QToolBar(QStringLiteral("Record bar"), parent) {
    // The bar's own object name is its dialog id; it cannot move or float and may only dock at the
    // top, so it always stays one fixed row above the frame.
    setObjectName(QString::number(IDD_RECORD_BAR));
    setMovable(false);
    setFloatable(false);
    setAllowedAreas(Qt::TopToolBarArea);

    // One panel rather than loose toolbar items: the controls never move into the
    // overflow menu and Tab walks them in their order.
    auto* panel = new QWidget(this);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 2, 4, 2);

    m_name = named(new QLineEdit(panel), IDC_RECORD_NAME);
    m_dir = named(new QLineEdit(panel), IDC_RECORD_DIR);
    m_browse = named(new QPushButton(QStringLiteral("..."), panel), IDC_RECORD_BROWSE);
    m_record = named(new QCheckBox(QStringLiteral("Record"), panel), IDC_RECORD_TO_DISK);
    m_video = named(new QRadioButton(QStringLiteral("Video"), panel), IDC_RECORD_VIDEO);
    m_image = named(new QRadioButton(QStringLiteral("Image"), panel), IDC_RECORD_IMAGE);

    // Four dots' width plus 16 pixels of padding; for example, with a 3-pixel dot this is 12 + 16
    // = 28 pixels.
    m_browse->setFixedWidth(m_browse->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    m_browse->setAutoDefault(false);

    auto* nameLabel = new QLabel(QStringLiteral("Name"), panel);
    nameLabel->setBuddy(m_name);
    auto* dirLabel = new QLabel(QStringLiteral("to"), panel);
    dirLabel->setBuddy(m_dir);
    row->addWidget(nameLabel);
    row->addWidget(m_name);
    row->addWidget(dirLabel);
    // Stretch factor 1 gives the directory edit all the spare width, while the other controls keep
    // their preferred sizes.
    row->addWidget(m_dir, 1);
    row->addWidget(m_browse);
    row->addSpacing(6);
    row->addWidget(m_record);
    row->addSpacing(6);
    row->addWidget(m_video);
    row->addWidget(m_image);
    addWidget(panel);

    // The Tab chain runs from the name field to the video radio; the image radio is not placed in
    // it here.
    QWidget::setTabOrder(m_name, m_dir);
    QWidget::setTabOrder(m_dir, m_browse);
    QWidget::setTabOrder(m_browse, m_record);
    QWidget::setTabOrder(m_record, m_video);

    // The callback is moved into the lambda, which holds the only copy; if the function is empty,
    // the button does nothing.
    connect(m_browse, &QPushButton::clicked, this, [sendCommand = std::move(sendCommand)] {
        if (sendCommand) sendCommand(IDC_RECORD_BROWSE);
    });

    // Each of the six controls sends its events through eventFilter below before it handles them
    // itself.
    for (QWidget* w : std::initializer_list<QWidget*>{m_name, m_dir, m_browse, m_record, m_video, m_image})
        w->installEventFilter(this);
}

// Maps the six control ids to their widgets, so code written in terms of dialog ids can reach the
// bar's controls; any other id returns null.
QWidget* zzDialogBar::GetDlgItem(unsigned id) const {
    switch (id) {
    case IDC_RECORD_NAME:
        return m_name;
    case IDC_RECORD_DIR:
        return m_dir;
    case IDC_RECORD_BROWSE:
        return m_browse;
    case IDC_RECORD_TO_DISK:
        return m_record;
    case IDC_RECORD_VIDEO:
        return m_video;
    case IDC_RECORD_IMAGE:
        return m_image;
    default:
        return nullptr;
    }
}

bool zzDialogBar::eventFilter(QObject* watched, QEvent* event) {
    // ShortcutOverride arrives before a key is matched against shortcuts; every other event type
    // goes straight to the base filter.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift and keypad are masked off, so shifted characters and number-pad keys count as
        // plain; for example, Shift+3 for "#" leaves NoModifier, while Ctrl, Alt or Meta leave the
        // key to the frame.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if (mods == Qt::NoModifier && !isFunctionKey(key->key())) {
            // The edit fields take every remaining key; the buttons and radios take only Space,
            // the arrows and Tab in either direction.
            const bool edit = watched == m_name || watched == m_dir;
            const int k = key->key();
            const bool buttonKey = k == Qt::Key_Space || k == Qt::Key_Left || k == Qt::Key_Right ||
                                   k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_Tab ||
                                   k == Qt::Key_Backtab;
            if (edit || buttonKey) {
                // Accepting the override hands the key to the control instead of a shortcut.
                event->accept();
                // Returning true ends the filtering of the override event, and because it was
                // accepted, the key press then goes to the control.
                return true;
            }
        }
    }
    return QToolBar::eventFilter(watched, event);
}
