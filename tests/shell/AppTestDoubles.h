#pragma once
// Doubles for the application object's tests: documents under the runtime-class
// names the template table looks for, a main frame without windows, the devices
// and windows of the later subsystems that record what the shell asked of them,
// and an application object whose program lives in a temporary folder.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/framework/Document.h"
#include "platform/framework/Frame.h"
#include "shell/Neighbours.h"
#include "shell/VantrelApp.h"
#include "support/ScriptedUi.h"
#include "support/TempDir.h"

// Every call the doubles saw, in order ("tav1.deliverBlock", "cam.fgWaitFrame", ...).
struct CallLog {
    std::vector<std::string> calls;
    void add(std::string call) { calls.push_back(std::move(call)); }
};

// A file the test documents accept: this tag and nothing else. An empty file is an
// empty document; anything else is a damaged one.
constexpr uint32_t kTestDocTag = 0x4B4F4B4F;
std::string goodDocumentBytes();

// The command log of the test documents, views and frames that handle Stop.
std::vector<std::string>& stopLog();

// Has a main frame's posted commands: the ids of the shell's posts, and a close
// request that queues behind them as the real frame's does.
class ModelMainFrame : public CMDIFrameWnd {
public:
    static constexpr unsigned kCloseRequest = 0xFFF0; // no real command has this id

    std::vector<unsigned> ran; // commands that ran, kCloseRequest for the close
    int cascades = 0;

    void MDICascade() override { ++cascades; }
    void PostClose() override { PostCommand(kCloseRequest); }
    // The queue as the event loop would run it, to the end.
    void runQueue() {
        while (HasPostedCommands())
            RunPostedCommands();
    }
    void onCommand(unsigned id) { ran.push_back(id); }
    void onStop() {
        ran.push_back(33017);
        stopLog().push_back("main");
    }

    DECLARE_MESSAGE_MAP()
};

// A child frame of a test view; it handles Stop in its own table.
class StopFrame : public CMDIChildWnd {
public:
    std::string name;
    void onStop() { stopLog().push_back("frame:" + name); }
    DECLARE_MESSAGE_MAP()
};

// A view that handles Stop itself (as a video view does) or leaves it to its document.
class StopView : public CView {
public:
    std::string name;
    bool handlesStop = true;
    StopFrame* frame = nullptr;
    CFrameWnd* GetParentFrame() const override { return frame; }
    void OnUpdate(CView*, intptr_t, CObject*) override {}
    bool OnCmdMsg(unsigned id, CCmdUI* update) override;
};

class FakeTav1 : public ITav1Input {
public:
    explicit FakeTav1(CallLog& log) : m_log(log) {}
    bool openOnInit = true;
    bool open = false;
    std::string problem;

    void setaddress(int address) override { m_log.add("tav1.setaddress(" + std::to_string(address) + ")"); }
    bool init(int channels) override {
        m_log.add("tav1.init(" + std::to_string(channels) + ")");
        open = openOnInit;
        return open;
    }
    bool isOpen() const override { return open; }
    std::string openProblem() const override { return problem; }
    // The real input hands a block to the monitor document within the call; the shell sees none.
    bool deliverBlock() override {
        m_log.add("tav1.deliverBlock");
        return false;
    }
    void reset() override { m_log.add("tav1.reset"); }
    void Start() override { m_log.add("tav1.Start"); }
    void stop() override { m_log.add("tav1.stop"); }
    bool exit() override {
        m_log.add("tav1.exit");
        return true;
    }

private:
    CallLog& m_log;
};

class FakeTav1Doc : public ITav1Doc {
public:
    explicit FakeTav1Doc(CallLog& log) : m_log(log) {}
    bool running = true;

    bool IsMonitorRunning() const override { return running; }
    void RunMonitorView() override { m_log.add("doc.RunMonitorView"); }
    void StopMonitorView() override { m_log.add("doc.StopMonitorView"); }
    bool ActivateFirstView() override { return false; }
    void PostCommandToFirstView(unsigned) override {}

private:
    CallLog& m_log;
};

class FakeCamera : public ICameraDriver, public ICameraControllers {
public:
    explicit FakeCamera(CallLog& log) : m_log(log) {}
    int waitResult = 0;
    bool grabbing = false;
    int trigger = 0;
    int recordOk = 1;

    void LoadCameraControllers() override { m_log.add("cam.LoadCameraControllers"); }
    IMovieCamera* movieCamera() override { return nullptr; }
    bool fgIsGrabbing() override {
        m_log.add("cam.fgIsGrabbing");
        return grabbing;
    }
    int fgWaitFrame() override {
        m_log.add("cam.fgWaitFrame");
        return waitResult;
    }
    int fgTriggerPending() override {
        m_log.add("cam.fgTriggerPending");
        return trigger;
    }
    bool fgIsRecording() override { return false; }
    int fgCheckRecordError() override {
        m_log.add("cam.fgCheckRecordError");
        return recordOk;
    }

private:
    CallLog& m_log;
};

class FakeLiveView : public ILiveView {
public:
    explicit FakeLiveView(CallLog& log) : m_log(log) {}
    void StartLive() override { m_log.add("view.StartLive"); }
    void OnStop() override { m_log.add("view.OnStop"); }
    intptr_t OnFreezeSaveMessage(const std::string*, intptr_t) override { return 0; }
    void ActivateFrame() override {}

private:
    CallLog& m_log;
};

// The application object with its program in a temporary folder and a model main frame.
class StartupApp : public CVantrelApp {
public:
    explicit StartupApp(CallLog& log) : m_log(log) {}
    std::optional<std::string> path;
    ModelMainFrame frame;
    bool frameLoads = true;
    // What existed when the main frame was made, and what was open when the window showed.
    size_t templatesAtFrame = 0;
    std::vector<std::string> openAtShow;

    std::optional<std::string> programPath() const override { return path; }
    bool CreateMainFrame() override;
    void EnableShellOpen() override { m_log.add("app.EnableShellOpen"); }
    void BeginBatchRun() override { m_log.add("app.BeginBatchRun"); }
    void ShowMainWindow() override;

private:
    CallLog& m_log;
};

// The paths of the open documents, in template order.
std::vector<std::string> openDocumentPaths(CWinApp& app);
// Runtime-class names of the templates in the application's list, in order.
std::vector<std::string> templateClasses(CWinApp& app);

// A program folder with its default settings; the application object, its log and
// the doubles of the later subsystems, none of them installed.
class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the program's settings file; without one the defaults file is copied.
    void writeSettings(const std::string& ini) { dir.write("vantrel.ini", ini); }
    std::string log() const { return dir.read("vantrel.log").value_or(""); }
    // Start-up with these command-line arguments; its result.
    bool start(std::vector<std::string> args = {});
    // A new application object over the program's start state, for the next case of a table.
    void restartApp();

    TempDir dir;
    ScriptedUi user;
    std::unique_ptr<ScopedUi> scopedUi;
    CallLog calls;
    FakeTav1 tav1{calls};
    FakeTav1Doc tav1Doc{calls};
    FakeCamera camera{calls};
    FakeLiveView liveView{calls};
    std::unique_ptr<StartupApp> app;
    std::string savedFolder;
};
