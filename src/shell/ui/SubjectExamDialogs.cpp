/*
 * Hooks the Select Subject and New Exam data types to modal Qt dialogs; the result of each
 * dialog's exec becomes the runner's result. Also sets the factory that gives each Select Exam
 * data a modeless window of its own.
 */
#include "shell/ui/SubjectExamDialogs.h"

#include <QWidget>

#include "platform/framework/Frame.h"
#include "platform/framework/WinApp.h"
#include "platform/framework/qt/QtUi.h"
#include "shell/SubjectExam.h"
#include "shell/ui/NewExamDlgQt.h"
#include "shell/ui/SelectExamDlgQt.h"
#include "shell/ui/SelectSubjectDlgQt.h"

void registerSubjectExamDialogs(QtUi& qtUi) {
    (void)qtUi; // the runners are kept for every QtUi
    registerDialog<CSelectSubjectDlg>([](CSelectSubjectDlg& data, QWidget* parent) {
        SelectSubjectDlgQt dialog(data, parent);
        return dialog.exec();
    });
    registerDialog<CNewExamDlg>([](CNewExamDlg& data, QWidget* parent) {
        NewExamDlgQt dialog(data, parent);
        return dialog.exec();
    });
    // The window is shown at once and returned as the data's ISelectExamWindow. If the main window
    // is not a QWidget, the cast gives a null parent.
    CSelectExamDlg::windowFactory() = [](CSelectExamDlg& data) -> ISelectExamWindow* {
        // Owned by the main window, as a window of its own.
        auto* window = new SelectExamDlgQt(data, dynamic_cast<QWidget*>(AfxGetMainWnd()));
        window->show();
        return window;
    };
}
