#pragma once
// The program as it starts with every module on: the main window with all its toolbars, every
// document template with its views, a synthetic camera and a synthetic instrument input.

#include <gtest/gtest.h>

#include <memory>

#include "charts/Tav1Input.h"
#include "charts/ui/ChartViews.h"
#include "imagedoc/AutoFlashControl.h"
#include "imagedoc/ui/ImageViews.h"
#include "linescan/ui/LineScanViews.h"
#include "platform/camera/CameraLayer.h"
#include "platform/framework/DocTemplate.h"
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
#include "support/ScopedProfile.h"
#include "support/ScriptedUi.h"
#include "support/SyntheticCameraLibrary.h"
#include "support/TempDir.h"
#include "video/ui/DynamicViews.h"

class EveryWindowFixture : public ::testing::Test {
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
        app = std::make_unique<CVantrelApp>();
        app->context().modules = {.tavEN = 1, .vantrelEN = 1, .dynacapEN = 1};
        installCameraControllers(app->context());
        tav1Input.useDevice(std::make_unique<sound::SyntheticAudioDevice>(sound::SyntheticDopplerSettings{},
                                                                          [] { return 0.0; }));
        app->context().tav1 = &tav1Input;
        ASSERT_TRUE(app->context().tav1->init(1));
        app->fgmode = 1;
        frame = std::make_unique<CBasicMainFrame>();
        frame->setMessageWindowClass(std::string());
        ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
        app->m_pMainWnd = frame.get();
        frame->show();
        TemplateSwitches switches;
        switches.tavEN = switches.vantrelEN = switches.dynacapEN = switches.fgmode = 1;
        switches.tav1Opened = true;
        // Every row whose document class the program links.
        registered = RegisterDocTemplates(*app, app->context(), switches);
        ASSERT_GT(registered, 0);
        registerResultsViews();
        registerImageViews();
        registerDynamicViews();
        registerChartViews();
        registerLineScanViews();
        ASSERT_EQ(AttachViewFactories(*app, app->context(), *frame), registered);
    }
    void TearDown() override {
        if (app) app->docManager().CloseAllDocuments(false);
        if (app->context().linescanTemplate != nullptr)
            app->context().linescanTemplate->CloseAllDocuments(false);
        frame.reset();
        processFor(0);
        ReleaseTemplateHolders(app->context());
        app.reset();
        camera::installCameraLibrary(nullptr);
    }

    // Every window closed, the live line scan's too (its template keeps it out of the list).
    void closeEverything() {
        app->docManager().CloseAllDocuments(false);
        if (app->context().linescanTemplate != nullptr)
            app->context().linescanTemplate->CloseAllDocuments(false);
        processFor(0);
    }

    TempDir dir;
    ScopedProfile profile;
    ScriptedUi script;
    ScopedUi installed{script};
    LogCapture log;
    SyntheticLibrary camera;
    int registered = 0;
    // The windows' own instrument input, installed into the application object's context.
    Tav1Input tav1Input;
    std::unique_ptr<CVantrelApp> app;
    std::unique_ptr<CBasicMainFrame> frame;
};
