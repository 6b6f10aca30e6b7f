// Every document type the program registers, with every module on, opens a new window
// that gives its view at least what the view needs to show itself, as far as the MDI
// area has room: no window opens as a bare title bar.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QMdiArea>
#include <QMdiSubWindow>

#include "charts/Tav1Input.h"
#include "charts/ui/ChartViews.h"
#include "imagedoc/AutoFlashControl.h"
#include "imagedoc/ui/ImageViews.h"
#include "linescan/ui/LineScanViews.h"
#include "platform/camera/CameraLayer.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/qt/ViewQt.h"
#include "platform/profile/ProfileIni.h"
#include "platform/sound/Ctav1.h"
#include "platform/sound/SyntheticDoppler.h"
#include "shell/Neighbours.h"
#include "shell/TemplateTable.h"
#include "shell/VantrelApp.h"
#include "shell/res/MainFrameResources.h"
#include "shell/res/commands.h"
#include "shell/ui/BasicMainFrame.h"
#include "shell/ui/ResultsViews.h"
#include "signal/SignalClasses.h"
#include "support/LogCapture.h"
#include "support/QtEventLoop.h"
#include "support/QtTestEnvironment.h"
#include "support/ScopedProfile.h"
#include "support/ScriptedUi.h"
#include "support/SyntheticCameraLibrary.h"
#include "support/TempDir.h"
#include "video/ui/DynamicViews.h"

namespace {

class NewWindows : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSignalClasses();
        RegisterMainFrameResources();
        theProfile.WriteString("settings", "directory", (dir.path() + "/").c_str());
        // A screen-sized main window, so that the area has room for what the views want.
        theProfile.WriteInt("MainWindow", "w", 1600);
        theProfile.WriteInt("MainWindow", "h", 1000);
        camera.settings.width = 640;
        camera.settings.height = 480;
        camera.present = true;
        camera::installCameraLibrary(&camera);
        installCameraControllers();
        installTav1Input(std::make_unique<sound::SyntheticAudioDevice>(sound::SyntheticDopplerSettings{},
                                                                       [] { return 0.0; }));
        ASSERT_TRUE(theTav1->init(1));
        tavEN = vantrelEN = dynacapEN = 1;
        app = std::make_unique<CVantrelApp>();
        app->fgmode = 1;
        app->tavBlock.resize(sound::Ctav1::kBlockSize);
        frame = std::make_unique<CBasicMainFrame>();
        frame->setMessageWindowClass(std::string());
        ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
        app->m_pMainWnd = frame.get();
        frame->show();
        TemplateSwitches switches;
        switches.tavEN = switches.vantrelEN = switches.dynacapEN = switches.fgmode = 1;
        switches.tav1Opened = true;
        // Every row whose document class the program links.
        registered = RegisterDocTemplates(*app, switches);
        ASSERT_GT(registered, 0);
        registerResultsViews();
        registerImageViews();
        registerDynamicViews();
        registerChartViews();
        registerLineScanViews();
        ASSERT_EQ(AttachViewFactories(*app, *frame), registered);
    }
    void TearDown() override {
        if (app) app->docManager().CloseAllDocuments(false);
        if (theLinescanTemplate != nullptr) theLinescanTemplate->CloseAllDocuments(false);
        frame.reset();
        processFor(0);
        ReleaseTemplateHolders();
        app.reset();
        closeTav1Input();
        camera::installCameraLibrary(nullptr);
        theCameraControllers = nullptr;
    }

    TempDir dir;
    ScopedProfile profile;
    ScriptedUi script;
    ScopedUi installed{script};
    LogCapture log;
    SyntheticLibrary camera;
    int registered = 0;
    std::unique_ptr<CVantrelApp> app;
    std::unique_ptr<CBasicMainFrame> frame;
};

TEST_F(NewWindows, EveryDocumentTypeOpensAWindowNoSmallerThanItsView) {
    std::vector<CDocTemplate*> templates = app->docManager().templates();
    if (theLinescanTemplate != nullptr) templates.push_back(theLinescanTemplate);
    ASSERT_EQ(templates.size(), size_t(registered));
    const QSize area = frame->mdiArea()->viewport()->size();
    for (CDocTemplate* t : templates) {
        ASSERT_NE(t, nullptr);
        const std::string name = t->documentClass()->m_lpszClassName;
        CDocument* doc = t->OpenDocumentFile(std::string());
        ASSERT_NE(doc, nullptr) << name;
        ASSERT_EQ(doc->views().size(), 1u) << name;
        auto* view = dynamic_cast<CViewQt*>(doc->views().front());
        ASSERT_NE(view, nullptr) << name;
        auto* window = dynamic_cast<QMdiSubWindow*>(view->GetParentFrame());
        ASSERT_NE(window, nullptr) << name;
        processFor(0);
        EXPECT_TRUE(window->isVisible()) << name;
        EXPECT_EQ(frame->mdiArea()->activeSubWindow(), window) << name;
        const QSize need = view->sizeHint().expandedTo(view->minimumSizeHint());
        ASSERT_TRUE(need.isValid()) << name << " says nothing of its size";
        const QSize room = area - (window->size() - view->size());
        EXPECT_GE(view->width(), std::min(need.width(), room.width())) << name;
        EXPECT_GE(view->height(), std::min(need.height(), room.height())) << name;
        // Each view's own content too: a view is often only a frame round one widget.
        for (const QWidget* part : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (part->isWindow() || !part->isVisible()) continue;
            const QSize least = part->minimumSizeHint();
            if (!least.isValid()) continue;
            EXPECT_GE(part->width(), std::min(least.width(), room.width()))
                << name << " " << part->objectName().toStdString();
            EXPECT_GE(part->height(), std::min(least.height(), room.height()))
                << name << " " << part->objectName().toStdString();
        }
    }
}

} // namespace
