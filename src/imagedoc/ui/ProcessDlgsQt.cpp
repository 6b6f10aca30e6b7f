/*
 * Qt dialogs over five image-processing data classes. Filter Window Size and Custom filter parse
 * their edits into a copy of the data, check the copy with the data's validate(), and copy it back
 * only then before done(IDOK); Processing Parameters copies back once all six edits parse. Level
 * and brightness/contrast instead feed slider moves to the data as they happen, so the data can
 * react live; brightness/contrast has nothing to take on OK and only closes.
 */
#include "imagedoc/ui/ProcessDlgsQt.h"

#include <algorithm>
#include <optional>
#include <string>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSlider>
#include <QVBoxLayout>

#include "imagedoc/ProcessDlgs.h"
#include "platform/base/Log.h"
#include "platform/framework/qt/DataDialogQt.h"
#include "platform/framework/qt/EditFieldsQt.h"
#include "platform/framework/qt/QtUi.h"

namespace {

void addOkCancel(QDialog* dialog, QBoxLayout* layout) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    // Connecting to the virtual QDialog slots still reaches each class's accept and reject
    // overrides.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
}

// The data's own verdict on the values taken; a refusal is shown and logged.
bool passes(const DialogData& data, const QDialog* dialog) {
    const std::optional<std::string> problem = data.validate();
    if (!problem) return true;
    // Logged under the dialog title so the log tells which dialog refused.
    LogPrintf("%s: %s\n", qPrintable(dialog->windowTitle()), problem->c_str());
    ui().MessageBox(*problem, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

} // namespace

// ---- Filter Window Size

FilterWindowDlgQt::FilterWindowDlgQt(CFilterWindowDlg& data, QWidget* parent)
    : QDialog(parent), m_data(data) {
    setWindowTitle(QStringLiteral("Filter Window Size"));
    auto* layout = new QVBoxLayout(this);
    m_size = namedEdit(QStringLiteral("size"), QString::number(data.m_size), this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Window size"), m_size);
    layout->addLayout(form);
    addOkCancel(this, layout);
}

void FilterWindowDlgQt::accept() {
    CFilterWindowDlg taken = m_data;
    // A failed parse or a refusal leaves the dialog open and m_data as it was.
    if (!takeInt(m_size, &taken.m_size) || !passes(taken, this)) return;
    m_data = taken;
    done(IDOK);
}

void FilterWindowDlgQt::reject() {
    done(IDCANCEL);
}

// ---- Custom filter

CustomFilterDlgQt::CustomFilterDlgQt(CCustomFilterDlg& data, QWidget* parent)
    : QDialog(parent), m_data(data) {
    setWindowTitle(QStringLiteral("Custom filter"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const CustomFilterSettings& filter = data.m_filter;
    for (int i = 0; i < 9; ++i) {
        m_weights[i] =
            namedEdit(QStringLiteral("weight%1").arg(i), QString::number(filter.*kCustomWeights[i]), this);
        // Nine weights in a 3-by-3 grid, row-major: index 5 goes to row 1, column 2;
        // kCustomWeights gives the settings member for each index.
        grid->addWidget(m_weights[i], i / 3, i % 3);
    }
    layout->addLayout(grid);
    // The factor is a double shown with 15 significant digits; the offset is an int.
    m_factor = namedEdit(QStringLiteral("factor"), QString::number(filter.customfactor, 'g', 15), this);
    m_offset = namedEdit(QStringLiteral("offset"), QString::number(filter.customoffset), this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("scaling factor"), m_factor);
    form->addRow(QStringLiteral("offset"), m_offset);
    layout->addLayout(form);
    addOkCancel(this, layout);
}

void CustomFilterDlgQt::accept() {
    CCustomFilterDlg taken = m_data;
    CustomFilterSettings& filter = taken.m_filter;
    // Any failed parse returns at once, so m_data is not touched.
    for (int i = 0; i < 9; ++i)
        if (!takeInt(m_weights[i], &(filter.*kCustomWeights[i]))) return;
    if (!takeDouble(m_factor, &filter.customfactor) || !takeInt(m_offset, &filter.customoffset)) return;
    if (!passes(taken, this)) return;
    m_data = taken;
    done(IDOK);
}

void CustomFilterDlgQt::reject() {
    done(IDCANCEL);
}

// ---- Level

LevelDlgQt::LevelDlgQt(CLevelDlg& data, QWidget* parent) : QDialog(parent), m_data(data) {
    setWindowTitle(QStringLiteral("Level"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_slider = new QSlider(Qt::Vertical, this);
    m_slider->setObjectName(QStringLiteral("level slider"));
    // Position 0 at the top, where the largest level is.
    m_slider->setInvertedAppearance(true);
    m_slider->setInvertedControls(true);
    // A negative maximum is clamped to 0 and a tick below 1 raised to 1.
    m_slider->setRange(0, std::max(data.m_slider.maximum, 0));
    m_slider->setTickInterval(std::max(data.m_slider.tick, 1));
    m_slider->setTickPosition(QSlider::TicksRight);
    // Set after the range, so the position is not clipped to the slider's default range of 0 to
    // 99.
    m_slider->setValue(data.m_slider.position);
    m_level = namedEdit(QStringLiteral("level"), QString::number(data.m_level), this);
    row->addWidget(m_slider);
    row->addWidget(m_level);
    layout->addLayout(row);
    addOkCancel(this, layout);
    // Connected after the first setValue, so building the dialog calls no OnSliderMoved.
    connect(m_slider, &QSlider::valueChanged, this, &LevelDlgQt::sliderMoved);
    connect(m_level, &QLineEdit::editingFinished, this, &LevelDlgQt::editLeft);
}

void LevelDlgQt::sliderMoved(int position) {
    m_data.OnSliderMoved(position);
    // The data turns the position into a level; the edit then shows that level.
    m_level->setText(QString::number(m_data.m_level));
}

void LevelDlgQt::editLeft() {
    m_data.OnEditKillFocus();
    // Blocked so moving the slider here fires no valueChanged, which would recompute the level
    // from the slider and overwrite the edit.
    const QSignalBlocker quiet(m_slider);
    m_slider->setValue(m_data.m_slider.position);
}

void LevelDlgQt::accept() {
    // Unlike the copy-based dialogs, this validates the live data: the typed level goes in, and a
    // refusal puts the held level back so the data is left as before.
    int32_t typed = m_data.m_level;
    if (!takeInt(m_level, &typed)) return;
    const int32_t held = m_data.m_level;
    m_data.m_level = typed;
    if (!passes(m_data, this)) {
        m_data.m_level = held;
        return;
    }
    done(IDOK);
}

void LevelDlgQt::reject() {
    done(IDCANCEL);
}

// ---- Brightness/contrast

BrightContrastDlgQt::BrightContrastDlgQt(CBrightContrastDlg& data, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint), m_data(data) {
    auto* layout = new QVBoxLayout(this);
    auto slider = [this](const char* name, int max, int tick, int value) {
        auto* s = new QSlider(Qt::Horizontal, this);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(0, max);
        s->setTickInterval(tick);
        s->setTickPosition(QSlider::TicksBelow);
        s->setValue(value);
        return s;
    };
    m_contrast = slider("contrast", CBrightContrastDlg::kContrastMax, CBrightContrastDlg::kContrastTick,
                        data.m_contrast);
    m_brightness = slider("brightness", CBrightContrastDlg::kBrightnessMax,
                          CBrightContrastDlg::kBrightnessTick, data.m_brightness);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Contrast"), m_contrast);
    form->addRow(QStringLiteral("Brightness"), m_brightness);
    layout->addLayout(form);
    addOkCancel(this, layout);
    connect(m_contrast, &QSlider::valueChanged, this, &BrightContrastDlgQt::moved);
    connect(m_brightness, &QSlider::valueChanged, this, &BrightContrastDlgQt::moved);
    adjustSize();
    // At the right edge of the screen, its top half the screen's height above its own.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // For instance, an available area of 1920 by 1080 from the origin and a 300 by 200 dialog:
        // x = 1919 − 300 = 1619, y = 540 − 200 = 340.
        move(area.right() - width(), area.height() / 2 - height());
    }
}

void BrightContrastDlgQt::moved() {
    // Both slider values are copied on either move, so OnSliderMoved always sees the current pair.
    m_data.m_contrast = m_contrast->value();
    m_data.m_brightness = m_brightness->value();
    m_data.OnSliderMoved();
}

void BrightContrastDlgQt::accept() {
    // Slider moves already reached the data, so OK only closes.
    done(IDOK);
}

void BrightContrastDlgQt::reject() {
    done(IDCANCEL);
}

// ---- Processing Parameters

namespace {
// The six argument members in the order of the edits, shared by the constructor and accept so
// index i names the same field in both.
int32_t CapillaryFindArgs::*const kParameterFields[6] = {&CapillaryFindArgs::uw1,  &CapillaryFindArgs::uw2,
                                                         &CapillaryFindArgs::w3,   &CapillaryFindArgs::w4,
                                                         &CapillaryFindArgs::umin, &CapillaryFindArgs::umax};
} // namespace

ProcessingParametersDlgQt::ProcessingParametersDlgQt(CProcessingParametersDlg& data, QWidget* parent)
    : QDialog(parent), m_data(data) {
    setWindowTitle(QStringLiteral("Processing Parameters"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("enter negative window size for lowpass (smoothing), and positive "
                                           "window size for highpass (sharpen) or  zero for no filter."),
                            this);
    text->setWordWrap(true);
    layout->addWidget(text);
    static const char* const kLabels[6] = {"window 1",
                                           "window 2",
                                           "window 3",
                                           "window 4",
                                           "minimum capillary area (pixels)",
                                           "maximum capillary area (pixels)"};
    auto* form = new QFormLayout;
    for (int i = 0; i < 6; ++i) {
        // Each label also serves as the edit's object name.
        m_edits[i] = namedEdit(QString::fromLatin1(kLabels[i]),
                               QString::number(data.m_args.*kParameterFields[i]), this);
        form->addRow(QString::fromLatin1(kLabels[i]), m_edits[i]);
    }
    layout->addLayout(form);
    addOkCancel(this, layout);
}

void ProcessingParametersDlgQt::accept() {
    CProcessingParametersDlg taken = m_data;
    // A failed parse returns with m_data unchanged.
    for (int i = 0; i < 6; ++i)
        if (!takeInt(m_edits[i], &(taken.m_args.*kParameterFields[i]))) return;
    m_data = taken;
    done(IDOK);
}

void ProcessingParametersDlgQt::reject() {
    done(IDCANCEL);
}

void registerProcessingDialogs() {
    registerDataDialog<FilterWindowDlgQt, CFilterWindowDlg>();
    registerDataDialog<CustomFilterDlgQt, CCustomFilterDlg>();
    registerDataDialog<LevelDlgQt, CLevelDlg>();
    registerDataDialog<BrightContrastDlgQt, CBrightContrastDlg>();
    registerDataDialog<ProcessingParametersDlgQt, CProcessingParametersDlg>();
}
