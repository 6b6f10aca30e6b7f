/*
 * Builds named line edits and reads whole and real numbers from them, refusing text that does not
 * parse through one shared path.
 */
#include "platform/framework/qt/EditFieldsQt.h"

#include <QLineEdit>

#include "platform/base/Log.h"
#include "platform/framework/Ui.h"

QLineEdit* namedEdit(const QString& name, const QString& text, QWidget* parent) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    return e;
}

void refuseEdit(QLineEdit* box, const char* message) {
    // The log line names the window, the edit and its text, so a refused value can be traced.
    LogPrintf("%s: %s (%s \"%s\")\n", qPrintable(box->window()->windowTitle()), message,
              qPrintable(box->objectName()), qPrintable(box->text()));
    ui().MessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    // Focus and selection let the user retype at once.
    box->setFocus();
    box->selectAll();
}

bool takeInt(QLineEdit* box, int32_t* value) {
    bool ok = false;
    // Spaces around the number are accepted; on refusal the value is left unchanged.
    const int v = box->text().trimmed().toInt(&ok);
    if (!ok) {
        refuseEdit(box, "Please enter an integer.");
        return false;
    }
    *value = v;
    return true;
}

bool takeDouble(QLineEdit* box, double* value) {
    bool ok = false;
    const double v = box->text().trimmed().toDouble(&ok);
    if (!ok) {
        refuseEdit(box, "Please enter a number.");
        return false;
    }
    *value = v;
    return true;
}
