#pragma once
// The Qt side of the subject and examination dialogs.

class QtUi;

// Registers the Select Subject and New Exam dialogs with QtUi and makes every
// new Select Exam dialog open its window (owned by the main window); call once
// at start-up, after the QApplication exists.
void registerSubjectExamDialogs(QtUi& qtUi);
