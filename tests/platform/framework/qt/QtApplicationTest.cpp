// The idle passes: counts rising while OnIdle asks for more, a stop when it
// does not, and a restart from 0 on the next outside event only.

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QWidget>

#include "QtTestDoubles.h"
#include "platform/framework/WinApp.h"
#include "platform/framework/qt/QtApplication.h"

namespace {

// Asks for passes until its count reaches passesWanted - 1.
class IdleApp : public CWinApp {
public:
    // With the default of 3, OnIdle returns true at counts 0 and 1 and false at 2, so a run holds
    // three passes.
    long passesWanted = 3;
    std::vector<long> counts;
    std::function<void()> onFirstPass;
    bool OnIdle(long count) override {
        // Lets a test look at the program's state just as a run of passes begins.
        if (count == 0 && onFirstPass) onFirstPass();
        counts.push_back(count);
        return count + 1 < passesWanted;
    }
};

class IdleTest : public ::testing::Test {
protected:
    // Each test starts after the first run of passes is over, so counts holds 0, 1 and 2 and the
    // pump is idle.
    void SetUp() override {
        runner = std::make_unique<QtApplication>(app);
        runner->startIdle();
        ASSERT_TRUE(waitFor([&] { return !runner->idleRunning(); }));
    }
    void TearDown() override { runner.reset(); }

    IdleApp app;
    std::unique_ptr<QtApplication> runner;
};

TEST_F(IdleTest, PassesCountUpWhileAskedThenStop) {
    EXPECT_EQ(app.counts, (std::vector<long>{0, 1, 2}));
    processFor(30); // nothing happens: no more passes
    EXPECT_EQ(app.counts, (std::vector<long>{0, 1, 2}));
}

struct WakeCase {
    const char* name;
    std::function<void(QObject* target, QWidget* widget)> cause;
    bool wakes;
};

class IdleWakeTest : public IdleTest, public ::testing::WithParamInterface<WakeCase> {};

// Counts are cleared first, so only passes the event causes are seen. A posted event, a queued
// call, a timer or a key press starts passes again from 0, while a repaint request or no event
// leaves the pump asleep.
TEST_P(IdleWakeTest, NextEventFromOutsideRestartsFromZero) {
    QObject target;
    QWidget widget;
    app.counts.clear();
    GetParam().cause(&target, &widget);
    // A loaded machine may take longer than one short wait to deliver the event: a wake is
    // awaited, and then the passes must stop where OnIdle asked.
    if (GetParam().wakes) waitFor([&] { return app.counts.size() >= 3; });
    // The extra 30 ms after a wake shows the passes stop at count 2 instead of running on.
    processFor(30);
    if (GetParam().wakes)
        EXPECT_EQ(app.counts, (std::vector<long>{0, 1, 2}));
    else
        EXPECT_TRUE(app.counts.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Events, IdleWakeTest,
    ::testing::Values(WakeCase{"postedEvent",
                               [](QObject* t, QWidget*) {
                                   QCoreApplication::postEvent(t, new QEvent(QEvent::User));
                               },
                               true},
                      WakeCase{"queuedCall",
                               [](QObject* t, QWidget*) {
                                   QMetaObject::invokeMethod(
                                       t, [] {}, Qt::QueuedConnection);
                               },
                               true},
                      WakeCase{"timer", [](QObject* t, QWidget*) { QTimer::singleShot(5, t, [] {}); }, true},
                      WakeCase{"keyPress",
                               [](QObject*, QWidget* w) {
                                   QCoreApplication::postEvent(
                                       w, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
                               },
                               true},
                      WakeCase{"repaint",
                               [](QObject*, QWidget* w) {
                                   QCoreApplication::postEvent(w, new QEvent(QEvent::UpdateRequest));
                               },
                               false},
                      WakeCase{"nothing", [](QObject*, QWidget*) {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// After stopIdle even an outside event posted to an object starts no pass.
TEST_F(IdleTest, StoppedPumpStaysStopped) {
    runner->stopIdle();
    app.counts.clear();
    QObject target;
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    processFor(30);
    EXPECT_TRUE(app.counts.empty());
}

using IdleFrameTest = FrameFixture;

// On the first pass the main frame's toolbar actions get their state from the route before the
// application's OnIdle runs: kCmdNobody, enabled when added, is already disabled when onFirstPass
// reads it.
TEST_F(IdleFrameTest, FirstPassUpdatesTheMainFrameToolbarsBeforeTheApplication) {
    IdleApp app;
    app.passesWanted = 1;
    app.m_pMainWnd = frame.get();
    QToolBar* bar = frame->CreateToolBar(10000, Qt::TopToolBarArea);
    ASSERT_TRUE(frame->AddToolbarGroup(bar, kGroupId));
    QAction* nobody = frame->commandAction(kCmdNobody);
    ASSERT_TRUE(nobody->isEnabled());
    bool enabledAtFirstPass = true;
    app.onFirstPass = [&] { enabledAtFirstPass = nobody->isEnabled(); };

    QtApplication runner(app);
    runner.startIdle();
    ASSERT_TRUE(waitFor([&] { return !runner.idleRunning(); }));
    EXPECT_FALSE(enabledAtFirstPass);
    app.m_pMainWnd = nullptr;
}

// InitInstance makes a main frame that closes itself once the loop runs.
class RunApp : public CWinApp {
public:
    // What InitInstance returns, so a test can take the path where it fails.
    bool initResult = true;
    std::vector<std::string> calls;
    QPointer<CMDIFrameWndQt> frameMade;
    bool InitInstance() override {
        calls.push_back("init");
        auto* f = new CMDIFrameWndQt;
        frameMade = f;
        m_pMainWnd = f;
        f->show();
        // The close is only posted, so the window stays until the loop runs.
        f->PostClose();
        return initResult;
    }
    bool OnIdle(long count) override {
        // Records "idle" once for a stretch of passes, keeping the call list short enough to
        // compare.
        if (calls.back() != "idle") calls.push_back("idle");
        (void)count;
        return false;
    }
    int ExitInstance() override {
        // Records whether the main window was gone by the time ExitInstance ran; 7 lets the tests
        // see run hand back the exit code.
        calls.push_back(m_pMainWnd == nullptr ? "exit without window" : "exit with window");
        return 7;
    }
};

// run calls InitInstance, turns the loop with idle passes until the posted close ends it, then
// calls ExitInstance and returns its code; by then the frame is destroyed.
TEST(QtApplicationRun, RunsInitLoopAndExitAndReturnsTheExitCode) {
    RunApp app;
    QtApplication runner(app);
    EXPECT_EQ(runner.run(), 7);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"init", "idle", "exit without window"}));
    EXPECT_TRUE(app.frameMade.isNull());
}

// When InitInstance returns false, run skips the loop and its idle passes but still calls
// ExitInstance, and the frame made in init is gone all the same.
TEST(QtApplicationRun, FailedInitSkipsTheLoop) {
    RunApp app;
    app.initResult = false;
    QtApplication runner(app);
    EXPECT_EQ(runner.run(), 7);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"init", "exit without window"}));
    EXPECT_TRUE(app.frameMade.isNull());
}

} // namespace

// After runs where init fails and where it succeeds, a new QEventLoop still reaches its own queued
// exit and returns 42, so no run leaves behind a quit that would end the next loop at once.
TEST(QtApplicationRun, LoopsAfterTheProgramsRunAsUsual) {
    for (bool initResult : {false, true}) {
        RunApp app;
        app.initResult = initResult;
        QtApplication runner(app);
        EXPECT_EQ(runner.run(), 7);
    }
    QCoreApplication::processEvents(); // whatever the runs left behind
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] { loop.exit(42); });
    EXPECT_EQ(loop.exec(), 42) << "a loop ended before it ran";
}
