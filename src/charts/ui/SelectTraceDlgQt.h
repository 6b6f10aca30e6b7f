#pragma once
// The Qt window of dialog 8037 "Select trace" over CSelectTraceDlg: one combo
// box of the entries, OK and Cancel.

#include <QDialog>

#include "charts/ZchartDocDialogs.h"

class QComboBox;

class SelectTraceDlgQt : public QDialog {
    Q_OBJECT
public:
    SelectTraceDlgQt(CSelectTraceDlg& data, QWidget* parent);

    QComboBox* traces() const { return m_traces; }

    void accept() override;
    void reject() override { done(IDCANCEL); }

private:
    CSelectTraceDlg& m_data;
    QComboBox* m_traces = nullptr;
};

// Makes "Select trace" open its Qt window; called once at start-up.
void registerSelectTraceDialog();
