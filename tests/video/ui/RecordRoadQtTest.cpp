// Recording a sequence through the real program, offscreen, on the synthetic camera: a new
// examination's live window runs, Record sequence (F12) makes the recording window and
// records to disc; the full movie stops the recording from the idle pass, which saves the
// sequence into the examination with its results row; F12 then records again, and F12
// stops that one. The live window is in front while it records, the recorded sequence
// once it stops.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>

#include "imagecore/Movie.h"
#include "imagedoc/ui/ImageViews.h"
#include "platform/base/Log.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/qt/QtApplication.h"
#include "platform/profile/ProfileIni.h"
#include "shell/AppContext.h"
#include "shell/DbStatement.h"
#include "shell/Neighbours.h"
#include "shell/Settings.h"
#include "shell/SubjectExam.h"
#include "shell/res/commands.h"
#include "shell/ui/BasicMainFrame.h"
#include "shell/ui/StatusDlg.h"
#include "shell/ui/VantrelAppUi.h"
#include "support/IpcTestSupport.h"
#include "support/LogCapture.h"
#include "support/ProgramRoad.h"
#include "support/QtEventLoop.h"
#include "support/QtTestEnvironment.h"
#include "support/ScopedProfile.h"
#include "support/ScriptedUi.h"
#include "support/SyntheticCameraLibrary.h"
#include "support/TempDir.h"
#include "video/DynaRecDoc.h"
#include "video/ui/DynamicViews.h"
#include "video/ui/ZZcytoView.h"

namespace {

std::vector<std::string> withExtension(const std::string& folder, const std::string& ext) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().extension() == ext) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

ZZcytoDoc* recordingDoc(CVantrelApp& app) {
    return dynamic_cast<ZZcytoDoc*>(app.context().recordingDoc);
}

QMdiSubWindow* windowOf(CView* view) {
    return view != nullptr ? dynamic_cast<QMdiSubWindow*>(view->GetParentFrame()) : nullptr;
}

// The program's message sockets in a folder of the test's own, away from other tests and
// from a program the user runs; its settings, user and log the test's own.
class RecordRoad : public ::testing::Test {
protected:
    void SetUp() override { runtime.makeFolder(); }

    ipctest::RuntimeDir runtime;
    TempDir dir;
    ScopedProfile profile;
    ScriptedUi script;
    ScopedUi installed{script};
    LogCapture log;
    ProgramRoad road;
};

TEST_F(RecordRoad, F12RecordsIntoTheExaminationAndAFullMovieStopsItself) {
    road.installCamera(160, 120);
    registerDynamicViews();

    road.start(dir, script, VANTREL_RES_DIR);
    ASSERT_NE(road.frame, nullptr);
    CBasicMainFrame* frame = road.frame;
    std::unique_ptr<RoadApp>& app = road.app;
    ASSERT_TRUE(waitFor(
        [&] {
            const AppContext& ctx = road.app->context();
            return ctx.liveView != nullptr && ctx.cameraDriver != nullptr && ctx.cameraDriver->fgIsGrabbing();
        },
        10000));
    const std::string exam = road.exam();
    ASSERT_EQ(theRecordSettings.recorddir, exam);
    ASSERT_NE(app->context().cytoTemplate, nullptr);

    // Eight frames, no loop: the recording ends by itself.
    theProfile.WriteInt("Dynamic settings", "no of frames", 8);
    theProfile.WriteInt("Dynamic settings", "loop", 0);
    theRecordSettings.basename = "road";
    frame->SyncRecordBar(true);
    frame->SendCommand(ID_CONTROLS_RECORD_SEQUENCE);
    ZZcytoDoc* rec = recordingDoc(*road.app);
    ASSERT_NE(rec, nullptr);
    ASSERT_EQ(rec->views().size(), 1u);
    EXPECT_NE(dynamic_cast<ZZcytoView*>(rec->views().front()), nullptr);
    EXPECT_TRUE(rec->IsRecording());
    // The live window is in front while it records; the recorded sequence once it stops,
    // not exactly over the live window.
    QMdiSubWindow* liveWindow = windowOf(dynamic_cast<CView*>(road.app->context().liveView));
    QMdiSubWindow* recWindow = windowOf(rec->views().front());
    ASSERT_NE(liveWindow, nullptr);
    ASSERT_NE(recWindow, nullptr);
    EXPECT_EQ(frame->mdiArea()->activeSubWindow(), liveWindow);
    EXPECT_TRUE(waitFor([&] { return !rec->IsRecording(); }, 20000)) << "the full movie did not stop it";
    processFor(0);
    EXPECT_EQ(frame->mdiArea()->activeSubWindow(), recWindow);
    EXPECT_EQ(frame->mdiArea()->subWindowList(QMdiArea::StackingOrder).back(), recWindow);
    // The camera fills this movie: the window offers no File/Import.
    EXPECT_FALSE(frame->QueryCommand(ID_FILE_IMPORT).m_bEnabled);
    EXPECT_NE(recWindow->pos(), liveWindow->pos());

    std::vector<std::string> saved = withExtension(exam, ".dvt");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved.front().rfind("road-", 0), 0u) << saved.front();
    EXPECT_EQ(withExtension(exam, ".mve").size(), 1u);
    EXPECT_EQ(rec->GetTitle(), exam + "/" + saved.front());
    {
        DbStatement row(app->db, "SELECT filename FROM results WHERE examid=?1;");
        row.bindInt(1, app->examId);
        ASSERT_TRUE(row.stepRow());
        EXPECT_EQ(row.columnText(0), saved.front());
        EXPECT_FALSE(row.stepRow()) << "one row";
    }
    {
        CDynaCapDoc back;
        back.m_bAutoDelete = false;
        ASSERT_TRUE(back.OnOpenDocument(exam + "/" + saved.front()));
        ASSERT_EQ(back.Movie()->frameCount(), 8);
        EXPECT_EQ(back.Movie()->setCurrentFrame(7)->width(), 160);
        EXPECT_EQ(back.m_examId, app->examId);
    }

    // The live window stopped with the recording; F12 starts it and a new recording in the
    // same window, and F12 again stops that one.
    theProfile.WriteInt("Dynamic settings", "loop", 1);
    rec->m_movie->setContinuous(true);
    frame->SendCommand(ID_CONTROLS_RECORD_SEQUENCE);
    EXPECT_EQ(recordingDoc(*road.app), rec);
    EXPECT_TRUE(rec->IsRecording());
    EXPECT_TRUE(waitFor([&] { return rec->Movie()->frameCount() >= 3; }, 20000));
    EXPECT_EQ(frame->mdiArea()->activeSubWindow(), liveWindow);
    frame->SendCommand(ID_CONTROLS_RECORD_SEQUENCE);
    EXPECT_FALSE(rec->IsRecording());
    EXPECT_EQ(withExtension(exam, ".dvt").size(), 2u);
    EXPECT_EQ(frame->mdiArea()->activeSubWindow(), recWindow);

    frame->OnCloseAll();
    processFor(0);
    EXPECT_EQ(road.app->context().recordingDoc, nullptr);
    road.shutDown();
}

// "fps=12.5" as 12.5; "mm:ss" as seconds.
double readoutNumber(const std::string& line) {
    return std::atof(line.substr(line.find('=') + 1).c_str());
}
int readoutSeconds(const std::string& line) {
    const size_t colon = line.find(':');
    const char* seconds = colon == std::string::npos ? line.c_str() : line.c_str() + colon + 1;
    return std::atoi(line.c_str()) * 60 + std::atoi(seconds);
}

// Recordings in a small work area: the status box's readouts go on through a recording's
// start (no negative display rate, no time going back), the recording's window says what
// it holds instead of an empty panel with a scroll bar, and every recorded sequence's
// window opens inside the area and within the live window, so that nothing of it is left
// beyond the live window when that comes back to the front for the next recording.
TEST_F(RecordRoad, RecordingsKeepTheReadoutsAndOpenInsideASmallWorkArea) {
    road.installCamera(640, 480);
    registerDynamicViews();
    road.extraDefaults = "\n[MainWindow]\nw=760\nh=520\n";
    road.start(dir, script, VANTREL_RES_DIR);
    ASSERT_NE(road.frame, nullptr);
    CBasicMainFrame* frame = road.frame;
    ASSERT_TRUE(waitFor(
        [&] {
            const AppContext& ctx = road.app->context();
            return ctx.liveView != nullptr && ctx.cameraDriver != nullptr && ctx.cameraDriver->fgIsGrabbing();
        },
        10000));
    const QRect area(QPoint(0, 0), frame->mdiArea()->viewport()->size());
    ASSERT_LT(area.height(), 480);
    QMdiSubWindow* liveWindow = windowOf(dynamic_cast<CView*>(road.app->context().liveView));
    ASSERT_NE(liveWindow, nullptr);
    frame->MDIActivate(dynamic_cast<CMDIChildWnd*>(liveWindow));
    ASSERT_NE(theStatusBox, nullptr);
    // Live for a few seconds, so that a clock started again would show.
    ASSERT_TRUE(waitFor([] { return readoutSeconds(theStatusBox->GetLine(8)) >= 2; }, 10000))
        << theStatusBox->GetLine(8);

    theProfile.WriteInt("Dynamic settings", "loop", 1);
    theRecordSettings.basename = "small";
    frame->SyncRecordBar(true);
    const auto recordAndLook = [&](const char* what) {
        int seconds = readoutSeconds(theStatusBox->GetLine(8));
        frame->SendCommand(ID_CONTROLS_RECORD_SEQUENCE);
        ZZcytoDoc* rec = recordingDoc(*road.app);
        ASSERT_NE(rec, nullptr) << what;
        ASSERT_TRUE(rec->IsRecording()) << what;
        auto* view = dynamic_cast<ZZcytoView*>(rec->views().front());
        ASSERT_NE(view, nullptr) << what;
        // Two status readouts and more, while the recording runs.
        for (int tick = 0; tick < 15; ++tick) {
            processFor(100);
            const std::string fps = theStatusBox->GetLine(4), time = theStatusBox->GetLine(8);
            ASSERT_EQ(fps.rfind("fps=", 0), 0u) << what << ": " << fps;
            EXPECT_GE(readoutNumber(fps), 0.0) << what << ": " << fps;
            EXPECT_GE(readoutSeconds(time), seconds) << what << ": " << time;
            seconds = readoutSeconds(time);
        }
        EXPECT_TRUE(view->frameScrollBar()->isHidden()) << what;
        // Its title in dark letters on the window's ground.
        const QImage shown = view->grab().toImage();
        int letters = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb p = shown.pixel(x, y);
                letters += qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qRed(p) < 96;
            }
        EXPECT_GT(letters, 50) << what << ": the window shows nothing";
        frame->SendCommand(ID_CONTROLS_RECORD_SEQUENCE);
        ASSERT_FALSE(rec->IsRecording()) << what;
        processFor(0);
        QMdiSubWindow* recWindow = windowOf(view);
        ASSERT_NE(recWindow, nullptr) << what;
        EXPECT_TRUE(view->frameScrollBar()->isVisible()) << what;
        const QRect r = recWindow->geometry(), live = liveWindow->geometry();
        EXPECT_TRUE(area.contains(r)) << what << " at " << r.x() << "," << r.y() << " " << r.width() << "x"
                                      << r.height() << " in " << area.width() << "x" << area.height();
        EXPECT_NE(r.topLeft(), live.topLeft()) << what;
        EXPECT_TRUE(live.contains(r)) << what << " at " << r.x() << "," << r.y() << " " << r.width() << "x"
                                      << r.height() << " over " << live.width() << "x" << live.height();
    };
    recordAndLook("the first recording");
    recordAndLook("the second recording");
    // A new window for the next one.
    ZZcytoDoc* first = recordingDoc(*road.app);
    ASSERT_NE(first, nullptr);
    first->OnCloseDocument();
    processFor(0);
    ASSERT_EQ(road.app->context().recordingDoc, nullptr);
    frame->MDIActivate(dynamic_cast<CMDIChildWnd*>(liveWindow));
    recordAndLook("a recording in a new window");

    frame->OnCloseAll();
    processFor(0);
    road.shutDown();
}

} // namespace
