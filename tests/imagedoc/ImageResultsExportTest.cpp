// File > Export of the Image Results table names the subject and examination its rows were
// measured in: the image's link block, else its file's results row, else the examination
// current while it was measured; not whatever happens to be current when it is exported.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/framework/DocTemplate.h"
#include "platform/framework/StringTable.h"
#include "shell/AppContext.h"
#include "shell/DbStatement.h"
#include "shell/ResultDoc.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"
#include "support/DocTemplateStrings.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

// Opens the scripted examination, then adds subject CD_2 with exam 13. Its data folder CD_2-right
// is created through a placeholder file. Both templates are tied to the app's context so that "="
// and File > Export can find the results table.
class ImageResultsExport : public ZBasicDocFixture {
protected:
    void SetUp() override {
        openExamination(app, dir, script);
        ASSERT_TRUE(DbExec(app.db,
                           "INSERT INTO patients ( id, lastused ) VALUES ( 'CD_2', datetime('now') );"
                           "INSERT INTO exams VALUES ( 13, 'CD_2', '2024-01-02 10:00:00', 'right', '', "
                           "'CD_2-right' );"));
        dir.write("data/CD_2-right/.keep", "");
        app.context().resultsTemplate = &results;
        app.context().resultsTemplate->setContext(&app.context());
        images.setContext(&app.context());
    }
    void TearDown() override {
        // Closes the results table if a test left it open.
        if (CResultDoc* table = app.context().imageResults) table->OnCloseDocument();
        app.context().resultsTemplate = nullptr;
        CloseVantrelDatabase(app);
    }
    // ("", -1) means that no subject or examination is current.
    void makeCurrent(const std::string& subject, int exam) {
        app.subjectId = subject;
        app.examId = exam;
    }
    // A new image with a line in its list, saved to path under whatever is current.
    void saveImage(const std::string& path) {
        ZBasicDoc* doc = newImage();
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(doc->OnSaveDocument(path));
        doc->OnCloseDocument();
    }
    // An untitled image with a 40×30 pattern, marked so that a save writes its pixels, and one
    // line from (5,5) to (25,5) for "=" to measure.
    ZBasicDoc* newImage() {
        auto* doc = dynamic_cast<ZBasicDoc*>(images.OpenDocumentFile(std::string()));
        if (doc == nullptr) return nullptr;
        doc->SetTitle("nail");
        doc->m_image = patternImage(40, 30);
        doc->m_imageNeedsWriting = 1;
        const int32_t line = doc->AddDimension(CPoint(5, 5), CDimList::line);
        const CPoint end(25, 5);
        doc->AddDimensionPoint(line, &end);
        return doc;
    }
    // "=" on the image, then File > Export of the table it filled; the export's last lines.
    std::string measureAndExport(ZBasicDoc& image, const std::function<void()>& between = {}) {
        EXPECT_TRUE(image.OnCmdMsg(ID_AVERAGE_OF_SELECTION, nullptr));
        CResultDoc* table = app.context().imageResults;
        EXPECT_NE(table, nullptr);
        if (table == nullptr) return std::string();
        if (between) between();
        const std::string csv = dir.file("results.csv");
        // The queued path answers the Save As dialog that the export opens.
        script.saveFileAnswers.push_back(csv);
        EXPECT_TRUE(table->OnCmdMsg(ID_FILE_EXPORT, nullptr));
        const std::string text = dir.read("results.csv").value_or("");
        const size_t tail = text.find("Subject ID,");
        return tail == std::string::npos ? text : text.substr(tail);
    }
    std::string examFile(const std::string& folder, const std::string& name) const {
        return dir.path() + "/data/" + folder + "/" + name;
    }

    CVantrelApp app;
    CDocTemplate images{10002, kImageDocString, RUNTIME_CLASS(ZBasicDoc)};
    CDocTemplate results{10023, LoadStringText(10023), RUNTIME_CLASS(CResultDoc)};
};

} // namespace

TEST_F(ImageResultsExport, NamesTheExaminationTheRowsWereMeasuredIn) {
    const std::string linked = examFile("AB_1-left", "linked.vt1");
    const std::string unlinked = examFile("AB_1-left", "unlinked.vt1");
    const std::string elsewhere = dir.file("elsewhere/AB_1-left/unlinked.vt1");
    struct Case {
        const char* what;
        std::function<ZBasicDoc*()> image;
        std::string exported;
    };
    // The cases run in order. The third copies unlinked.vt1, which the second saved, together with
    // the unlinked.bmp written beside it.
    const Case cases[] = {
        {"its link block, opened after a restart with nothing current",
         [&] {
             makeCurrent("AB_1", 12);
             saveImage(linked);
             makeCurrent("", -1);
             return dynamic_cast<ZBasicDoc*>(images.OpenDocumentFile(linked));
         },
         "Subject ID,AB_1\r\nExam ID,12\r\n\r\n"},
        {"the results row of a file that names no examination itself",
         [&] {
             makeCurrent("", -1);
             saveImage(unlinked);
             // The row ties the bare file name unlinked.vt1 to exam 12, and AB_1 is found through
             // that exam.
             EXPECT_TRUE(DbExec(app.db, "INSERT INTO results ( examid, created, filename, result ) VALUES "
                                        "( 12, datetime('now'), 'unlinked.vt1', '' );"));
             return dynamic_cast<ZBasicDoc*>(images.OpenDocumentFile(unlinked));
         },
         "Subject ID,AB_1\r\nExam ID,12\r\n\r\n"},
        {"not the row of a file of that name outside the data folder",
         [&] {
             std::filesystem::create_directories(dir.file("elsewhere/AB_1-left"));
             std::filesystem::copy_file(unlinked, elsewhere);
             std::filesystem::copy_file(examFile("AB_1-left", "unlinked.bmp"),
                                        dir.file("elsewhere/AB_1-left/unlinked.bmp"));
             return dynamic_cast<ZBasicDoc*>(images.OpenDocumentFile(elsewhere));
         },
         // A table of no examination names the one a save would file it under.
         "Subject ID,CD_2\r\nExam ID,13\r\n\r\n"},
        {"an image not saved yet: the examination current while it was measured",
         [&] {
             makeCurrent("AB_1", 12);
             return newImage();
         },
         "Subject ID,AB_1\r\nExam ID,12\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZBasicDoc* image = c.image();
        ASSERT_NE(image, nullptr);
        // Another examination is current by the time the table is exported.
        EXPECT_EQ(measureAndExport(*image, [&] { makeCurrent("CD_2", 13); }), c.exported);
        // Both documents are closed each round, and the table must be gone afterwards, so that the
        // next round's "=" opens a fresh table.
        image->OnCloseDocument();
        app.context().imageResults->OnCloseDocument();
        ASSERT_EQ(app.context().imageResults, nullptr);
    }
    // The Save As dialog offers the comma-separated type, and proposes it.
    ASSERT_FALSE(script.saveFileSpecs.empty());
    EXPECT_EQ(script.saveFileSpecs.back().defaultExt, "csv");
    // rfind(…, 0) == 0 checks that the filter starts with the CSV entry.
    EXPECT_EQ(script.saveFileSpecs.back().filter.rfind("Comma-separated values (*.csv)|*.csv|", 0), 0u)
        << script.saveFileSpecs.back().filter;
}
