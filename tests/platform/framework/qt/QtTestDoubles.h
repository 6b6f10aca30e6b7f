#pragma once
// Documents, views, a main frame and a fixture shared by the Qt framework
// tests, with the menu, key and toolbar tables they are built from.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/Resources.h"
#include "platform/framework/qt/MDIFrameWndQt.h"
#include "platform/framework/qt/ViewQt.h"
#include "support/QtEventLoop.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

class CChildFrameQt;

// Command and resource ids of the tests, clear of the program's.
enum : unsigned {
    kCmdShared = 40001, // handled by the view and by the frame
    kCmdFrameOnly,
    kCmdViewOnly,
    kCmdChecked, // the view's update handler ticks it
    kCmdNobody,  // no handler anywhere
    kCmdHidden,
};
enum : unsigned {
    kMainMenuId = 50001,
    kMainKeysId = 50002,
    kGroupId = 50003,
    kTemplateId = 50010,      // has a menu and keys of its own
    kPlainTemplateId = 50011, // has neither
};

// Every handler that ran, as "view:<id>" or "frame:<id>".
std::vector<std::string>& handlerLog();

class TestDoc : public CDocument {
    DECLARE_DYNCREATE(TestDoc)
public:
    TestDoc() { ++alive; }
    ~TestDoc() override { --alive; }
    static int alive;
};

class TestView : public CViewQt {
    DECLARE_DYNAMIC(TestView)
    DECLARE_MESSAGE_MAP()
public:
    bool checked = false;
    bool viewOnlyEnabled = true;
    std::vector<unsigned> timers;
    std::vector<bool> activations;

    void OnTimer(unsigned id) override { timers.push_back(id); }
    void OnActivateView(bool activate, CView* activated, CView* deactivated) override {
        activations.push_back(activate);
        CViewQt::OnActivateView(activate, activated, deactivated);
    }
    void OnShared() { handlerLog().push_back("view:" + std::to_string(kCmdShared)); }
    void OnViewOnly() { handlerLog().push_back("view:" + std::to_string(kCmdViewOnly)); }
    void OnUpdateViewOnly(CCmdUI* cmdUI) { cmdUI->Enable(viewOnlyEnabled); }
    void OnChecked() {}
    void OnUpdateChecked(CCmdUI* cmdUI) { cmdUI->SetCheck(checked ? 1 : 0); }
};

class TestFrame : public CMDIFrameWndQt {
    DECLARE_MESSAGE_MAP()
public:
    void OnShared() { handlerLog().push_back("frame:" + std::to_string(kCmdShared)); }
    void OnFrameOnly() { handlerLog().push_back("frame:" + std::to_string(kCmdFrameOnly)); }
};

// Registers the tables below under their ids.
void registerTestResources();

// A shown main frame, a template whose documents open in TestViews, a
// scripted user and a settings file of the test's own.
class FrameFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new document of the template, in its window; the window's frame.
    CChildFrameQt* openDocument(CDocTemplate* t = nullptr);
    TestView* activeView() const;
    // Closes a child as the user would and lets deferred deletes run.
    void closeChild(CChildFrameQt* child);

    TempDir dir;
    ScriptedUi user;
    std::unique_ptr<ScopedUi> scopedUi;
    std::unique_ptr<CDocTemplate> tmpl;
    std::unique_ptr<CDocTemplate> plainTmpl;
    std::unique_ptr<TestFrame> frame;
};
