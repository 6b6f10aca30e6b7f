#pragma once
// The Select Subject dialog: shows and edits a CSelectSubjectDlg; every button
// runs the data's own rule and shows the result.

#include <QDialog>

class CSelectSubjectDlg;
class QLineEdit;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class SelectSubjectDlgQt : public QDialog {
    Q_OBJECT
public:
    SelectSubjectDlgQt(CSelectSubjectDlg& data, QWidget* parent = nullptr);

    // Ends with IDCANCEL, as Escape and the close box do.
    void reject() override;

private:
    // The data into the controls.
    void showData();
    // The edits into the data, as the buttons take them.
    void takeFields();
    void endWith(int code);

    CSelectSubjectDlg& m_data;
    QLineEdit* m_id;
    QListWidget* m_idList;
    QLineEdit* m_name;
    QLineEdit* m_surname;
    QPlainTextEdit* m_comments;
    QLineEdit* m_loadedId;
    QPlainTextEdit* m_dbLine;
    QLabel* m_status;       // what the last button did
    bool m_showing = false; // controls being filled: their signals are not the user's
};
