#pragma once
// The record bar: a bar docked at the top of the main frame where the user sets
// where and under which name recordings and saved live images go, whether
// recordings go straight to disk, and whether the trigger records a video or
// saves an image. The main frame copies it to and from the recording settings
// (CBasicMainFrame::SyncRecordBar).

#include <functional>

#include <QToolBar>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class zzDialogBar : public QToolBar {
    Q_OBJECT
public:
    // sendCommand runs a command id through the frame's route (the "..." button
    // is the frame's command 4310).
    explicit zzDialogBar(QWidget* parent, std::function<void(unsigned)> sendCommand);

    // A control by its id (4309, 4311, 4310, 4110, 4406, 4215); null for another id.
    QWidget* GetDlgItem(unsigned id) const;

    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* dirEdit() const { return m_dir; }
    QPushButton* browseButton() const { return m_browse; }
    QCheckBox* recordCheck() const { return m_record; }
    QRadioButton* videoRadio() const { return m_video; }
    QRadioButton* imageRadio() const { return m_image; }

protected:
    // The bar's controls take their keys before the frame's accelerators do: the
    // edit fields get every plain key (Space, "#", Del among them), the buttons
    // Space and the arrows, so typing and Tab work as in a dialog. Keys with Ctrl
    // or Alt, and the function keys, stay the frame's.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_name;
    QLineEdit* m_dir;
    QPushButton* m_browse;
    QCheckBox* m_record;
    QRadioButton* m_video;
    QRadioButton* m_image;
};
