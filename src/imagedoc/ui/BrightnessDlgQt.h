#pragma once
// The modeless Qt dialogs "Brightness" (the big flash slider) and "Video" (the video input
// controls) over CBrightnessDlg and CCameraVideoDlg. A slider's move goes to the driver at
// once. While shown, a timer makes the flash slider and the Auto box follow changes made
// elsewhere. The close box hides the window; Esc hands the focus back to the live view and
// deletes the window.

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "imagedoc/CameraVideoDlg.h"
#include "imagedoc/LiveViewLogic.h"
#include "imagedoc/ui/AutoBrightnessDlgQt.h"

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QSlider;

class CBrightnessDlgQt : public QDialog {
    Q_OBJECT
public:
    // camera: the live document's driver, which every change goes to.
    explicit CBrightnessDlgQt(CFrameGrabber& camera, QWidget* parent = nullptr,
                              CAutoFlashControl& control = theFlashControl);

    QSlider* flashSlider() const { return m_flash; }
    QLabel* flashLabel() const { return m_flashText; }
    QCheckBox* autoBox() const { return m_auto; }
    const QTimer& refreshTimer() const { return m_timer; }

    // The live view's refresh after camera settings changed.
    void RefreshFlash();
    // The timer's work.
    void refresh();
    // The controls from the dialog's data.
    virtual void showFields();
    void reject() override;

protected:
    // sliderIcons: each slider gets its picture above it.
    CBrightnessDlgQt(QWidget* parent, std::unique_ptr<CBrightnessDlg> data, const char* title,
                     bool sliderIcons = false);
    // The data from the driver and the controller, onto the controls; the last step of
    // every constructor.
    void initialise();
    // The sliders and their readouts.
    virtual void showSliders();
    // The slider of control id with its readout below it (into the columns unless given a
    // layout); its moves go to the data's OnVScroll.
    QSlider* addSlider(int id, QBoxLayout* into = nullptr);
    static void showSlider(QSlider* slider, const InvertedSlider& data);

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    std::unique_ptr<CBrightnessDlg> m_data;
    QHBoxLayout* m_columns = nullptr; // one column per slider
    bool m_sliderIcons = false;

private:
    QTimer m_timer;
    QSlider* m_flash = nullptr;
    QLabel* m_flashText = nullptr;
    QCheckBox* m_auto = nullptr;
};

class CCameraVideoDlgQt : public CBrightnessDlgQt {
    Q_OBJECT
public:
    explicit CCameraVideoDlgQt(CFrameGrabber& camera, QWidget* parent = nullptr,
                               CAutoFlashControl& control = theFlashControl);

    QSlider* slider(int id) const;
    QLabel* readout(int id) const;
    // The picture above the slider of control id.
    QLabel* icon(int id) const;
    QComboBox* boostList() const { return m_boost; }
    QLineEdit* fpsEdit() const { return m_fps; }
    QCheckBox* lutBox() const { return m_lutOn; }
    // The controls beyond the flash, white and black ones (shown for a colour camera only).
    QWidget* colourPanel() const { return m_colour; }
    QWidget* lutColumn() const { return m_lutColumn; }
    CCameraVideoDlg& data() const { return static_cast<CCameraVideoDlg&>(*m_data); }

    // "fps": the typed rate to the camera; false, with a message, when it does not pass.
    bool applyFps();
    void RefreshFps();
    void RefreshBoost();
    void showFields() override;

protected:
    void showSliders() override;

private:
    QComboBox* m_boost = nullptr;
    QLineEdit* m_fps = nullptr;
    QCheckBox* m_lutOn = nullptr;
    QWidget* m_colour = nullptr;
    QWidget* m_lutColumn = nullptr;
};

// The live view's three camera dialogs: created with its window; the video and brightness
// dialogs shown at their kept places (sections "fgip" and "fgip1") while live, the
// auto-brightness dialog when its flag is set ("flashcontroldlg"); all hidden with their
// places written when live display stops, refreshed when the camera settings change. A
// dialog closed with Esc is gone until the live window opens again.
class CameraDialogs {
public:
    // camera: the live document's driver, which the video and brightness dialogs set.
    CameraDialogs(QWidget* liveView, CFrameGrabber& camera) : m_view(liveView), m_camera(camera) {}

    // The windows that are missing, and the show flags from the settings.
    void Create();
    // Each dialog's controls from its data; shown without activation at its place when its
    // flag is set, else hidden.
    void ShowDialogs();
    // The auto-brightness dialog, the same way by its own flag.
    void ShowAutoBrightnessDialog();
    // Each visible dialog's place written, then all hidden.
    void HideDialogs();
    void RefreshDialogs();
    // View/Video Input Control and View/Big Brightness slider: the dialog shown when it is
    // not visible and hidden when it is, and the flag written.
    void ToggleVideo();
    void ToggleBrightness();
    // Settings/Auto Brightness control: the flag toggled (not kept), the dialog shown or hidden.
    void ToggleAutoBrightness();
    // The commands' check marks.
    bool VideoVisible() const { return m_video && m_video->isVisible(); }
    bool BrightnessVisible() const { return m_brightness && m_brightness->isVisible(); }
    bool AutoBrightnessExists() const { return !m_auto.isNull(); }
    bool AutoBrightnessFlag() const { return m_showAuto; }

    CCameraVideoDlgQt* video() const { return m_video; }
    CBrightnessDlgQt* brightness() const { return m_brightness; }
    CAutoBrightnessDlgQt* autoBrightness() const { return m_auto; }

private:
    QWidget* m_view;
    CFrameGrabber& m_camera;
    QPointer<CCameraVideoDlgQt> m_video;
    QPointer<CBrightnessDlgQt> m_brightness;
    QPointer<CAutoBrightnessDlgQt> m_auto;
    CameraDlgPlace m_videoPlace = kVideoDlgPlace;
    CameraDlgPlace m_brightnessPlace = kBrightnessDlgPlace;
    CameraDlgPlace m_autoPlace = kFlashControlDlgPlace;
    bool m_showAuto = false;
};
