#pragma once
// The main window with the image template attached to the image view, over a settings
// file, a scripted user and a folder of their own: what the tests of image windows
// opened through their template share.

#include <gtest/gtest.h>

#include <memory>

#include "imagedoc/ZBasicDoc.h"
#include "imagedoc/ui/ZBasicView.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/qt/ViewFactory.h"
#include "shell/AppContext.h"
#include "shell/VantrelApp.h"
#include "shell/res/MainFrameResources.h"
#include "shell/res/commands.h"
#include "shell/ui/BasicMainFrame.h"
#include "support/DocTemplateStrings.h"
#include "support/LogCapture.h"
#include "support/QtEventLoop.h"
#include "support/ScopedProfile.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

class ImageWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterMainFrameResources();
        app = std::make_unique<CVantrelApp>();
        frame = std::make_unique<CBasicMainFrame>();
        frame->setMessageWindowClass(std::string());
        ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
        app->m_pMainWnd = frame.get();
        frame->show();
        app->context().imageTemplate = new CDocTemplate(IDR_IMAGE, kImageDocString, RUNTIME_CLASS(ZBasicDoc));
        app->context().imageTemplate->setContext(&app->context());
        setViewFactory(*app->context().imageTemplate, *frame, [](CDocument& doc) -> CViewQt* {
            return new ZBasicView(dynamic_cast<ZBasicDoc&>(doc));
        });
    }
    void TearDown() override {
        frame.reset();
        processFor(0);
        delete app->context().imageTemplate;
        app.reset();
    }

    TempDir dir;
    ScopedProfile profile;
    ScriptedUi script;
    ScopedUi installed{script};
    LogCapture log;
    std::unique_ptr<CVantrelApp> app;
    std::unique_ptr<CBasicMainFrame> frame;
};
