#pragma once
// The real program, offscreen, installed in a test's own folder: a fresh installation that
// asks for its data folder, where a new subject "AB_1" starts the examination "left",
// whose live window then starts by itself; the event loop's idle passes run as in the
// program, on a synthetic camera of the test's size.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "imagecore/Movie.h"
#include "imagedoc/AutoFlashControl.h"
#include "imagedoc/ui/ImageViews.h"
#include "platform/base/Log.h"
#include "platform/camera/CameraLayer.h"
#include "platform/framework/qt/QtApplication.h"
#include "platform/profile/ProfileIni.h"
#include "shell/AppContext.h"
#include "shell/DbStatement.h"
#include "shell/Neighbours.h"
#include "shell/Settings.h"
#include "shell/SubjectExam.h"
#include "shell/ui/BasicMainFrame.h"
#include "shell/ui/VantrelAppUi.h"
#include "support/QtEventLoop.h"
#include "support/ScriptedUi.h"
#include "support/SyntheticCameraLibrary.h"
#include "support/TempDir.h"

// The program as installed in a folder of the test's own.
class RoadApp : public CVantrelAppUi {
public:
    explicit RoadApp(std::string program) : m_program(std::move(program)) {}
    std::optional<std::string> programPath() const override { return m_program; }

private:
    std::string m_program;
};

struct ProgramRoad {
    // The synthetic camera as the machine's camera, the camera controllers, the database and
    // the image views; a subsystem the test drives registers its own views after this.
    void installCamera(int width, int height) {
        library.settings.width = width;
        library.settings.height = height;
        library.present = true;
        camera::installCameraLibrary(&library);
        installers.emplace_back(installCameraControllers);
        InstallDatabase();
        registerImageViews();
    }
    // Starts the program in dir with the default settings of resDir, answering its start-up
    // questions through script.
    void start(TempDir& dir, ScriptedUi& script, const std::string& resDir) {
        std::filesystem::copy_file(std::filesystem::path(resDir) / "vantrel.def", dir.file("vantrel.def"));
        if (!changedDefaults.empty()) {
            std::string text = dir.read("vantrel.def").value_or("");
            for (const auto& [line, changed] : changedDefaults) {
                const size_t at = text.find(line + "\n");
                ASSERT_NE(at, std::string::npos) << line << " is no line of the default settings";
                text.replace(at, line.size(), changed);
            }
            std::ofstream(dir.file("vantrel.def"), std::ios::trunc) << text;
        }
        if (!extraDefaults.empty()) std::ofstream(dir.file("vantrel.def"), std::ios::app) << extraDefaults;
        data = dir.file("data");
        std::filesystem::create_directory(data);
        script.folderAnswers.push_back(data);
        // A new subject, then Start New Examination at the site "left".
        script.dialogs.push_back([](DialogData& d) {
            auto& subject = dynamic_cast<CSelectSubjectDlg&>(d);
            subject.m_id = "AB_1";
            subject.OnAddNewId();
            return subject.OnStartNewExam();
        });
        script.answerDialog<CNewExamDlg>([](CNewExamDlg& exam) { exam.m_site = "left"; });

        app = std::make_unique<RoadApp>(dir.file("vantrel"));
        for (const auto& install : installers)
            install(app->context());
        ASSERT_TRUE(app->InitInstance());
        idle = std::make_unique<QtApplication>(*app);
        idle->startIdle();
        frame = dynamic_cast<CBasicMainFrame*>(app->m_pMainWnd);
        ASSERT_NE(frame, nullptr);
    }
    // The folder of the examination the start made.
    std::string exam() const { return data + "/AB_1-left"; }
    // Ends the program and leaves the program-wide values as a new one finds them; the test
    // has closed the windows.
    void shutDown() {
        app->ExitInstance();
        frame->deleteLater();
        processFor(0);
        idle.reset();
        app.reset();
        camera::installCameraLibrary(nullptr);
        ResetSettingsGlobals();
        theHardwareProfile.SetPath("");
        theLogEnabled = false;
    }

    SyntheticLibrary library;
    // What start installs into the new application object's context before it starts, as the
    // program does (the camera controllers, the instrument input).
    std::vector<std::function<void(AppContext&)>> installers;
    // Settings sections added to the defaults the new installation starts from, and lines
    // of them changed (the first of each line).
    std::string extraDefaults;
    std::vector<std::pair<std::string, std::string>> changedDefaults;
    std::string data;
    std::unique_ptr<RoadApp> app;
    std::unique_ptr<QtApplication> idle;
    CBasicMainFrame* frame = nullptr;
};
