#pragma once
// "Open Cytoscan file" on Qt: two radio buttons for where the recording lies.

#include "platform/framework/qt/DataDialogQt.h"
#include "video/CytoscanDlgs.h"

class QRadioButton;

class OpenCytoscanDlgQt : public DataDialogQt<COpenCytoscanDlg> {
public:
    OpenCytoscanDlgQt(COpenCytoscanDlg& data, QWidget* parent);

private:
    bool take(COpenCytoscanDlg& data) override;

    QRadioButton* m_local;
    QRadioButton* m_ftp;
};

void registerOpenCytoscanDialog();
