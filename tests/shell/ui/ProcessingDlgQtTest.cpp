// The "Processing" window on Qt, alone and behind the progress window holder.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "platform/framework/ProgressWindow.h"
#include "platform/framework/qt/QtUi.h"
#include "shell/ui/ProcessingDlg.h"
#include "support/QtTestEnvironment.h"
#include "support/ScriptedUi.h"

namespace {

QLabel* messageOf(QDialog* w) {
    return w->findChild<QLabel*>("message");
}
QPushButton* stopOf(QDialog* w) {
    return w->findChild<QPushButton*>("stop");
}

// Counts how often the window object is destroyed.
int* countDestruction(QDialog* w) {
    auto* count = new int(0);
    QObject::connect(w, &QObject::destroyed, [count] { ++*count; });
    return count;
}

using ProcessingDlgQt = ::testing::Test;

TEST_F(ProcessingDlgQt, OpensModelessWithCaptionEmptyMessageAndStop) {
    CProcessingDlg dlg("Averaging frames");
    QDialog* w = dlg.window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(w->windowTitle(), "Averaging frames");
    ASSERT_NE(messageOf(w), nullptr);
    EXPECT_EQ(messageOf(w)->text(), "");
    ASSERT_NE(stopOf(w), nullptr);
    EXPECT_EQ(stopOf(w)->text(), "Stop");
    EXPECT_FALSE(w->findChild<QProgressBar*>()->isVisible());
    EXPECT_EQ(dlg.stopFlag(), 0);
    EXPECT_FALSE(dlg.Stopped());

    dlg.SetText("frame 3 <of> 10");
    EXPECT_EQ(messageOf(w)->text(), "frame 3 <of> 10");
    EXPECT_EQ(messageOf(w)->textFormat(), Qt::PlainText);
    EXPECT_EQ(dlg.message(), "frame 3 <of> 10");

    // A range brings up the bar.
    dlg.SetRange(0, 10);
    dlg.SetPos(4);
    EXPECT_TRUE(w->findChild<QProgressBar*>()->isVisible());
    EXPECT_EQ(w->findChild<QProgressBar*>()->value(), 4);
}

struct StopCase {
    const char* how;
    std::function<void(QDialog*)> press;
};

TEST_F(ProcessingDlgQt, StopTakesTheWindowDownOnceAndKeepsTheFlag) {
    const StopCase cases[] = {
        {"Stop button", [](QDialog* w) { stopOf(w)->click(); }},
        {"Escape",
         [](QDialog* w) {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(w, &esc);
         }},
        {"close box", [](QDialog* w) { w->close(); }},
    };
    for (const StopCase& c : cases) {
        auto dlg = std::make_unique<CProcessingDlg>("Processing");
        QDialog* w = dlg->window();
        std::unique_ptr<int> destroyed(countDestruction(w));
        dlg->SetText("before");

        c.press(w);
        EXPECT_EQ(dlg->stopFlag(), 1) << c.how;
        EXPECT_FALSE(w->isVisible()) << c.how;
        // A message before anyone polled must not bring the stopped window back.
        dlg->SetText("after");
        EXPECT_FALSE(w->isVisible()) << c.how;
        EXPECT_EQ(dlg->message(), "before") << c.how;

        EXPECT_TRUE(dlg->Stopped()) << c.how;
        EXPECT_EQ(dlg->window(), nullptr) << c.how;
        EXPECT_EQ(*destroyed, 1) << c.how;
        dlg->SetText("later");
        EXPECT_EQ(dlg->message(), "before") << c.how;
        dlg.reset();
        EXPECT_EQ(*destroyed, 1) << c.how;
    }
}

TEST_F(ProcessingDlgQt, DeletedBeforeAnyoneAskedDestroysTheWindowOnce) {
    // Stop pressed, then the holder closes at once: the window waits for its
    // deferred delete, which must not run a second time.
    auto dlg = std::make_unique<CProcessingDlg>("Processing");
    std::unique_ptr<int> destroyed(countDestruction(dlg->window()));
    stopOf(dlg->window())->click();
    dlg.reset();
    EXPECT_EQ(*destroyed, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(*destroyed, 1);
}

TEST_F(ProcessingDlgQt, WindowGoneWithoutStopCountsAsStopped) {
    CProcessingDlg dlg("Processing");
    delete dlg.window(); // as when its owner goes
    EXPECT_TRUE(dlg.Stopped());
}

TEST_F(ProcessingDlgQt, OverAModalDialogItBelongsToItAndIsModalItself) {
    // Work a modal dialog starts: the window must come above the dialog and take the
    // input, or its Stop could not be pressed and the dialog would take clicks meanwhile.
    QDialog modal;
    bool checked = false;
    QTimer::singleShot(0, &modal, [&] {
        CProcessingDlg dlg("Listing /cyto");
        QDialog* w = dlg.window();
        EXPECT_EQ(w->parentWidget(), &modal);
        EXPECT_TRUE(w->isModal());
        EXPECT_EQ(QApplication::activeModalWidget(), w);
        stopOf(w)->click();
        EXPECT_TRUE(dlg.Stopped());
        checked = true;
        modal.reject();
    });
    modal.exec();
    EXPECT_TRUE(checked);
}

// QtUi handing out the Processing window, as the program should.
class ProcessingUi : public QtUi {
public:
    std::unique_ptr<Progress> OpenProgress(const std::string& caption) override {
        return CProcessingDlg::Open(caption);
    }
};

QDialog* processingWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "Processing" && w->isVisible()) return qobject_cast<QDialog*>(w);
    return nullptr;
}

TEST_F(ProcessingDlgQt, ProgressWindowSeesStopWhenItLetsEventsRun) {
    ProcessingUi qtUi;
    ScopedUi installed(qtUi);
    CProgressWindow progress;
    progress.Open("Movement correction");
    QDialog* w = processingWindow();
    ASSERT_NE(w, nullptr);
    std::unique_ptr<int> destroyed(countDestruction(w));
    EXPECT_EQ(w->windowTitle(), "Movement correction");

    EXPECT_FALSE(progress.Message("frame %d", 1));
    EXPECT_EQ(messageOf(w)->text(), "frame 1");

    // The user's click waits in the queue until the work lets events run.
    QMetaObject::invokeMethod(stopOf(w), "click", Qt::QueuedConnection);
    EXPECT_EQ(*destroyed, 0);
    EXPECT_TRUE(progress.Message("frame %d", 2));
    EXPECT_EQ(processingWindow(), nullptr);
    EXPECT_EQ(*destroyed, 1);
    EXPECT_TRUE(progress.IsStopped());

    progress.Close();
    EXPECT_EQ(*destroyed, 1);
    EXPECT_TRUE(progress.IsStopped());
}

TEST_F(ProcessingDlgQt, ProgressWindowCloseTakesAnOpenWindowDown) {
    ProcessingUi qtUi;
    ScopedUi installed(qtUi);
    CProgressWindow progress;
    progress.Open("Export");
    QDialog* w = processingWindow();
    ASSERT_NE(w, nullptr);
    std::unique_ptr<int> destroyed(countDestruction(w));
    progress.Close();
    EXPECT_EQ(*destroyed, 1);
    EXPECT_EQ(processingWindow(), nullptr);
}

} // namespace
