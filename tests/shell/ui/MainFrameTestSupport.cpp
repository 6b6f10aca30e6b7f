/*
 * Supports the main-frame tests with a fixture and fakes of the windows around the frame. SetUp
 * points the profile at an ini file in the fixture's directory, registers the frame's resources,
 * clears the shared log and builds a fresh application with the fixture's camera as its driver.
 * loadFrame and makeFrame then copy the chosen module switches into the application before the
 * frame is built, so writeSettings must run before them. The fake documents put themselves into
 * the application context when their context is set and take themselves out when destroyed, and
 * each fake appends what it was asked to do to one log that tests read back. TearDown destroys the
 * frame first, then the templates, then the application.
 */
#include "MainFrameTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QToolBar>

#include "platform/profile/ProfileIni.h"
#include "shell/AppContext.h"
#include "shell/Settings.h"
#include "shell/res/MainFrameResources.h"
#include "shell/res/commands.h"
#include "shell/ui/StatusDlg.h"
#include "support/QtTestEnvironment.h"

// One log shared by every fake, as a function-local static; SetUp clears it so each test sees only
// its own entries.
std::vector<std::string>& neighbourLog() {
    static std::vector<std::string> log;
    return log;
}

intptr_t FakeLiveView::OnFreezeSaveMessage(const std::string* path, intptr_t lParam) {
    // A null path is logged as "(default)" so a save without a path can still be told apart.
    // lParam is handed back unchanged.
    saves.push_back(path != nullptr ? *path : std::string("(default)"));
    neighbourLog().push_back("live:save");
    return lParam;
}

void FakeTav1Doc::RunMonitorView() {
    running = true;
    neighbourLog().push_back("tav:run");
}

void FakeTav1Doc::StopMonitorView() {
    running = false;
    neighbourLog().push_back("tav:stop");
}

bool FakeTav1Doc::ActivateFirstView() {
    neighbourLog().push_back("tav:activate");
    return true;
}

void FakeTav1Doc::PostCommandToFirstView(unsigned id) {
    neighbourLog().push_back("tav:post " + std::to_string(id));
}

IMPLEMENT_DYNCREATE(FakeLiveDoc, CDocument)
void FakeLiveDoc::OnContextSet() {
    // Installs its own view as the context's live view while the document exists.
    appContext(*this).liveView = &view;
    neighbourLog().push_back("live:open");
}
FakeLiveDoc::~FakeLiveDoc() {
    // The slot is cleared only if it still holds this document's view, so a newer live document's
    // registration is not undone.
    if (AppContext& ctx = appContext(*this); ctx.liveView == &view) ctx.liveView = nullptr;
}

IMPLEMENT_DYNCREATE(FakeTav1InputDoc, CDocument)
void FakeTav1InputDoc::OnContextSet() {
    appContext(*this).tav1Doc = &tav;
    neighbourLog().push_back("tav:open");
}
FakeTav1InputDoc::~FakeTav1InputDoc() {
    if (AppContext& ctx = appContext(*this); ctx.tav1Doc == &tav) ctx.tav1Doc = nullptr;
}

IMPLEMENT_DYNCREATE(FakeRecordingDoc, CDocument)
void FakeRecordingDoc::OnContextSet() {
    // Only the first recording document takes the slot; a second one opened while it lives leaves
    // the slot as it is.
    if (AppContext& ctx = appContext(*this); ctx.recordingDoc == nullptr) ctx.recordingDoc = this;
    neighbourLog().push_back("rec:open");
}
FakeRecordingDoc::~FakeRecordingDoc() {
    if (AppContext& ctx = appContext(*this); ctx.recordingDoc == this) ctx.recordingDoc = nullptr;
}
void FakeRecordingDoc::StartRecording() {
    // The cast relies on the context's camera driver being an IdleCamera, which SetUp installs;
    // with no driver only the log entry is made.
    if (ICameraDriver* camera = appContext(*this).cameraDriver)
        static_cast<IdleCamera*>(camera)->recording = true;
    neighbourLog().push_back("rec:start");
}
void FakeRecordingDoc::StopRecording() {
    if (ICameraDriver* camera = appContext(*this).cameraDriver)
        static_cast<IdleCamera*>(camera)->recording = false;
    neighbourLog().push_back("rec:stop");
}

IMPLEMENT_DYNCREATE(FakeVideoDoc, CDocument)
IMPLEMENT_DYNCREATE(FakeImageDoc, CDocument)
IMPLEMENT_DYNCREATE(PlainDoc, CDocument)
IMPLEMENT_DYNCREATE(DroppedDoc, CDocument)

bool DroppedDoc::OnOpenDocument(const std::string& path) {
    neighbourLog().push_back("open " + path);
    return true;
}

FakeImageView::~FakeImageView() = default;

intptr_t FakeImageView::OnLoadImageMessage(const std::string& path, intptr_t lParam) {
    loaded.push_back(path);
    neighbourLog().push_back("image:load " + path);
    return lParam;
}

int checkOf(CBasicMainFrame& frame, unsigned id) {
    // Reads the check state the frame reports when asked about command id.
    return frame.QueryCommand(id).m_nCheck;
}

bool enabled(CBasicMainFrame& frame, unsigned id) {
    return frame.QueryCommand(id).m_bEnabled;
}

// The profile path is set before the application is created, so anything the application or frame
// reads comes from the test's own file.
void MainFrameTest::SetUp() {
    theProfile.SetPath(dir.file("vantrel.ini"));
    scopedUi = std::make_unique<ScopedUi>(user);
    RegisterMainFrameResources();
    neighbourLog().clear();
    app = std::make_unique<CVantrelApp>();
    // Every frame in these tests sees this fixture-owned camera as its driver.
    app->context().cameraDriver = &camera;
}

void MainFrameTest::TearDown() {
    // The frame goes first because it may still refer to documents and templates torn down below.
    frame.reset();
    processFor(0);
    plainTemplate.reset();
    // The documents the tests' templates opened go with their templates.
    for (CDocTemplate** t :
         {&app->context().imageTemplate, &app->context().frozenVideoTemplate, &app->context().videoTemplate,
          &app->context().cytoTemplate, &app->context().tav1Template}) {
        // Templates set by the use*Template helpers are raw pointers in the context; deleting them
        // here, then nulling each slot, keeps a later reset of the application from seeing stale
        // pointers.
        delete *t;
        *t = nullptr;
    }
    app.reset();
    scopedUi.reset();
}

CBasicMainFrame& MainFrameTest::loadFrame(const ModuleSwitches& s, std::unique_ptr<CBasicMainFrame> made) {
    // The switches reach the context and application before LoadFrame, which builds the toolbars
    // from them.
    app->context().modules.tavEN = s.tavEN;
    app->context().modules.vantrelEN = s.vantrelEN;
    app->context().modules.dynacapEN = s.dynacapEN;
    app->fgmode = s.fgmode;
    app->expertmode = s.expertmode;
    // A caller-supplied frame, such as a subclass, is used as given; otherwise a plain
    // CBasicMainFrame is made.
    frame = made ? std::move(made) : std::make_unique<CBasicMainFrame>();
    // Tests never take the program's own window messages.
    frame->setMessageWindowClass(std::string());
    EXPECT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
    // Setting the main window last makes the application point at the frame only once it has
    // loaded.
    app->m_pMainWnd = frame.get();
    return *frame;
}

CBasicMainFrame& MainFrameTest::makeFrame(const ModuleSwitches& s, std::unique_ptr<CBasicMainFrame> made) {
    // Identical to loadFrame but also shows the frame, so visibility and geometry checks see it on
    // screen.
    loadFrame(s, std::move(made)).show();
    return *frame;
}

void MainFrameTest::writeSettings(const std::string& text) {
    // Overwrites the whole ini file; only what this text holds is in the settings afterwards.
    dir.write("vantrel.ini", text);
}

int MainFrameTest::setting(const char* section, const char* key, int def) const {
    // Reads back through the same profile the frame writes to, so a close's writes are visible at
    // once.
    return theProfile.GetInt(section, key, def);
}

std::vector<unsigned> MainFrameTest::buttonIds(const QToolBar* bar) {
    std::vector<unsigned> ids;
    if (bar == nullptr) return ids;
    for (QAction* a : bar->actions()) {
        // Actions without data are left out, so only command buttons appear in the list.
        if (a->data().isValid()) ids.push_back(a->data().toUInt());
    }
    return ids;
}

CDocument* MainFrameTest::openWindowedDocument() {
    // The template is made once and then reused; its view factory binds to the current frame, so a
    // frame must exist at the first call.
    if (!plainTemplate) {
        plainTemplate =
            std::make_unique<CDocTemplate>(50100, "\nPlain\nPlain\n\n\n\n", RUNTIME_CLASS(PlainDoc));
        plainTemplate->setContext(&app->context());
        setViewFactory(*plainTemplate, *frame, [](CDocument&) { return new PlainView; });
    }
    // An empty path opens a new, untitled document.
    return plainTemplate->OpenDocumentFile(std::string());
}

void MainFrameTest::useLiveVideoTemplate() {
    // Each use*Template helper replaces the context's slot without freeing what was there, so each
    // is meant to run once per test; TearDown frees it.
    app->context().frozenVideoTemplate =
        new CDocTemplate(IDR_FROZEN_VIDEO, "\nVideo\n\n\n\n\n", RUNTIME_CLASS(FakeLiveDoc));
    app->context().frozenVideoTemplate->setContext(&app->context());
}

void MainFrameTest::useTav1Template() {
    app->context().tav1Template =
        new CDocTemplate(IDR_TAV1_INPUT, "\nTAV Input\n\n\n\n\n", RUNTIME_CLASS(FakeTav1InputDoc));
    app->context().tav1Template->setContext(&app->context());
}

void MainFrameTest::useRecordingTemplate() {
    app->context().cytoTemplate =
        new CDocTemplate(IDR_VIDEO, "\nVideo\nVideo\n\n\n\n", RUNTIME_CLASS(FakeRecordingDoc));
    app->context().cytoTemplate->setContext(&app->context());
}

void MainFrameTest::useVideoTemplate() {
    app->context().videoTemplate =
        new CDocTemplate(IDR_VIDEO, "\nVideo\nVideo\n\n\n\n", RUNTIME_CLASS(FakeVideoDoc));
    app->context().videoTemplate->setContext(&app->context());
}

void MainFrameTest::useImageTemplate() {
    app->context().imageTemplate =
        new CDocTemplate(IDR_IMAGE, "\nImage\nImage\n\n\n\n", RUNTIME_CLASS(FakeImageDoc));
    app->context().imageTemplate->setContext(&app->context());
    // Without a frame no view factory is set, so call this after makeFrame for image documents to
    // get a FakeImageView.
    if (frame)
        setViewFactory(*app->context().imageTemplate, *frame, [](CDocument&) { return new FakeImageView; });
}
