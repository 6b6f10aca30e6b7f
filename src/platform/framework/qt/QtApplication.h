#pragma once
// Runs the application object inside a QApplication the way the Windows
// framework runs it: InitInstance, the event loop with idle passes, then
// ExitInstance, whose result is the exit code.
//
// Idle: OnIdle(count) runs from a zero-interval timer, count 0, 1, 2, ...
// while it returns true; when it returns false the passes stop until the next
// input, timer, socket or posted event, which starts them again from 0. Paint
// events and the idle timer itself do not count as events.

#include <memory>

#include <QObject>
#include <QTimer>

class CWinApp;
class QtUi;

class QtApplication : public QObject {
    Q_OBJECT
public:
    // A QApplication must exist already and outlive this object.
    explicit QtApplication(CWinApp& app);
    ~QtApplication() override;

    // The whole run: arguments into m_args, the Qt Ui installed, InitInstance
    // (false: ExitInstance at once), the event loop, the main window deleted,
    // ExitInstance.
    int run();

    // The idle passes on their own (run starts them; tests drive them directly).
    void startIdle();
    void stopIdle();
    bool idleRunning() const { return m_idleTimer.isActive(); }
    long idleCount() const { return m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void idleStep();
    static bool wakesIdle(const QEvent* event);

    CWinApp& m_app;
    QTimer m_idleTimer;
    long m_count = 0;
    bool m_enabled = false;
    std::unique_ptr<QtUi> m_ui;
};
