// File/Process Results with the images searched side by side gives what one image after
// another gives: the same documents, the same bytes in every file of the examination, the
// same database rows, the same messages and progress; also when Stop ends the run early.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/framework/DocTemplate.h"
#include "shell/ProcessResults.h"
#include "shell/TemplateTable.h"
#include "shell/res/commands.h"
#include "support/DocTemplateStrings.h"
#include "support/QuietShellFrame.h"
#include "support/SyntheticFrame.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Everything a run leaves behind that a user or a later run could see.
struct RunRecord {
    std::vector<std::string> documents;                   // path, result text, notes, per open image
    std::vector<std::vector<uint8_t>> archives;           // each open image document as it would be saved
    std::map<std::string, std::vector<uint8_t>> files;    // the examination folder, name by name
    std::vector<std::string> rows;                        // the results rows, save times left out
    std::vector<std::string> messages, dialogs, progress; // what the user was shown and asked
};

class ProcessResultsSideBySide : public ProcessResultsFixture {
protected:
    void SetUp() override {
        ProcessResultsFixture::SetUp();
        makeExamination();
        pristine = dir.path() + "/pristine";
        fs::copy(folder(), pristine);
        DbStatement rows(app.db, "SELECT id, result, created FROM results ORDER BY id;");
        while (rows.stepRow())
            savedRows.push_back({rows.columnInt(0), rows.columnText(1), rows.columnText(2)});
    }

    // Scenes of several sizes, calibrations and ROIs, one without an image, saved into the
    // examination; one file listed twice (c) and one listed but missing.
    void makeExamination() {
        struct Image {
            const char* name;
            int width; // 0: no image
            unsigned seed;
            double umPerPixel;
            bool roi;
        };
        const Image images[] = {
            {"a", 640, 1, 1.0, true}, {"b", 512, 2, 0.0, false}, {"c", 640, 3, 2.5, true},
            {"d", 0, 0, 0.0, false},  {"e", 400, 4, 0.0, true},  {"f", 640, 5, 1.25, false},
            {"g", 512, 6, 0.0, true}, {"h", 640, 7, 0.0, false},
        };
        std::vector<std::string> listed;
        for (const Image& i : images) {
            auto* doc = dynamic_cast<ZBasicDoc*>(tmpl->OpenDocumentFile(std::string()));
            ASSERT_NE(doc, nullptr);
            if (i.width > 0) {
                doc->m_image = syntheticCameraImage(i.width, i.width * 3 / 4, i.seed);
                doc->m_imageNeedsWriting = 1;
                const int h = i.width * 3 / 4;
                if (i.roi) doc->m_roi = CRect(i.width / 16, h / 4, i.width * 15 / 16, h * 2 / 3);
            }
            if (i.umPerPixel > 0.0) {
                doc->magx = doc->magy = i.umPerPixel;
                doc->calibrated = 1;
            }
            doc->m_saveWholeImage = 1; // the first save keeps the whole frame, unasked
            ASSERT_TRUE(doc->OnSaveDocument(folder() + "/" + i.name + ".vt1"));
            doc->OnCloseDocument();
            listed.push_back(std::string(i.name) + ".vt1");
        }
        for (const char* again : {"c.vt1", "gone.vt1"}) {
            listed.push_back(again);
            ASSERT_TRUE(DbExec(app.db, ("INSERT INTO results ( examid, filename ) VALUES ( 12, '" +
                                        std::string(again) + "' );")
                                           .c_str()));
        }
        EXPECT_EQ(filedNames(app), listed);
    }

    // The examination as it was saved, with nothing open.
    void restore() {
        tmpl->CloseAllDocuments(false);
        fs::remove_all(folder());
        fs::copy(pristine, folder());
        for (const auto& [id, result, created] : savedRows) {
            DbStatement put(app.db, "UPDATE results SET result=?111, created=?222 WHERE id=?333;");
            put.bindText(111, result);
            put.bindText(222, created);
            put.bindInt(333, id);
            put.execute();
            ASSERT_FALSE(put.failed());
        }
        script.messages.clear();
        script.dialogsShown.clear();
        script.progresses.clear();
    }

    // Process Results with this many workers.
    RunRecord run(int workers, std::optional<int> stopAfterChecks) {
        restore();
        script.stopAfterChecks = stopAfterChecks;
        script.stopOnlyCaption = "Process Results";
        QuietShellFrame frame;
        OnProcessResults(app, frame, workers);

        RunRecord r;
        for (CDocument* d : tmpl->documents()) {
            auto* doc = dynamic_cast<ZBasicDoc*>(d);
            r.documents.push_back(doc->GetPathName() + " | " + doc->m_result + " | " + doc->m_notes);
            r.archives.push_back(storeDoc(*doc));
        }
        for (const fs::directory_entry& e : fs::directory_iterator(folder()))
            r.files[e.path().filename().string()] =
                *dir.readBytes("data/AB_1-left/" + e.path().filename().string());
        DbStatement rows(app.db, "SELECT id, examid, filename, result, created FROM results ORDER BY id;");
        while (rows.stepRow())
            r.rows.push_back(rows.columnText(0) + " " + rows.columnText(1) + " " + rows.columnText(2) + " " +
                             rows.columnText(3) + (rows.columnText(4).empty() ? " unsaved" : ""));
        for (const ScriptedUi::Message& m : script.messages)
            r.messages.push_back(m.text);
        for (const std::type_index& t : script.dialogsShown)
            r.dialogs.push_back(t.name());
        for (const auto& p : script.progresses)
            for (const std::string& text : p->texts)
                r.progress.push_back(text);
        return r;
    }

    std::string pristine;
    struct Row {
        int id;
        std::string result, created;
    };
    std::vector<Row> savedRows;
};

TEST_F(ProcessResultsSideBySide, TheSameDocumentsFilesAndRowsAsOneImageAfterAnother) {
    struct Case {
        std::optional<int> stopAfterChecks;
        size_t documents;
    };
    // Stopped before the sixth file (each file's progress text checks for Stop twice): the five
    // opened before it are searched and saved.
    for (const Case& c : {Case{std::nullopt, 8}, Case{10, 5}}) {
        SCOPED_TRACE(c.stopAfterChecks ? "stopped" : "whole run");
        const RunRecord one = run(1, c.stopAfterChecks);
        ASSERT_EQ(one.documents.size(), c.documents);
        // The run did something worth comparing: circles found, rows written; it asked nothing
        // and kept the images whole.
        EXPECT_NE(one.documents[0].find("capillary density"), std::string::npos) << one.documents[0];
        EXPECT_TRUE(one.dialogs.empty());
        EXPECT_EQ(one.files.at("c.bmp"), *dir.readBytes("pristine/c.bmp")) << "cropped to its ROI";
        // Every image's row, c's two among them; d has no image.
        EXPECT_EQ(std::count_if(
                      one.rows.begin(), one.rows.end(),
                      [](const std::string& r) { return r.find("capillary density") != std::string::npos; }),
                  std::ptrdiff_t(c.documents));
        for (int workers : {2, 4}) {
            SCOPED_TRACE(testing::Message() << workers << " workers");
            const RunRecord side = run(workers, c.stopAfterChecks);
            EXPECT_EQ(side.documents, one.documents);
            EXPECT_TRUE(side.archives == one.archives);
            ASSERT_EQ(side.files.size(), one.files.size());
            for (const auto& [name, bytes] : one.files) {
                ASSERT_EQ(side.files.count(name), 1u) << name;
                EXPECT_TRUE(side.files.at(name) == bytes) << name;
            }
            EXPECT_EQ(side.rows, one.rows);
            EXPECT_EQ(side.messages, one.messages);
            EXPECT_EQ(side.dialogs, one.dialogs);
            EXPECT_EQ(side.progress, one.progress);
        }
    }
}

} // namespace
