#pragma once
// The modeless Select Exam window over the one CSelectExamDlg. The window and
// the dialog object go together: destroying the window deletes the object (and
// clears the context's selectExamDlg); the object going closes the window.

#include <QDialog>

#include "shell/SubjectExam.h"

class QLabel;
class QPushButton;
class QTreeWidget;

class SelectExamDlgQt : public QDialog, public ISelectExamWindow {
    Q_OBJECT
public:
    SelectExamDlgQt(CSelectExamDlg& data, QWidget* parent = nullptr);
    ~SelectExamDlgQt() override;

    // ISelectExamWindow
    void ExamsChanged() override;
    void FilesChanged() override;
    void Detach() override;

    // Escape and the close box (back to Select Subject unless an examination is chosen).
    void reject() override;

    QTreeWidget* examList() const { return m_exams; }
    QTreeWidget* fileList() const { return m_files; }

private:
    // Contents for the first columns, headings for the rest.
    static void sizeColumns(QTreeWidget* list, int byContents);

    CSelectExamDlg* m_data;
    QTreeWidget* m_exams;
    QTreeWidget* m_files;
    QLabel* m_subject;
    QPushButton* m_continue; // enabled while an examination is chosen
    bool m_filling = false;  // selection changes while filling are not the user's
};
