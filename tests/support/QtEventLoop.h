#pragma once
// Running the event loop in UI tests: for a while, or until something holds.
// Deferred deletions run too, so windows closed meanwhile are gone.

#include <functional>

#include <QCoreApplication>
#include <QElapsedTimer>

inline void processFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (clock.elapsed() < ms);
}

// True as soon as pred holds; false when it still does not after ms. The bound is only for a
// broken test: a loaded or slow machine may take seconds for what takes milliseconds here.
inline bool waitFor(const std::function<bool()>& pred, int ms = 30000) {
    QElapsedTimer clock;
    clock.start();
    while (!pred() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return pred();
}
