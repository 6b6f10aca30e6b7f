#pragma once
// Stand-ins for the live view, the camera, the instrument input and its
// document, the recording document and the auto-load image view, each writing
// what it was asked into one shared log; and a fixture that builds the main
// frame with chosen module switches over a settings file of its own.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/qt/ViewFactory.h"
#include "platform/framework/qt/ViewQt.h"
#include "shell/Neighbours.h"
#include "shell/SlotClaim.h"
#include "shell/VantrelApp.h"
#include "shell/ui/BasicMainFrame.h"
#include "support/IdleCamera.h"
#include "support/QtEventLoop.h"
#include "support/ScriptedUi.h"
#include "support/Tav1InputDouble.h"
#include "support/TempDir.h"

// What the stand-ins were asked, in order ("live:start", "tav:run", ...).
std::vector<std::string>& neighbourLog();

class FakeLiveView : public ILiveView {
public:
    // The paths of the freeze-and-save requests; "(default)" for none.
    std::vector<std::string> saves;
    void StartLive() override { neighbourLog().push_back("live:start"); }
    void OnStop() override { neighbourLog().push_back("live:stop"); }
    intptr_t OnFreezeSaveMessage(const std::string* path, intptr_t lParam) override;
    void ActivateFrame() override { neighbourLog().push_back("live:activate"); }
};

class FakeTav1Doc : public ITav1Doc {
public:
    bool running = false;
    bool IsMonitorRunning() const override { return running; }
    void RunMonitorView() override;
    void StopMonitorView() override;
    bool ActivateFirstView() override;
    void PostCommandToFirstView(unsigned id) override;
};

using FakeTav1Input = Tav1InputDouble;

// Documents the templates of the tests make. Each registers itself in its
// program-wide pointer while it lives, as the real ones do.
class FakeLiveDoc : public CDocument {
    DECLARE_DYNCREATE(FakeLiveDoc)
public:
    // Claims its slot as the template hands it the context.
    void OnContextSet() override;
    ~FakeLiveDoc() override;
    FakeLiveView view;
};

class FakeTav1InputDoc : public CDocument {
    DECLARE_DYNCREATE(FakeTav1InputDoc)
public:
    // Claims its slot as the template hands it the context.
    void OnContextSet() override;
    ~FakeTav1InputDoc() override;
    FakeTav1Doc tav;
};

class FakeRecordingDoc : public CDocument, public IRecordingDoc {
    DECLARE_DYNCREATE(FakeRecordingDoc)
public:
    // Claims its slot as the template hands it the context.
    void OnContextSet() override;
    ~FakeRecordingDoc() override;
    // Starting and stopping switch the camera's recording flag, as a real recording does.
    void StartRecording() override;
    void StopRecording() override;
    void OnImageSequenceSettings() override { neighbourLog().push_back("rec:settings"); }
};

class FakeVideoDoc : public CDocument, public ICytoscanImport {
    DECLARE_DYNCREATE(FakeVideoDoc)
public:
    void OpenCytoscanFile() override { neighbourLog().push_back("video:cytoscan"); }
};

// An image document and its view, the view taking auto-loaded files.
class FakeImageDoc : public CDocument {
    DECLARE_DYNCREATE(FakeImageDoc)
};

class FakeImageView : public CViewQt, public IAutoLoadView {
    Q_OBJECT
public:
    ~FakeImageView() override;
    std::vector<std::string> loaded;
    intptr_t OnLoadImageMessage(const std::string& path, intptr_t lParam) override;
    void ActivateFrame() override { neighbourLog().push_back("image:activate"); }
    bool ClaimSlot(IAutoLoadView*& slot) override { return claim.take(slot, this); }
    SlotClaim<IAutoLoadView> claim;
};

// A document that notes the file it was opened from.
class DroppedDoc : public CDocument {
    DECLARE_DYNCREATE(DroppedDoc)
public:
    bool OnOpenDocument(const std::string& path) override;
};

// A document with a window, for closing windows.
class PlainDoc : public CDocument {
    DECLARE_DYNCREATE(PlainDoc)
};

class PlainView : public CViewQt {
    Q_OBJECT
};

// What the route answers for a command: its tick, and whether it is enabled.
int checkOf(CBasicMainFrame& frame, unsigned id);
bool enabled(CBasicMainFrame& frame, unsigned id);

struct ModuleSwitches {
    int tavEN = 0;
    int vantrelEN = 1;
    int dynacapEN = 1;
    int fgmode = 1;
    int expertmode = 1;
};

class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The main frame with these switches (made, unless one is given), created and made
    // the application's main window, not shown yet.
    CBasicMainFrame& loadFrame(const ModuleSwitches& switches = {},
                               std::unique_ptr<CBasicMainFrame> made = nullptr);
    // The same, shown.
    CBasicMainFrame& makeFrame(const ModuleSwitches& switches = {},
                               std::unique_ptr<CBasicMainFrame> made = nullptr);
    // A settings file with these lines (the fixture's own path).
    void writeSettings(const std::string& text);
    int setting(const char* section, const char* key, int def = -999) const;

    // Command ids of a bar's buttons in their order (shown ones only).
    static std::vector<unsigned> buttonIds(const QToolBar* bar);

    // A new document with a window of its own, from a template the fixture keeps
    // until the frame is gone.
    CDocument* openWindowedDocument();
    // The templates the frame's commands open documents from, with the fake documents.
    void useLiveVideoTemplate();
    void useTav1Template();
    void useRecordingTemplate();
    void useVideoTemplate();
    void useImageTemplate();

    TempDir dir;
    ScriptedUi user;
    std::unique_ptr<ScopedUi> scopedUi;
    std::unique_ptr<CVantrelApp> app;
    std::unique_ptr<CBasicMainFrame> frame;
    std::unique_ptr<CDocTemplate> plainTemplate;
    IdleCamera camera;
};
