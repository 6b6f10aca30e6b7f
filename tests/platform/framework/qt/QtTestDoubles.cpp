/*
 * Builds the doubles the Qt framework tests share and the fixture that wires them up. The static
 * menu, key and toolbar tables are registered under the test ids by registerTestResources; the
 * TestView and TestFrame command handlers append to one process-wide log. FrameFixture::SetUp
 * points the profile at a settings file in the test's temp dir, installs the scripted user,
 * registers the tables, clears the log, shows a 1000x800 TestFrame with the main menu and keys,
 * and makes two templates whose documents open in TestViews inside that frame. TearDown takes
 * these down in reverse, the frame first.
 */
#include "QtTestDoubles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>

#include "platform/framework/qt/ChildFrameQt.h"
#include "platform/framework/qt/ViewFactory.h"
#include "platform/profile/ProfileIni.h"
#include "shell/res/commands.h"
#include "support/QtTestEnvironment.h"

namespace {

// Each popup is closed by its own end(), so "&More" nests inside "&Test". The "\t" text after a
// label is the shortcut shown, and it matches kMainKeys for kCmdShared and kCmdFrameOnly.
const MenuEntry kMainMenu[] = {
    menu::popup("&Test"),
    menu::item(kCmdShared, "&Shared\tCtrl+Shift+S"),
    menu::item(kCmdFrameOnly, "&Frame only\tF4"),
    menu::separator(),
    menu::popup("&More"),
    menu::item(kCmdChecked, "&Checked"),
    menu::item(kCmdNobody, "&Nobody"),
    menu::item(kCmdViewOnly, "&View only"),
    menu::end(),
    menu::end(),
    menu::popup("&Window"),
    menu::item(ID_WINDOW_NEW, "&Duplicate Window"),
    menu::item(ID_WINDOW_CASCADE, "&Cascade"),
    menu::end(),
};

// Registered under kTemplateId as the template's own menu; kCmdShared is the same command id as in
// the main menu but carries a different label.
const MenuEntry kDocMenu[] = {
    menu::popup("&Document"),
    menu::item(kCmdViewOnly, "&View only"),
    menu::item(kCmdShared, "Shared, named otherwise"),
    menu::end(),
};

// Two keys, F4 and Shift+F5, both map to kCmdFrameOnly, so one command can have several
// accelerators.
const Accelerator kMainKeys[] = {
    {"Ctrl+Shift+S", kCmdShared},
    {"F4", kCmdFrameOnly},
    {"Shift+F5", kCmdFrameOnly},
};

// The keys of the template's windows: one of the window's keys taken for
// another command.
const Accelerator kChildKeys[] = {
    {"F8", kCmdViewOnly},
    {"F4", kCmdShared},
};

// One button per kind: plain, checkbox, hidden, and kCmdNobody with a null tip and no handler
// anywhere.
const ToolbarButton kGroup[] = {
    {kCmdShared, "shared tip"},
    {kCmdChecked, "checked tip", TBBS_CHECKBOX},
    {kCmdHidden, "hidden tip", TBBS_HIDDEN},
    {kCmdNobody, nullptr},
};

} // namespace

// Function-local static, built on first call and shared by every test in the process;
// FrameFixture::SetUp clears it so each test sees only its own handlers.
std::vector<std::string>& handlerLog() {
    static std::vector<std::string> log;
    return log;
}

// Count of TestDoc objects constructed minus those destroyed, so a test can see whether closing
// windows really deleted their documents.
int TestDoc::alive = 0;
// Lets a template create TestDoc from RUNTIME_CLASS(TestDoc), as both fixture templates do.
IMPLEMENT_DYNCREATE(TestDoc, CDocument)
IMPLEMENT_DYNAMIC(TestView, CView)

BEGIN_MESSAGE_MAP(TestView, CViewQt)
ON_COMMAND(kCmdShared, OnShared)
ON_COMMAND(kCmdViewOnly, OnViewOnly)
ON_UPDATE_COMMAND_UI(kCmdViewOnly, OnUpdateViewOnly)
ON_COMMAND(kCmdChecked, OnChecked)
ON_UPDATE_COMMAND_UI(kCmdChecked, OnUpdateChecked)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(TestFrame, CMDIFrameWndQt)
ON_COMMAND(kCmdShared, OnShared)
ON_COMMAND(kCmdFrameOnly, OnFrameOnly)
END_MESSAGE_MAP()

void registerTestResources() {
    // ASSERT_TRUE in a void function returns early on failure, so a menu rejected as malformed
    // leaves the tables after it unregistered.
    ASSERT_TRUE(registerMenu(kMainMenuId, kMainMenu));
    ASSERT_TRUE(registerMenu(kTemplateId, kDocMenu));
    // kTemplateId names both the template's menu and its keys, so one id picks up both for that
    // template's windows.
    registerAccelerators(kMainKeysId, kMainKeys);
    registerAccelerators(kTemplateId, kChildKeys);
    registerToolbarGroup(kGroupId, kGroup);
}

void FrameFixture::SetUp() {
    // A settings file of the test's own, so window placements written by one test never reach
    // another.
    theProfile.SetPath(dir.file("settings.ini"));
    scopedUi = std::make_unique<ScopedUi>(user);
    // Runs in every SetUp; registering under an id already used replaces the earlier table.
    registerTestResources();
    handlerLog().clear();
    // Created after the resources are registered, because LoadFrameMenu and LoadAccelTable look
    // their tables up by id.
    frame = std::make_unique<TestFrame>();
    frame->resize(1000, 800);
    ASSERT_TRUE(frame->LoadFrameMenu(kMainMenuId));
    ASSERT_TRUE(frame->LoadAccelTable(kMainKeysId));
    frame->show();
    // tmpl uses kTemplateId, which has a menu and keys; plainTmpl uses kPlainTemplateId, which has
    // neither.
    tmpl = std::make_unique<CDocTemplate>(kTemplateId, "\nTest\nTest\nTest files (*.tst)\n.tst\n\n",
                                          RUNTIME_CLASS(TestDoc));
    plainTmpl =
        std::make_unique<CDocTemplate>(kPlainTemplateId, "\nPlain\nPlain\n\n\n\n", RUNTIME_CLASS(TestDoc));
    // Both templates build a TestView inside this frame; single tests replace the factory of tmpl
    // to open other view classes.
    for (CDocTemplate* t : {tmpl.get(), plainTmpl.get()})
        setViewFactory(*t, *frame, [](CDocument&) { return new TestView; });
}

void FrameFixture::TearDown() {
    frame.reset(); // its windows close their documents
    // Runs the pending events, so deferred deletes of the closed windows and their documents
    // happen while the templates still exist.
    processFor(0);
    tmpl.reset();
    plainTmpl.reset();
    // The scripted user goes last, after everything that could still ask it something.
    scopedUi.reset();
}

CChildFrameQt* FrameFixture::openDocument(CDocTemplate* t) {
    // A null template means tmpl; the document is opened with an empty path.
    CDocument* doc = (t != nullptr ? t : tmpl.get())->OpenDocumentFile(std::string());
    // Null when no document came back or it has no view.
    if (doc == nullptr || doc->views().empty()) return nullptr;
    // The child window is the parent frame of the document's first view; dynamic_cast gives null
    // if that frame is not a CChildFrameQt.
    return dynamic_cast<CChildFrameQt*>(doc->views().front()->GetParentFrame());
}

TestView* FrameFixture::activeView() const {
    // Null when the frame has no active view or it is not a TestView.
    return dynamic_cast<TestView*>(frame->GetActiveView());
}

void FrameFixture::closeChild(CChildFrameQt* child) {
    child->close();
    // close() only starts the closing; processing events lets the deferred deletes run before the
    // caller checks what remains.
    processFor(0);
}
