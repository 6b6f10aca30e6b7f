#pragma once
// The About dialog: program name and version, memory figures and free disk space.

class QWidget;
class QDialog;
class CAboutDlgData;

// Makes ui().DoModal(CAboutDlgData&) show the dialog; call once before the program runs.
void registerAboutDialog();

// The dialog for the data, not yet shown (tests look at it; the runner execs it).
QDialog* createAboutDialog(const CAboutDlgData& data, QWidget* parent);
