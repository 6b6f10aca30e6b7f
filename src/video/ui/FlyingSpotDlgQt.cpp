#include "video/ui/FlyingSpotDlgQt.h"

#include <algorithm>
#include <cstdint>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

namespace {
// Speeds the spot can be given, units/s either way.
constexpr double kValueLimit = 1e9;
} // namespace

CFlyingSpotDlgQt::CFlyingSpotDlgQt(ModelessWindows& windows, QWidget* parent) : QDialog(parent) {
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    // It shows beside the video, which keeps the keys.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Flying Spot"));
    setObjectName(QStringLiteral("FlyingSpot"));

    m_slider = new QSlider(Qt::Vertical, this);
    m_slider->setObjectName(QStringLiteral("slider"));
    // Position 0 at the top stands for the maximum.
    m_slider->setInvertedAppearance(true);
    m_slider->setInvertedControls(true);
    m_slider->setTickPosition(QSlider::TicksRight);
    m_maximum = new QSpinBox(this);
    m_maximum->setObjectName(QStringLiteral("maximum"));
    m_maximum->setRange(0, INT32_MAX);
    m_value = new QDoubleSpinBox(this);
    m_value->setObjectName(QStringLiteral("value"));
    m_value->setRange(-kValueLimit, kValueLimit);
    m_value->setDecimals(3);

    auto* edits = new QFormLayout;
    edits->addRow(QStringLiteral("Maximum"), m_maximum);
    edits->addRow(QStringLiteral("FS"), m_value);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_slider);
    layout->addLayout(edits);

    connect(m_maximum, &QSpinBox::valueChanged, this, [this](int maximum) {
        m_data.OnMaximumEdited(maximum, m_value->value());
        showFields();
    });
    connect(m_value, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        m_data.OnValueEdited(m_maximum->value(), value);
        showFields();
    });
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        m_data.OnSliderMoved(position);
        showFields();
    });
    connect(m_slider, &QSlider::sliderPressed, this, [this] { m_data.OnThumbTrack(); });
    connect(m_slider, &QSlider::sliderReleased, this, [this] { m_data.OnEndScroll(); });

    moveInsideScreen(loadFlyingSpotDlgPlace());
    showFields();
    holdSlot(windows, ModelessSlot::FlyingSpot);
}

void CFlyingSpotDlgQt::moveInsideScreen(const FlyingSpotDlgPlace& place) {
    // A place from another screen layout (or a damaged setting) must not hide it for good.
    FlyingSpotDlgPlace inside = place;
    const QScreen* screen = this->screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        // Not yet shown, it has not taken the size it will show at.
        const QSize size = isVisible() || testAttribute(Qt::WA_Resized) ? frameGeometry().size() : sizeHint();
        inside = placeInside(place, CSize(size.width(), size.height()),
                             CRect(area.x(), area.y(), area.x() + area.width(), area.y() + area.height()));
    }
    if (QPoint(inside.left, inside.top) != pos()) move(inside.left, inside.top);
}

FlyingSpotDlgPlace CFlyingSpotDlgQt::besideOtherTools(const FlyingSpotDlgPlace& place) const {
    // The camera's Video dialog keeps the same default place: opened there, one would hide
    // the other, so this one steps beside a window that already starts there, to its right
    // when the screen has room, else to its left.
    const QSize size = isVisible() || testAttribute(Qt::WA_Resized) ? frameGeometry().size() : sizeHint();
    const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    const int right = screen != nullptr ? screen->availableGeometry().right() : INT32_MAX;
    FlyingSpotDlgPlace out = place;
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w == this || !w->isVisible() || qobject_cast<const QDialog*>(w) == nullptr) continue;
        const QRect other = w->frameGeometry();
        if (other.topLeft() != QPoint(place.left, place.top)) continue;
        const int64_t besideRight = int64_t(other.x()) + other.width();
        out.left = besideRight + size.width() - 1 <= right
                       ? int32_t(besideRight)
                       : int32_t(std::max<int64_t>(int64_t(other.x()) - size.width(), INT32_MIN));
        break;
    }
    return out;
}

void CFlyingSpotDlgQt::showFields() {
    const QSignalBlocker quietSlider(m_slider);
    const QSignalBlocker quietMaximum(m_maximum);
    const QSignalBlocker quietValue(m_value);
    m_maximum->setValue(m_data.m_maximum);
    m_value->setValue(m_data.m_value);
    m_slider->setRange(0, std::max(m_data.m_maximum, 0));
    m_slider->setTickInterval(m_data.TickFrequency());
    m_slider->setTickPosition(m_data.TickFrequency() > 0 ? QSlider::TicksRight : QSlider::NoTicks);
    m_slider->setPageStep(std::max(m_data.TickFrequency(), 1));
    // While the thumb is held it stays under the pointer.
    if (!m_slider->isSliderDown()) m_slider->setValue(m_data.SliderPosition());
}

// Esc destroys the window as its close box does, instead of only hiding it. A closed window
// waits for the event loop to delete it; the next command must not find it.
void CFlyingSpotDlgQt::reject() {
    releaseSlot();
    QDialog::reject();
    deleteLater();
}

void CFlyingSpotDlgQt::closeEvent(QCloseEvent* event) {
    releaseSlot();
    QDialog::closeEvent(event);
}
