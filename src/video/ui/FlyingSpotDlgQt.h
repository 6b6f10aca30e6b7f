#pragma once
// The modeless window of the flying-spot dialog over CFlyingSpotDlg. At most one exists for
// the program: the context's modeless windows hold it while its window lives and let it go
// as it goes (flyingSpotDlgIn). The close box and Esc destroy it; the next Flying Spot
// command makes a new one.

#include <QDialog>

#include "shell/ModelessWindows.h"
#include "video/FlyingSpot.h"

class QDoubleSpinBox;
class QSlider;
class QSpinBox;

class CFlyingSpotDlgQt : public QDialog, public ModelessWindow {
public:
    // The window at the "fspotdlg" place (inside the screen), not yet shown; parent only
    // keeps it above the program's window and goes with it. It is the flying-spot dialog of
    // windows unless another is.
    explicit CFlyingSpotDlgQt(ModelessWindows& windows, QWidget* parent = nullptr);

    // Moves the window to place, or as near as keeps it inside its screen's free area; its
    // frame counts only once it was shown.
    void moveInsideScreen(const FlyingSpotDlgPlace& place);
    // The place, moved to the right of any other tool window shown exactly there.
    FlyingSpotDlgPlace besideOtherTools(const FlyingSpotDlgPlace& place) const;

    CFlyingSpotDlg& data() { return m_data; }
    // The fields into the edits, and the slider's range, ticks and thumb from them.
    void showFields();

    QSlider* slider() const { return m_slider; }
    QSpinBox* maximumBox() const { return m_maximum; }
    QDoubleSpinBox* valueBox() const { return m_value; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CFlyingSpotDlg m_data;
    QSlider* m_slider = nullptr;       // 4170
    QSpinBox* m_maximum = nullptr;     // 4192
    QDoubleSpinBox* m_value = nullptr; // 4403 "FS"
};

// The one flying-spot dialog of windows while its window exists, else null.
inline CFlyingSpotDlgQt* flyingSpotDlgIn(const ModelessWindows* windows) {
    return modelessWindowIn<CFlyingSpotDlgQt>(windows, ModelessSlot::FlyingSpot);
}
