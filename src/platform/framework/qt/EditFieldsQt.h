#pragma once
// Numbers read from a dialog's edits as the user typed them. A text that is no number is
// refused: a message, a log line naming the window and the edit, and the edit's text
// selected for retyping.

#include <cstdint>

class QLineEdit;
class QString;
class QWidget;

// A line edit holding text, named so that tests and log lines can find it.
QLineEdit* namedEdit(const QString& name, const QString& text, QWidget* parent);

void refuseEdit(QLineEdit* box, const char* message);
// False, after refusing the edit, when its text is no whole number.
bool takeInt(QLineEdit* box, int32_t* value);
// False, after refusing the edit, when its text is no number.
bool takeDouble(QLineEdit* box, double* value);
