#pragma once
// The folder prompt: the instruction above a folder browser whose name field
// may name a folder that does not exist yet; choosing it creates it.

#include <QDialog>
#include <QString>

class QFileDialog;

class FolderDialogQt : public QDialog {
    Q_OBJECT
public:
    // The instruction's first line names the window. The browser opens at start,
    // or at its nearest folder that exists, or at the home folder.
    FolderDialogQt(const QString& instruction, const QString& start, QWidget* parent = nullptr);

    // The folder chosen, once the dialog was accepted.
    QString folder() const { return m_folder; }
    QFileDialog* browser() const { return m_browser; }

    // Where the browser opens for start.
    static QString startFolder(const QString& start);

    // Choose: the folder named in the browser, made when it does not exist yet; the dialog
    // stays (with a message) when that is a file or cannot be made.
    void choose();

private:
    QFileDialog* m_browser;
    QString m_folder;
};
