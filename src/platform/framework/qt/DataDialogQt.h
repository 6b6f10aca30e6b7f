#pragma once
// The base of the small modal dialogs over one data type: a titled column of fields above
// OK and Cancel. OK takes the fields into a copy of the data, and the data gets the copy
// only when it passes the data's own validation; a refused value gets its message and a
// log line, and the dialog stays open.

#include <optional>
#include <string>

#include <QDialog>
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "platform/base/Log.h"
#include "platform/framework/Ui.h"
#include "platform/framework/qt/QtUi.h"

template <class Data> class DataDialogQt : public QDialog {
public:
    DataDialogQt(Data& data, const char* title, QWidget* parent) : QDialog(parent), m_data(data) {
        setWindowTitle(QString::fromLatin1(title));
        m_layout = new QVBoxLayout(this);
    }

    void accept() override {
        Data taken = m_data;
        if (!take(taken)) return;
        if (std::optional<std::string> problem = taken.validate()) {
            refuse(*problem);
            return;
        }
        m_data = taken;
        done(IDOK);
    }
    void reject() override { done(IDCANCEL); }

protected:
    // Reads the controls into data; false, after a message, when a field is no value.
    virtual bool take(Data& data) = 0;

    void addButtons() {
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        m_layout->addWidget(buttons);
    }

    // A value the data does not take: its message and a log line.
    void refuse(const std::string& problem) {
        LogPrintf("%s: %s\n", qPrintable(windowTitle()), problem.c_str());
        ui().MessageBox(problem, MB_OK | MB_ICONEXCLAMATION);
    }

    Data& m_data;
    QVBoxLayout* m_layout;
};

// Registers Dialog (constructed from the data and a parent, run modally) for Data.
template <class Dialog, class Data> void registerDataDialog() {
    registerDialog<Data>([](Data& data, QWidget* parent) {
        Dialog dialog(data, parent);
        return dialog.exec();
    });
}
