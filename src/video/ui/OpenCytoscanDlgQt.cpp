/*
 * Shows the "Open Cytoscan file" choice as two radio buttons in one exclusive group, preselected
 * from the data's source. take writes the checked button back and always accepts, since nothing is
 * typed.
 */
#include "video/ui/OpenCytoscanDlgQt.h"

#include <QButtonGroup>
#include <QRadioButton>

OpenCytoscanDlgQt::OpenCytoscanDlgQt(COpenCytoscanDlg& data, QWidget* parent)
    : DataDialogQt(data, "Open Cytoscan file", parent) {
    m_local = new QRadioButton(QStringLiteral("On My Computer or Network Neighborhood"), this);
    m_local->setObjectName(QStringLiteral("local"));
    m_ftp = new QRadioButton(QStringLiteral("On Cytoscan (using FTP)"), this);
    m_ftp->setObjectName(QStringLiteral("ftp"));
    auto* group = new QButtonGroup(this);
    group->addButton(m_local);
    group->addButton(m_ftp);
    (data.m_source == COpenCytoscanDlg::kFtp ? m_ftp : m_local)->setChecked(true);
    m_layout->addWidget(m_local);
    m_layout->addWidget(m_ftp);
    addButtons();
}

bool OpenCytoscanDlgQt::take(COpenCytoscanDlg& data) {
    // Only an FTP tick gives kFtp; everything else is stored as kLocal.
    data.m_source = m_ftp->isChecked() ? COpenCytoscanDlg::kFtp : COpenCytoscanDlg::kLocal;
    return true;
}

void registerOpenCytoscanDialog() {
    registerDataDialog<OpenCytoscanDlgQt, COpenCytoscanDlg>();
}
