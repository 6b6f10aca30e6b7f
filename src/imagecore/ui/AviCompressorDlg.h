#pragma once
// The compressor choice of an AVI export: the encoder, its quality, key-frame interval
// and data rate, each of the last three left to the encoder unless set.

#include <QDialog>

#include "imagecore/AviCompressorData.h"

class QComboBox;
class QSpinBox;

class CAviCompressorDlg : public QDialog {
    Q_OBJECT
public:
    CAviCompressorDlg(AviCompressorData& data, QWidget* parent = nullptr);

    QComboBox* encoderBox() const { return m_encoder; }
    QSpinBox* qualityBox() const { return m_quality; }
    QSpinBox* keyframeBox() const { return m_keyframe; }
    QSpinBox* datarateBox() const { return m_datarate; }

    // Takes the fields into the data when they pass its validation.
    void accept() override;
    void reject() override;

    static int run(AviCompressorData& data, QWidget* parent);

private:
    void updateEnabled();

    AviCompressorData& m_data;
    QComboBox* m_encoder;
    QSpinBox* m_quality;
    QSpinBox* m_keyframe;
    QSpinBox* m_datarate;
};

// Registers the dialog with QtUi; call once at start-up.
void registerAviCompressorDialog();
