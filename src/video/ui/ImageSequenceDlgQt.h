#pragma once
// "Image Sequence Settings" on Qt. The duration follows the frames and the skip as they
// lose the focus, the frames follow a typed duration, and the folder can be typed or
// picked only while the recording goes straight to disc.

#include "platform/framework/qt/DataDialogQt.h"
#include "video/ImageSequenceDlg.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class ImageSequenceDlgQt : public DataDialogQt<CImageSequenceDlg> {
public:
    ImageSequenceDlgQt(CImageSequenceDlg& data, QWidget* parent);

    // Frames or skip lost the focus: both re-read, the duration computed, all shown again.
    void framesOrSkipDone();
    // The duration lost the focus: the frames it takes, all shown again.
    void durationDone();
    void browse();

private:
    bool take(CImageSequenceDlg& data) override;
    // The fields and texts from m_shown.
    void refresh();

    // What the dialog shows, renewed by the focus rules.
    CImageSequenceDlg m_shown;
    QLineEdit* m_frames;
    QLineEdit* m_skip;
    QLineEdit* m_duration;
    QCheckBox* m_loop;
    QCheckBox* m_direct;
    QLineEdit* m_folder;
    QPushButton* m_browse;
    QLineEdit* m_baseName;
    QLabel* m_size;
    QLabel* m_memory;
    QLabel* m_rate;
};

// Registers the dialog with QtUi; call once at start-up.
void registerImageSequenceDialog();
