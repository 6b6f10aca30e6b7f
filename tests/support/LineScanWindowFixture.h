#pragma once
// The real program's main window with every document template of a video-capable set-up
// and the image, chart and line-scan views attached, over a settings file, a scripted user
// and a folder of their own: what the line-scan window tests share.

#include <gtest/gtest.h>

#include <memory>

#include "charts/ui/ChartViews.h"
#include "imagedoc/ui/ImageViews.h"
#include "linescan/ZlineScanBaseDoc.h"
#include "linescan/ui/LineScanViews.h"
#include "platform/framework/DocTemplate.h"
#include "platform/profile/ProfileIni.h"
#include "shell/AppContext.h"
#include "shell/ResultDoc.h"
#include "shell/TemplateTable.h"
#include "shell/VantrelApp.h"
#include "shell/res/MainFrameResources.h"
#include "shell/ui/BasicMainFrame.h"
#include "signal/SignalClasses.h"
#include "support/QtEventLoop.h"
#include "support/ScopedProfile.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

class LineScanWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterSignalClasses();
        RegisterMainFrameResources();
        theProfile.WriteString("settings", "directory", (dir.path() + "/").c_str());
        app = std::make_unique<CVantrelApp>();
        frame = std::make_unique<CBasicMainFrame>();
        frame->setMessageWindowClass(std::string());
        ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
        app->m_pMainWnd = frame.get();
        frame->show();
        processFor(0);
        TemplateSwitches switches;
        switches.vantrelEN = 1;
        switches.dynacapEN = 1;
        ASSERT_GT(RegisterDocTemplates(*app, app->context(), switches), 0);
        registerImageViews();
        registerChartViews();
        registerLineScanViews();
        registerMoreViews();
        AttachViewFactories(*app, app->context(), *frame);
    }
    // A test of other windows beside the line scan's registers their views here.
    virtual void registerMoreViews() {}
    void TearDown() override {
        if (app->context().slopeVelocityResults != nullptr)
            app->context().slopeVelocityResults->SetModifiedFlag(false);
        if (app) app->docManager().CloseAllDocuments(false);
        // The live scan's template keeps its documents out of the manager's list.
        if (app->context().linescanTemplate != nullptr)
            app->context().linescanTemplate->CloseAllDocuments(false);
        frame.reset();
        processFor(0);
        ReleaseTemplateHolders(app->context());
        app.reset();
    }

    TempDir dir;
    ScopedProfile profile;
    ScriptedUi script;
    ScopedUi installed{script};
    std::unique_ptr<CVantrelApp> app;
    std::unique_ptr<CBasicMainFrame> frame;
};
