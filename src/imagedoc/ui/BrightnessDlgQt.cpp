/*
 * Builds the Brightness and Video windows over CBrightnessDlg and CCameraVideoDlg, plus
 * CameraDialogs, which creates, places, shows, hides and refreshes the live view's three camera
 * dialogs. addSlider names each slider after its control id, and the Video subclass later finds
 * its sliders and readouts again by those names. A user's slider move goes through the data's
 * OnVScroll and redraws the sliders when that returns true, while showSlider blocks signals so
 * redrawing never sends a value back. OnInitDialog runs in initialise, which each public
 * constructor calls after its own controls exist. Dialog places come from settings tables and are
 * written back when a visible dialog is hidden or a toggle changes its flag.
 */
#include "imagedoc/ui/BrightnessDlgQt.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "imagedoc/ui/CameraSliderIcons.h"
#include "platform/base/Log.h"

namespace {

void setText(QLabel* label, const std::string& text) {
    label->setText(QString::fromStdString(text));
}

// The object names the sliders are found by, their readouts adding "Text".
QString sliderName(int id) {
    // An unknown id gives an empty name, and findChild with an empty name matches any child of the
    // requested type.
    switch (id) {
    case CBrightnessDlg::IDC_FLASH:
        return QStringLiteral("flash");
    case CCameraVideoDlg::IDC_LUT:
        return QStringLiteral("lut");
    case CCameraVideoDlg::IDC_WHITE:
        return QStringLiteral("white");
    case CCameraVideoDlg::IDC_BLACK:
        return QStringLiteral("black");
    case CCameraVideoDlg::IDC_RED:
        return QStringLiteral("red");
    case CCameraVideoDlg::IDC_GREEN:
        return QStringLiteral("green");
    case CCameraVideoDlg::IDC_BLUE:
        return QStringLiteral("blue");
    default:
        return QString();
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Brightness

CBrightnessDlgQt::CBrightnessDlgQt(CFrameGrabber& camera, QWidget* parent, CAutoFlashControl& control)
    : CBrightnessDlgQt(parent, std::make_unique<CBrightnessDlg>(camera, control), "Brightness") {
    // The delegating constructor leaves initialise to this body, so the Video subclass, which adds
    // controls after the base part, can call it itself at its end; the virtual showFields would
    // not reach the subclass if called from the base constructor.
    initialise();
}

CBrightnessDlgQt::CBrightnessDlgQt(QWidget* parent, std::unique_ptr<CBrightnessDlg> data, const char* title,
                                   bool sliderIcons)
    : QDialog(parent), m_data(std::move(data)), m_sliderIcons(sliderIcons) {
    setModal(false);
    setWindowTitle(QString::fromLatin1(title));
    setObjectName(QString::fromLatin1(title));
    auto* layout = new QVBoxLayout(this);
    m_columns = new QHBoxLayout;
    layout->addLayout(m_columns, 1);
    m_flash = addSlider(CBrightnessDlg::IDC_FLASH);
    // addSlider returns only the slider, so its readout, named "flashText", is looked up here.
    m_flashText = findChild<QLabel*>(QStringLiteral("flashText"));
    m_auto = new QCheckBox(QStringLiteral("Auto"), this);
    m_auto->setObjectName(QStringLiteral("auto"));
    layout->addWidget(m_auto);
    // clicked is emitted only for the user's clicks, not for setChecked, so showFields and refresh
    // do not call OnAuto.
    connect(m_auto, &QCheckBox::clicked, this, [this](bool on) { m_data->OnAuto(on); });
    m_timer.setInterval(CBrightnessDlg::kRefreshMs);
    connect(&m_timer, &QTimer::timeout, this, &CBrightnessDlgQt::refresh);
}

void CBrightnessDlgQt::initialise() {
    m_data->OnInitDialog();
    showFields();
}

QSlider* CBrightnessDlgQt::addSlider(int id, QBoxLayout* into) {
    // Columns appear in call order: flash first, then white, black and the rest in the Video
    // window.
    auto* column = new QVBoxLayout;
    auto* slider = new QSlider(Qt::Vertical, this);
    slider->setObjectName(sliderName(id));
    // Position 0 at the top, as the data counts: the top is the largest value.
    slider->setInvertedAppearance(true);
    // Controls are inverted too, so the wheel and keys move in the same sense as the inverted
    // drawing.
    slider->setInvertedControls(true);
    slider->setTickPosition(QSlider::TicksBothSides);
    slider->setMinimumHeight(160);
    auto* readout = new QLabel(this);
    readout->setObjectName(sliderName(id) + QStringLiteral("Text"));
    readout->setMinimumWidth(40);
    if (m_sliderIcons) {
        auto* icon = new QLabel(this);
        icon->setObjectName(sliderName(id) + QStringLiteral("Icon"));
        icon->setPixmap(cameraSliderIcon(cameraSliderIconId(id)));
        column->addWidget(icon, 0, Qt::AlignHCenter);
    }
    column->addWidget(slider, 1, Qt::AlignHCenter);
    column->addWidget(readout, 0, Qt::AlignHCenter);
    (into != nullptr ? into : m_columns)->addLayout(column);
    // The lambda captures id so one handler serves every slider; the sliders are redrawn only when
    // OnVScroll returns true.
    connect(slider, &QSlider::valueChanged, this, [this, id](int position) {
        if (m_data->OnVScroll(id, position)) showSliders();
    });
    return slider;
}

void CBrightnessDlgQt::showSlider(QSlider* slider, const InvertedSlider& data) {
    const QSignalBlocker quiet(slider); // only the user's moves go to the driver
    // A negative maximum becomes range 0..0, and a tick of 0 still gives a page step of 1; for
    // example maximum -1 and tick 0 give range 0..0 and page step 1.
    slider->setRange(0, std::max(data.maximum, 0));
    slider->setTickInterval(data.tick);
    slider->setPageStep(std::max(data.tick, 1));
    // setValue follows setRange, so a position beyond the old range is not clamped to it.
    slider->setValue(data.position);
    slider->setEnabled(data.enabled);
}

void CBrightnessDlgQt::showSliders() {
    showSlider(m_flash, m_data->m_flash);
    setText(m_flashText, m_data->m_flashText);
}

void CBrightnessDlgQt::showFields() {
    showSliders();
    m_auto->setChecked(m_data->m_auto != 0);
}

void CBrightnessDlgQt::RefreshFlash() {
    m_data->RefreshFlash();
    showSliders();
}

void CBrightnessDlgQt::refresh() {
    // showSliders is virtual, so the Video window redraws its own slider list here; its fps, LUT
    // and boost controls are not rewritten on a tick.
    if (!m_data->OnTimer()) return;
    showSliders();
    m_auto->setChecked(m_data->m_auto != 0);
}

void CBrightnessDlgQt::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_timer.start();
}

void CBrightnessDlgQt::hideEvent(QHideEvent* event) {
    m_timer.stop();
    QDialog::hideEvent(event);
}

void CBrightnessDlgQt::closeEvent(QCloseEvent* event) {
    // The close box only hides: the live view shows the dialog again.
    hide();
    // Accepting after hide keeps the object alive, unlike reject, which deletes it.
    event->accept();
}

void CBrightnessDlgQt::reject() {
    if (QWidget* view = parentWidget()) {
        view->activateWindow();
        view->setFocus();
    }
    QDialog::reject();
    deleteLater();
}

// ---------------------------------------------------------------------------
// Video

CCameraVideoDlgQt::CCameraVideoDlgQt(CFrameGrabber& camera, QWidget* parent, CAutoFlashControl& control)
    : CBrightnessDlgQt(parent, std::make_unique<CCameraVideoDlg>(camera, control), "Video", true) {
    // White and black join the columns right after the flash slider the base constructor added.
    addSlider(CCameraVideoDlg::IDC_WHITE);
    addSlider(CCameraVideoDlg::IDC_BLACK);
    // The controls a grey camera does not show follow, in widgets of their own.
    m_lutColumn = new QWidget(this);
    auto* lutLayout = new QHBoxLayout(m_lutColumn);
    lutLayout->setContentsMargins(0, 0, 0, 0);
    addSlider(CCameraVideoDlg::IDC_LUT, lutLayout);
    m_columns->addWidget(m_lutColumn);

    m_colour = new QWidget(this);
    auto* colourLayout = new QHBoxLayout(m_colour);
    colourLayout->setContentsMargins(0, 0, 0, 0);
    // Red, green and blue sit in m_colour with the LUT box, boost list and fps controls beside
    // them, so hiding m_colour hides all of them at once.
    for (int id : {CCameraVideoDlg::IDC_RED, CCameraVideoDlg::IDC_GREEN, CCameraVideoDlg::IDC_BLUE})
        addSlider(id, colourLayout);
    auto* side = new QVBoxLayout;
    m_lutOn = new QCheckBox(QStringLiteral("LUT"), m_colour);
    m_lutOn->setObjectName(QStringLiteral("lutOn"));
    m_boost = new QComboBox(m_colour);
    m_boost->setObjectName(QStringLiteral("boost"));
    m_fps = new QLineEdit(m_colour);
    m_fps->setObjectName(QStringLiteral("fps"));
    auto* fpsButton = new QPushButton(QStringLiteral("fps"), m_colour);
    fpsButton->setObjectName(QStringLiteral("applyFps"));
    fpsButton->setAutoDefault(false);
    side->addWidget(m_lutOn);
    side->addWidget(new QLabel(QStringLiteral("gain boost"), m_colour));
    side->addWidget(m_boost);
    side->addWidget(m_fps);
    side->addWidget(fpsButton);
    side->addStretch();
    colourLayout->addLayout(side);
    m_columns->addWidget(m_colour);

    // activated is emitted only for the user's choice, so setCurrentIndex in showFields and
    // RefreshBoost does not call OnBoostChange.
    connect(m_boost, &QComboBox::activated, this, [this](int index) { data().OnBoostChange(index); });
    connect(fpsButton, &QPushButton::clicked, this, &CCameraVideoDlgQt::applyFps);
    connect(m_lutOn, &QCheckBox::clicked, this, [this](bool on) {
        data().OnLutEnabled(on);
        // The sliders are redrawn from the data, which OnLutEnabled may have changed.
        showSliders();
    });

    // Runs after every control exists; it calls OnInitDialog and the overriding showFields, which
    // also fills the fps, LUT and boost controls.
    initialise();
    const int width = data().m_width;
    // kFullWidth shows everything, kGreyWidth hides both the colour panel and the LUT column, and
    // any other width shows the LUT column only.
    m_colour->setVisible(width == CCameraVideoDlg::kFullWidth);
    m_lutColumn->setVisible(width != CCameraVideoDlg::kGreyWidth);
    // Shrinks the window to fit the columns left visible.
    adjustSize();
}

QSlider* CCameraVideoDlgQt::slider(int id) const {
    // Found by object name on each call, since the constructor drops addSlider's return value for
    // these controls.
    return findChild<QSlider*>(sliderName(id));
}

QLabel* CCameraVideoDlgQt::readout(int id) const {
    return findChild<QLabel*>(sliderName(id) + QStringLiteral("Text"));
}

QLabel* CCameraVideoDlgQt::icon(int id) const {
    return findChild<QLabel*>(sliderName(id) + QStringLiteral("Icon"));
}

void CCameraVideoDlgQt::showSliders() {
    const CCameraVideoDlg& d = data();
    // kSliders pairs each id with member pointers into the data, so one loop redraws every listed
    // slider and its readout.
    for (const CCameraVideoDlg::SliderControl& c : CCameraVideoDlg::kSliders) {
        showSlider(slider(c.id), d.*c.slider);
        setText(readout(c.id), d.*c.text);
    }
}

void CCameraVideoDlgQt::showFields() {
    CBrightnessDlgQt::showFields();
    const CCameraVideoDlg& d = data();
    m_fps->setText(QString::number(d.m_fps, 'g', 15));
    m_lutOn->setChecked(d.m_lutOn != 0);
    // The blocker keeps clear and setCurrentIndex from emitting currentIndexChanged.
    const QSignalBlocker quiet(m_boost);
    // The list is refilled only when the counts differ, for example 3 items shown and 4 in the
    // data; with equal counts only the selection is set.
    if (m_boost->count() != int(d.m_boostEntries.size())) {
        m_boost->clear();
        for (const std::string& entry : d.m_boostEntries)
            m_boost->addItem(QString::fromStdString(entry));
    }
    m_boost->setCurrentIndex(d.m_boostSelection);
}

bool CCameraVideoDlgQt::applyFps() {
    bool ok = false;
    // Parsed after trimming, so " 25 " reads as 25 while "25fps" fails.
    const double fps = m_fps->text().trimmed().toDouble(&ok);
    if (!ok) {
        LogPrintf("Video: frame rate \"%s\" is no number\n", qPrintable(m_fps->text()));
        ui().MessageBox("Please enter a number.", MB_OK | MB_ICONEXCLAMATION);
    }
    // A parse failure has already been logged and reported; a rate OnFps refuses gets no message
    // here. Either way focus and selection return to the fps edit.
    if (!ok || !data().OnFps(fps)) {
        m_fps->setFocus();
        m_fps->selectAll();
        return false;
    }
    // On success every control is rewritten, so the edit shows the rate as the data now holds it.
    showFields();
    return true;
}

void CCameraVideoDlgQt::RefreshFps() {
    data().RefreshFps();
    // Only the fps edit is rewritten, not the other controls.
    m_fps->setText(QString::number(data().m_fps, 'g', 15));
}

void CCameraVideoDlgQt::RefreshBoost() {
    data().RefreshBoost();
    const QSignalBlocker quiet(m_boost);
    // Only the selection is set; the list entries are not refilled here, unlike showFields.
    m_boost->setCurrentIndex(data().m_boostSelection);
}

// ---------------------------------------------------------------------------
// The live view's dialogs

namespace {

// A missing show flag keeps the one held.
void loadPlace(SettingsTable<CameraDlgPlace> table, const CameraDlgPlace& defaults, CameraDlgPlace& place) {
    CameraDlgPlace missing = defaults;
    // The default show value handed to loadSettings as the fallback is replaced by the one already
    // held.
    missing.show = place.show;
    loadSettings(table, place, missing);
}

void showAt(QDialog* dialog, SettingsTable<CameraDlgPlace> table, const CameraDlgPlace& defaults,
            CameraDlgPlace& place) {
    loadPlace(table, defaults, place);
    // A hidden dialog is neither moved nor shown.
    if (!place.show) {
        dialog->hide();
        return;
    }
    // The dialog appears without activating, so keyboard focus stays in the live view.
    dialog->setAttribute(Qt::WA_ShowWithoutActivating);
    // Moved before show, so the window first appears at its kept place.
    dialog->move(place.left, place.top);
    dialog->show();
}

void hideAndKeepPlace(QDialog* dialog, SettingsTable<CameraDlgPlace> table, CameraDlgPlace& place) {
    // Only a visible dialog's position is read and saved; a hidden one keeps the place last
    // stored.
    if (dialog->isVisible()) {
        place.left = dialog->x();
        place.top = dialog->y();
        saveSettings(table, place);
    }
    dialog->hide();
}

} // namespace

void CameraDialogs::Create() {
    // Each window is made only when its QPointer is null, which includes after Esc deleted it, so
    // calling Create again restores closed dialogs without duplicating open ones. The auto
    // dialog's place is loaded later, by ShowAutoBrightnessDialog through showAt.
    if (!m_video) m_video = new CCameraVideoDlgQt(m_camera, m_view);
    if (!m_brightness) m_brightness = new CBrightnessDlgQt(m_camera, m_view);
    if (!m_auto) m_auto = new CAutoBrightnessDlgQt(m_view);
    loadPlace(videoDlgPlaceTable(), kVideoDlgPlace, m_videoPlace);
    loadPlace(brightnessDlgPlaceTable(), kBrightnessDlgPlace, m_brightnessPlace);
}

void CameraDialogs::ShowDialogs() {
    if (m_video) {
        // The controls are filled before showAt, even when the flag then hides the dialog.
        m_video->showFields();
        showAt(m_video, videoDlgPlaceTable(), kVideoDlgPlace, m_videoPlace);
    }
    if (m_brightness) {
        m_brightness->showFields();
        showAt(m_brightness, brightnessDlgPlaceTable(), kBrightnessDlgPlace, m_brightnessPlace);
    }
}

void CameraDialogs::ShowAutoBrightnessDialog() {
    if (!m_auto) return;
    CameraDlgPlace place = m_autoPlace;
    // m_showAuto, not the stored flag, is put into a copy of the place before showAt loads it; the
    // loaded result is kept in m_autoPlace.
    place.show = m_showAuto ? 1 : 0;
    showAt(m_auto, flashControlDlgPlaceTable(), kFlashControlDlgPlace, place);
    m_autoPlace = place;
}

void CameraDialogs::HideDialogs() {
    if (m_video) hideAndKeepPlace(m_video, videoDlgPlaceTable(), m_videoPlace);
    if (m_brightness) hideAndKeepPlace(m_brightness, brightnessDlgPlaceTable(), m_brightnessPlace);
    if (m_auto) hideAndKeepPlace(m_auto, flashControlDlgPlaceTable(), m_autoPlace);
}

void CameraDialogs::RefreshDialogs() {
    if (m_video) {
        // The Video window refreshes flash, fps and boost; the Brightness window only its flash.
        m_video->RefreshFlash();
        m_video->RefreshFps();
        m_video->RefreshBoost();
    }
    if (m_brightness) m_brightness->RefreshFlash();
}

void CameraDialogs::ToggleVideo() {
    // The flag follows what the check mark shows, so one click always shows or hides it
    // (the close box hides a dialog without clearing its flag).
    m_videoPlace.show = VideoVisible() ? 0 : 1;
    // Saved before ShowDialogs, so the place ShowDialogs loads back from the table carries the new
    // flag; ShowDialogs then reapplies both the video and brightness dialogs.
    saveSettings(videoDlgPlaceTable(), m_videoPlace);
    ShowDialogs();
}

void CameraDialogs::ToggleAutoBrightness() {
    // The flag exists only in this object and is never saved, so it starts false in each new
    // CameraDialogs.
    m_showAuto = !m_showAuto;
    ShowAutoBrightnessDialog();
}

void CameraDialogs::ToggleBrightness() {
    m_brightnessPlace.show = BrightnessVisible() ? 0 : 1;
    saveSettings(brightnessDlgPlaceTable(), m_brightnessPlace);
    ShowDialogs();
}
