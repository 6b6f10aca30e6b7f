#pragma once
// The application with its main window and the chart templates that the module switches
// allow, each with its windows, over a settings file, a scripted user and a folder of their
// own: what the tests of chart windows opened through their templates share.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "charts/Tav1Input.h"
#include "charts/ui/ChartViews.h"
#include "platform/framework/DocTemplate.h"
#include "platform/profile/ProfileIni.h"
#include "platform/sound/Ctav1.h"
#include "platform/sound/SyntheticDoppler.h"
#include "shell/Neighbours.h"
#include "shell/Settings.h"
#include "shell/TemplateTable.h"
#include "shell/VantrelApp.h"
#include "shell/res/MainFrameResources.h"
#include "shell/res/commands.h"
#include "shell/ui/BasicMainFrame.h"
#include "signal/DopplerSettings.h"
#include "signal/SignalClasses.h"
#include "support/LogCapture.h"
#include "support/QtEventLoop.h"
#include "support/ScopedProfile.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

class ChartWindowFixture : public ::testing::Test {
protected:
    // beforeFrame runs once the application object exists, before the main window is made.
    void startShell(const TemplateSwitches& switches, const std::function<void()>& beforeFrame = {}) {
        RegisterSignalClasses();
        RegisterMainFrameResources();
        theProfile.WriteString("settings", "directory", (dir.path() + "/").c_str());
        app = std::make_unique<CVantrelApp>();
        if (beforeFrame) beforeFrame();
        frame = std::make_unique<CBasicMainFrame>();
        frame->setMessageWindowClass(std::string());
        ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
        app->m_pMainWnd = frame.get();
        frame->show();
        // The offscreen platform activates every window it shows, the status box shown
        // after its frame among them; a window manager leaves the frame active.
        processFor(0);
        frame->activateWindow();
        processFor(0);
        ASSERT_GT(RegisterDocTemplates(*app, app->context(), switches), 0);
        registerChartViews();
        AttachViewFactories(*app, app->context(), *frame);
    }
    // The imaging program's templates, the chart's among them.
    void startImagingShell() {
        TemplateSwitches switches;
        switches.vantrelEN = 1;
        startShell(switches);
        ASSERT_NE(app->context().chartTemplate, nullptr);
    }
    // The instrument input opened at start-up on the synthetic Doppler source, on the given
    // clock, with the templates the switches allow besides.
    void startWithSyntheticInput(TemplateSwitches switches, std::function<double()> clock) {
        switches.tavEN = 1;
        switches.tav1Opened = true;
        startShell(switches, [&] {
            app->context().modules.tavEN = 1;
            tav1Input.useDevice(std::make_unique<sound::SyntheticAudioDevice>(
                sound::SyntheticDopplerSettings{}, std::move(clock)));
            app->context().tav1 = &tav1Input;
            ASSERT_TRUE(app->context().tav1->init(1));
        });
    }
    // The program's modeless windows, which keep the dialogs the chart windows open.
    ModelessWindows* modeless() { return &app->context().modeless; }
    void TearDown() override {
        if (app) app->docManager().CloseAllDocuments(false);
        frame.reset();
        processFor(0);
        ReleaseTemplateHolders(app->context());
        app.reset();
        // The source's clock may be the test's: the input forgets it.
        tav1Input.useDevice(nullptr);
    }

    TempDir dir;
    ScopedProfile profile;
    ScriptedUi script;
    ScopedUi installed{script};
    LogCapture log;
    // The charts' own instrument input, installed into the application object's context.
    Tav1Input tav1Input;
    std::unique_ptr<CVantrelApp> app;
    std::unique_ptr<CBasicMainFrame> frame;
};
