#pragma once
// The Qt dialogs of the image document's pixel commands: "Filter Window Size", "Custom
// filter", "Level" (a slider whose moves preview the threshold in red) and the uncaptioned
// brightness/contrast box whose sliders change the picture as they move, and the
// "Processing Parameters" of capillary finding. Each edits its
// data object; OK hands over only values the data's own validation accepts.

#include <QDialog>

class CBrightContrastDlg;
class CCustomFilterDlg;
class CFilterWindowDlg;
class CLevelDlg;
class CProcessingParametersDlg;
class QLineEdit;
class QSlider;

class FilterWindowDlgQt : public QDialog {
    Q_OBJECT
public:
    FilterWindowDlgQt(CFilterWindowDlg& data, QWidget* parent = nullptr);
    QLineEdit* sizeEdit() const { return m_size; }
    void accept() override;
    void reject() override;

private:
    CFilterWindowDlg& m_data;
    QLineEdit* m_size;
};

class CustomFilterDlgQt : public QDialog {
    Q_OBJECT
public:
    CustomFilterDlgQt(CCustomFilterDlg& data, QWidget* parent = nullptr);
    QLineEdit* weightEdit(int i) const { return m_weights[i]; }
    QLineEdit* factorEdit() const { return m_factor; }
    QLineEdit* offsetEdit() const { return m_offset; }
    void accept() override;
    void reject() override;

private:
    CCustomFilterDlg& m_data;
    QLineEdit* m_weights[9];
    QLineEdit* m_factor;
    QLineEdit* m_offset;
};

class LevelDlgQt : public QDialog {
    Q_OBJECT
public:
    LevelDlgQt(CLevelDlg& data, QWidget* parent = nullptr);
    QSlider* slider() const { return m_slider; }
    QLineEdit* levelEdit() const { return m_level; }
    void accept() override;
    void reject() override;

private:
    void sliderMoved(int position);
    void editLeft();

    CLevelDlg& m_data;
    QSlider* m_slider;
    QLineEdit* m_level;
};

class BrightContrastDlgQt : public QDialog {
    Q_OBJECT
public:
    BrightContrastDlgQt(CBrightContrastDlg& data, QWidget* parent = nullptr);
    QSlider* contrastSlider() const { return m_contrast; }
    QSlider* brightnessSlider() const { return m_brightness; }
    void accept() override;
    void reject() override;

private:
    void moved();

    CBrightContrastDlg& m_data;
    QSlider* m_contrast;
    QSlider* m_brightness;
};

class ProcessingParametersDlgQt : public QDialog {
    Q_OBJECT
public:
    ProcessingParametersDlgQt(CProcessingParametersDlg& data, QWidget* parent = nullptr);
    // 0-3 the windows, 4 the smallest area, 5 the largest.
    QLineEdit* edit(int i) const { return m_edits[i]; }
    void accept() override;
    void reject() override;

private:
    CProcessingParametersDlg& m_data;
    QLineEdit* m_edits[6];
};

// Registers the five dialogs with QtUi; call once at start-up.
void registerProcessingDialogs();
