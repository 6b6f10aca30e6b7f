#pragma once
// Modal dialogs in a UI test: act works on the dialog once it is the active modal window,
// whether a command opened it (whenModal) or QtUi shows the dialog registered for the data
// (runModalDialog). A dialog still up after act is cancelled and fails the test instead of
// hanging it.

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include "platform/framework/qt/QtUi.h"

inline void whenModal(const std::function<void(QDialog&)>& act) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        // A poll still waiting for its deletion must not act on a later dialog.
        poll->stop();
        poll->deleteLater();
        QPointer<QDialog> guard(dialog);
        act(*dialog);
        if (guard && guard->isVisible()) {
            ADD_FAILURE() << "the dialog did not close";
            guard->reject();
        }
    });
    poll->start(1);
}

inline int runModalDialog(DialogData& data, const std::function<void(QDialog&)>& act) {
    QtUi qtUi;
    whenModal(act);
    return qtUi.DoModal(data);
}
