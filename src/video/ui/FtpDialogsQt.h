#pragma once
// "FTP Open Remote File" and "FTP Settings" on Qt. The tree lists a folder when it is
// expanded; selecting a header file previews it; Open fetches it with its raw file.

#include <QDialog>
#include <QTreeWidget>

#include "platform/framework/qt/DataDialogQt.h"
#include "video/FtpOpenDlg.h"

class QLineEdit;
class QPlainTextEdit;

class FtpSettingsDlgQt : public DataDialogQt<CFtpSettingsDlg> {
public:
    FtpSettingsDlgQt(CFtpSettingsDlg& data, QWidget* parent);

private:
    bool take(CFtpSettingsDlg& data) override;
    QLineEdit* m_server;
    QLineEdit* m_path;
    QLineEdit* m_port;
    QLineEdit* m_username;
    QLineEdit* m_password;
};

// The remote folders and files: "No FTP connection." until connected, then "/" with
// folders listed as they are expanded and header files previewed as they are selected.
class CFtpTreeCtrl : public QTreeWidget {
public:
    enum Picture { kNoConnection = 0, kFolder = 1, kFile = 2 };

    CFtpTreeCtrl(CFtpOpenDlg& data, QPlainTextEdit* preview, QWidget* parent);

    // The tree as the connection stands, then walks to path: folders opened, a file found
    // selected (previewed) and shown in bold.
    void Fill(const std::string& path);
    // Lists one remote folder under item.
    void ListFolder(const std::string& folderPath, QTreeWidgetItem* item);
    std::string GetItemPath(QTreeWidgetItem* item) const;
    // Appends an item with that text and picture under parent (the top level when none).
    QTreeWidgetItem* InsertItem(int picture, QTreeWidgetItem* parent, const std::string& text);

private:
    void selected();

    CFtpOpenDlg& m_data;
    QPlainTextEdit* m_preview; // not owned
    bool m_filling = false;
};

class FtpOpenDlgQt : public QDialog {
public:
    FtpOpenDlgQt(CFtpOpenDlg& data, QWidget* parent);
    ~FtpOpenDlgQt() override;

    void connectToServer();
    void openSelected();
    void settings();

private:
    CFtpOpenDlg& m_data;
    QPlainTextEdit* m_preview;
    CFtpTreeCtrl* m_tree;
};

void registerFtpDialogs();
