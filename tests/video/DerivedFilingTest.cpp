// What is made from a recording (its line scan, its charts, a copy of its frame, its results
// table) is proposed beside the recording and filed with the recording's examination, even
// after another examination has been chosen.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "imagedoc/Dim.h"
#include "linescan/ZlineScanDoc.h"
#include "platform/base/PathHelpers.h"
#include "platform/framework/DocTemplate.h"
#include "shell/AppContext.h"
#include "shell/DbStatement.h"
#include "shell/ResultDoc.h"
#include "shell/SubjectExam.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"
#include "support/DimTestSupport.h"
#include "support/DocTemplateStrings.h"
#include "support/InContext.h"
#include "support/QuietShellFrame.h"
#include "support/ZBasicDocTestSupport.h"
#include "video/DynaCapDoc.h"

namespace {

// The window of a recording, as the line scan sees its owner.
class RecordingView : public CView {
public:
    // Does nothing on update; the recording only needs a view attached, so that it has a window
    // for the commands below.
    void OnUpdate(CView*, intptr_t, CObject*) override {}
};

// Each test starts with an open database holding subject AB_1 and two examinations, left and then
// right, and with the four templates reachable through the app context.
class DerivedFiling : public ZBasicDocFixture {
protected:
    void SetUp() override {
        std::filesystem::create_directory(dir.file("data"));
        // The data folder is queued as the answer to the first folder choice, so the examination
        // folders are made inside the temporary directory.
        script.folderAnswers.push_back(dir.file("data"));
        InstallDatabase();
        ASSERT_TRUE(OpenVantrelDatabase(app));
        for (CDocTemplate* t : {&images, &charts, &scans, &results})
            t->setContext(&app.context());
        app.context().imageTemplate = &images;
        app.context().imageTemplate->setContext(&app.context());
        app.context().chartTemplate = &charts;
        app.context().chartTemplate->setContext(&app.context());
        app.context().linescanTemplate = &scans;
        app.context().linescanTemplate->setContext(&app.context());
        app.context().resultsTemplate = &results;
        app.context().resultsTemplate->setContext(&app.context());

        // The subject is added first. After each StartNewExamination, app.examId holds the new
        // examination, so left and right get their ids in that order and right ends up current.
        CSelectSubjectDlg subject(app);
        subject.m_id = "AB_1";
        subject.OnAddNewId();
        ASSERT_TRUE(StartNewExamination(app, frame, "left", ""));
        left = app.examId;
        ASSERT_TRUE(StartNewExamination(app, frame, "right", ""));
        right = app.examId;
    }
    void TearDown() override {
        // Documents are closed without asking to save, before the context pointers are cleared and
        // the database is closed.
        for (CDocTemplate* t : {&images, &charts, &scans, &results})
            t->CloseAllDocuments(false);
        app.context().imageTemplate = app.context().chartTemplate = nullptr;
        app.context().linescanTemplate = app.context().resultsTemplate = nullptr;
        CloseVantrelDatabase(app);
    }

    // A recording of 16 frames with a vertical line across a dark band, saved into the folder
    // while its examination is current, and shown in a window.
    void record(CDynaCapDoc& video, const std::string& folder, int exam) {
        // The document stays alive when its last view is removed, because InContext owns it rather
        // than the framework.
        video.m_bAutoDelete = false;
        ASSERT_TRUE(video.OnNewDocument());
        ASSERT_TRUE(video.Movie()->Record(16, "", 0, 0, 0, 64, 48, nullptr, false));
        CZZimage frame(64, 48, -1, 0, ZZ_GREY);
        for (int i = 0; i < 16; ++i) {
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 64; ++x)
                    frame.row(y)[x] = uint8_t((x + 2 * i) % 16 < 8 ? 40 : 200);
            frame.setFieldNumber(2 * i);
            video.Movie()->appendFrame(&frame, 0, true);
        }
        video.Movie()->stopRecording();
        video.Movie()->firstFrame();
        video.UpdateCurrentImage();
        // A horizontal line at y = 24 from x = 8 to x = 56 crosses the moving bands; the commands
        // below work from it.
        video.CurrentList().AddCopy(makeDim<CDimLine>({{8, 24}, {56, 24}}).get());
        // The examination is made current before the save, so the save files rec.dvt under it, and
        // the assert checks exactly one row.
        choose(exam, folder);
        const std::string path = dir.file("data/" + folder + "/rec.dvt");
        ASSERT_TRUE(video.OnSaveDocument(path));
        // Keeps the path after the save, so later saves and derived documents can use it.
        video.SetPathName(path, false);
        ASSERT_EQ(filedUnder("rec.dvt", exam), 1);
    }
    // What choosing an examination in Select Exam makes current.
    void choose(int exam, const std::string& folder) {
        app.examId = exam;
        app.examFolder = folder;
    }
    int filedUnder(const std::string& name, int exam) {
        DbStatement row(app.db, "SELECT count(*) FROM results WHERE filename=?1 AND examid=?2;");
        row.bindText(1, name);
        row.bindInt(2, exam);
        // Counts the results rows for this file name and examination, or returns -1 if the query
        // gives no row.
        return row.stepRow() ? row.columnInt(0) : -1;
    }
    // Save As of a document, answered with the place proposed.
    std::string saveAs(CDocument& doc) {
        // The first Save As is answered with nothing, only to read the proposed path. If no dialog
        // appeared, the marker string is returned. The second Save As saves at exactly that path.
        const size_t asked = script.saveFileSpecs.size();
        script.saveFileAnswers.push_back(std::nullopt);
        doc.OnCmdMsg(ID_FILE_SAVE_AS, nullptr);
        if (script.saveFileSpecs.size() != asked + 1) return "(not asked)";
        const std::string proposed = script.saveFileSpecs.back().initialPath;
        script.saveFileAnswers.push_back(proposed);
        doc.OnCmdMsg(ID_FILE_SAVE_AS, nullptr);
        return proposed;
    }
    // Returns the last document of the template, or null when it has none.
    CDocument* newestOf(CDocTemplate& t) { return t.documents().empty() ? nullptr : t.documents().back(); }

    CVantrelApp app;
    QuietShellFrame frame;
    CDocTemplate images{10002, kImageDocString, RUNTIME_CLASS(ZBasicDoc)};
    CDocTemplate charts{10024, "\nChart\nChart\nChart files (*.zz1)\n.zz1\nZZ.chart\nZZ chart\n",
                        RUNTIME_CLASS(ZchartDoc)};
    CDocTemplate scans{
        10016, "\nLinescan\nLinescan\nLinescans (*.zzl)\n.zzl\nVantrel.linescan\nVantrelLinescan  Document",
        RUNTIME_CLASS(ZlineScanDoc)};
    CDocTemplate results{10023, "\nResults\n\nResults (*.rst)\n.rst\nZZ.results\nZZ Results\n",
                         RUNTIME_CLASS(CResultDoc)};
    // These stay at -1 until SetUp has started both examinations.
    int left = -1, right = -1;
};

TEST_F(DerivedFiling, WhatIsMadeFromARecordingIsSavedBesideItAndFiledWithIt) {
    InContext<CDynaCapDoc> recording;
    RecordingView window;
    record(recording, "AB_1-left", left);
    recording.AddView(&window);
    // The other examination chosen since.
    choose(right, "AB_1-right");
    const std::string leftFolder = dir.file("data/AB_1-left") + "/";

    struct Case {
        const char* name;
        unsigned command;
        std::function<CDocument*()> made;
    };
    const Case cases[] = {
        {"the line scan of its velocity", ID_CALCULATE_CBV,
         [&] { return dynamic_cast<CDocument*>(app.context().liveLineScan); }},
        {"its focus chart", ID_FOCUS_CHECK, [&] { return newestOf(charts); }},
        {"its widths chart", ID_WIDTH_VS_TIME, [&] { return newestOf(charts); }},
        {"a copy of its frame", ID_EDIT_DUPLICATE_IMAGE, [&] { return newestOf(images); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = charts.documents().size() + images.documents().size();
        ASSERT_TRUE(recording.OnCmdMsg(c.command, nullptr));
        CDocument* made = c.made();
        ASSERT_NE(made, nullptr);
        // Charts and image copies add a new document to their template. The line scan is held in
        // liveLineScan instead, and its own save asks a question, which is answered No here.
        if (c.command != ID_CALCULATE_CBV) {
            ASSERT_GT(charts.documents().size() + images.documents().size(), before);
        } else {
            script.answers.push_back(IDNO); // the scan saves a copy: "Open new file?"
        }
        const std::string proposed = saveAs(*made);
        // rfind with position 0 only matches at the start, so this checks that the proposed path
        // begins with the left folder.
        EXPECT_EQ(proposed.rfind(leftFolder, 0), 0u) << proposed;
        std::string name;
        GetNameAfterLast(proposed, name);
        EXPECT_TRUE(IsRegularFile(proposed));
        EXPECT_EQ(filedUnder(name, left), 1) << name;
        EXPECT_EQ(filedUnder(name, right), 0) << name;
    }

    // The velocity's results table, saved beside the recording, is filed with it too.
    ASSERT_NE(app.context().measurementResults, nullptr);
    // Saving the recording again writes its results table as rec.rst beside rec.dvt.
    ASSERT_TRUE(recording.OnSaveDocument(recording.GetPathName()));
    ASSERT_TRUE(IsRegularFile(leftFolder + "rec.rst"));
    EXPECT_EQ(filedUnder("rec.rst", left), 1);
    EXPECT_EQ(filedUnder("rec.rst", right), 0);

    // The line scan made afterwards from a recording of the other examination goes there.
    InContext<CDynaCapDoc> second;
    RecordingView secondWindow;
    record(second, "AB_1-right", right);
    second.AddView(&secondWindow);
    // Left is made current again, so the scan must follow the second recording to the right
    // examination.
    choose(left, "AB_1-left");
    recording.RemoveView(&window); // its window closed: the scan is free for another
    ASSERT_NE(app.context().liveLineScan, nullptr);
    // The view is removed and the owner cleared so that the live line scan can be taken over by
    // the second recording.
    app.context().liveLineScan->setLineScanOwner(nullptr);
    ASSERT_TRUE(second.OnCmdMsg(ID_CALCULATE_CBV, nullptr));
    script.answers.push_back(IDNO);
    const std::string proposed = saveAs(*dynamic_cast<CDocument*>(app.context().liveLineScan));
    EXPECT_EQ(proposed.rfind(dir.file("data/AB_1-right") + "/", 0), 0u) << proposed;
    std::string name;
    GetNameAfterLast(proposed, name);
    EXPECT_EQ(filedUnder(name, right), 1) << name;
    second.RemoveView(&secondWindow);
    script.discardPending();
}

} // namespace
