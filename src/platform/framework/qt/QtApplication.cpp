#include "platform/framework/qt/QtApplication.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include "platform/framework/Ui.h"
#include "platform/framework/WinApp.h"
#include "platform/framework/qt/MDIFrameWndQt.h"
#include "platform/framework/qt/QtUi.h"

QtApplication::QtApplication(CWinApp& app) : m_app(app) {
    m_idleTimer.setInterval(0);
    connect(&m_idleTimer, &QTimer::timeout, this, &QtApplication::idleStep);
    QCoreApplication::instance()->installEventFilter(this);
}

QtApplication::~QtApplication() {
    if (QCoreApplication* qapp = QCoreApplication::instance()) qapp->removeEventFilter(this);
}

int QtApplication::run() {
    if (m_app.m_args.empty()) {
        const QStringList args = QCoreApplication::arguments();
        for (qsizetype i = 1; i < args.size(); ++i)
            m_app.m_args.push_back(args[i].toStdString());
    }
    m_ui = std::make_unique<QtUi>();
    setUi(m_ui.get());

    auto destroyMainWindow = [this] {
        if (auto* widget = dynamic_cast<QWidget*>(m_app.m_pMainWnd)) delete widget;
        m_app.m_pMainWnd = nullptr;
    };

    if (!m_app.InitInstance()) {
        destroyMainWindow();
        const int code = m_app.ExitInstance();
        setUi(nullptr);
        return code;
    }
    startIdle();
    QApplication::exec();
    // Closing the last window asks for the end twice; the request left over would end
    // the next loop the process runs at once.
    QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
    stopIdle();
    destroyMainWindow();
    const int code = m_app.ExitInstance();
    setUi(nullptr);
    return code;
}

void QtApplication::startIdle() {
    m_enabled = true;
    m_count = 0;
    m_idleTimer.start();
}

void QtApplication::stopIdle() {
    m_enabled = false;
    m_idleTimer.stop();
}

void QtApplication::idleStep() {
    // The framework's own part of the first pass: toolbar and title state.
    if (m_count == 0) {
        if (auto* frame = dynamic_cast<CMDIFrameWndQt*>(m_app.m_pMainWnd)) frame->OnIdleUpdateCmdUI();
    }
    if (!m_app.OnIdle(m_count++)) m_idleTimer.stop();
}

bool QtApplication::wakesIdle(const QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::Drop:
    case QEvent::Close:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::Timer:
    case QEvent::SockAct:
    case QEvent::SockClose:
    case QEvent::MetaCall: // queued calls: posted commands, queued signals
        return true;
    default:
        // Events an object posts for itself.
        return event->type() >= QEvent::User && event->type() <= QEvent::MaxUser;
    }
}

bool QtApplication::eventFilter(QObject* watched, QEvent* event) {
    // Only events that come from outside wake it: what the idle pass itself
    // causes (repaints, layout, action changes) must not keep it spinning.
    if (m_enabled && watched != &m_idleTimer && wakesIdle(event)) {
        m_count = 0;
        if (!m_idleTimer.isActive()) m_idleTimer.start();
    }
    return QObject::eventFilter(watched, event);
}
