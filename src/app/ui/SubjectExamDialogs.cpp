/*
 * Connects the subject and exam dialogs to Qt. The subject selector and the new-exam dialog are
 * registered as runners that build their Qt dialog on the data object and return exec()'s result.
 * The exam selector instead gets a factory that opens a non-modal window.
 */
#include "app/ui/SubjectExamDialogs.h"

#include <QWidget>

#include "app/SubjectExam.h"
#include "app/ui/NewExamDlgQt.h"
#include "app/ui/SelectExamDlgQt.h"
#include "app/ui/SelectSubjectDlgQt.h"
#include "platform/framework/Frame.h"
#include "platform/framework/WinApp.h"
#include "platform/framework/qt/QtUi.h"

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
    // dynamic_cast yields nullptr when the main window is not a QWidget, and the window then opens
    // without a parent.
    CSelectExamDlg::windowFactory() = [](CSelectExamDlg& data) -> ISelectExamWindow* {
        // Owned by the main window, as a window of its own.
        auto* window = new SelectExamDlgQt(data, dynamic_cast<QWidget*>(AfxGetMainWnd()));
        window->show();
        return window;
    };
}
