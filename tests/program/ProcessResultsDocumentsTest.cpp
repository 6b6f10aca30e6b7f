// File/Process Results over an examination that holds more than still images, with every
// document type of the program registered: the images are searched and saved; a recording,
// an FCF document and a chart are opened and left as they are on disk, with their rows.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "imagecore/Movie.h"
#include "platform/framework/DocTemplate.h"
#include "shell/ProcessResults.h"
#include "shell/TemplateTable.h"
#include "signal/SignalClasses.h"
#include "support/QuietShellFrame.h"
#include "support/SyntheticFrame.h"
#include "support/SyntheticMovie.h"
#include "support/ZBasicDocTestSupport.h"
#include "video/DynaCapDoc.h"
#include "video/FcfDoc.h"

namespace {

// The file's bytes and, as a save puts a new file in its place, its inode and time.
std::string fileState(const std::string& path) {
    struct stat st {};
    // A missing file gives "(none)", so a file absent both before and after the run still compares
    // equal.
    if (::stat(path.c_str(), &st) != 0) return "(none)";
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        // The buffer is sized from st_size and then cut to what fread returned, so a short read
        // leaves no trailing zeros; if fopen fails the bytes stay empty but the inode and time are
        // still reported.
        bytes.resize(size_t(st.st_size));
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
    }
    // The inode comes first, so a save that puts a new file in place differs here even when its
    // bytes and time would match.
    return std::to_string(st.st_ino) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + " " + bytes;
}

class ProcessResultsDocumentsTest : public ZBasicDocFixture {
protected:
    void SetUp() override {
        RegisterSignalClasses();
        TemplateSwitches switches;
        // Both switches are set because the checks below need all four templates, the video and
        // FCF ones included.
        switches.vantrelEN = switches.dynacapEN = 1;
        ASSERT_GT(RegisterDocTemplates(app, ctx, switches), 0);
        ASSERT_NE(ctx.imageTemplate, nullptr);
        ASSERT_NE(ctx.videoTemplate, nullptr);
        ASSERT_NE(ctx.fcfTemplate, nullptr);
        ASSERT_NE(ctx.chartTemplate, nullptr);
        openExamination(app, dir, script);
        ctx.capillaryFind = capillaryFindDocumentDefaults();
        theProfile.WriteInt("settings", "postprocess", 1);
    }
    void TearDown() override {
        // Documents are closed before the database and the template holders behind them are
        // released.
        app.docManager().CloseAllDocuments(false);
        CloseVantrelDatabase(app);
        ReleaseTemplateHolders(ctx);
    }
    // Every file of the test lives in this one examination folder, the same one the directory scan
    // below walks.
    std::string inFolder(const std::string& name) const { return dir.path() + "/data/AB_1-left/" + name; }

    template <class Doc> Doc* newDocument(CDocTemplate* tmpl) {
        // dynamic_cast gives null if the template makes another type; EXPECT_NE records that and
        // each caller then stops with ASSERT_NE.
        auto* doc = dynamic_cast<Doc*>(tmpl->OpenDocumentFile(std::string()));
        EXPECT_NE(doc, nullptr);
        return doc;
    }

    CVantrelApp app;
    AppContext& ctx = app.context();
};

TEST_F(ProcessResultsDocumentsTest, OnlyTheStillImagesAreSavedAgain) {
    {
        auto* image = newDocument<ZBasicDoc>(ctx.imageTemplate);
        ASSERT_NE(image, nullptr);
        image->m_image = syntheticCameraImage(640, 480, 1);
        image->m_imageNeedsWriting = 1;
        ASSERT_TRUE(image->OnSaveDocument(inFolder("still.vt1")));
    }
    {
        CZZMovie movie;
        // Six 320 by 240 frames whose pixels shift by 20 grey levels from one frame to the next,
        // so no two frames are alike.
        recordMovie(movie, 6, 320, 240, [](int i, int x, int y) { return (x * 3 + y + 20 * i) & 0xFF; });
        ASSERT_TRUE(movie.save(inFolder("rec.mve").c_str(), 0, -1));
        auto* recording = newDocument<CDynaCapDoc>(ctx.videoTemplate);
        ASSERT_NE(recording, nullptr);
        ASSERT_EQ(recording->OpenMovie(inFolder("rec.mve")), 1);
        ASSERT_TRUE(recording->OnSaveDocument(inFolder("rec.dvt")));
    }
    {
        auto* fcf = newDocument<fcfdoc>(ctx.fcfTemplate);
        ASSERT_NE(fcf, nullptr);
        fcf->m_image = syntheticCameraImage(64, 48, 2);
        ASSERT_TRUE(fcf->AllocPlanes());
        FcfPlanes& p = fcf->Planes();
        // Flux cycles 1 to 7, concentration 1 to 3 and the mask 0 to 9, so Recompute works on
        // non-zero, varying planes.
        for (size_t i = 0; i < p.elements(); ++i) {
            p.flux[i] = 1.0 + double(i % 7);
            p.conc[i] = 1.0 + double(i % 3);
            p.mask[i] = double(i % 10);
        }
        fcf->Recompute();
        ASSERT_TRUE(fcf->OnSaveDocument(inFolder("flow.zzfcf")));
    }
    {
        auto* chart = newDocument<CDocument>(ctx.chartTemplate);
        ASSERT_NE(chart, nullptr);
        ASSERT_TRUE(chart->OnSaveDocument(inFolder("chart.zz1")));
    }
    app.docManager().CloseAllDocuments(false);
    // After closing, the database lists exactly the four saved names, in the order they were
    // saved.
    ASSERT_EQ(filedNames(app), (std::vector<std::string>{"still.vt1", "rec.dvt", "flow.zzfcf", "chart.zz1"}));
    // Every file beside the still image: the recording's movie and the FCF's planes too.
    std::map<std::string, std::string> before;
    for (const auto& e : std::filesystem::directory_iterator(inFolder("")))
        if (const std::string name = e.path().filename().string(); name.rfind("still.", 0) != 0)
            before[name] = fileState(e.path().string());
    // The three other documents plus rec.mve make four, so at least five means some save also
    // wrote a further file.
    ASSERT_GE(before.size(), 5u);
    const std::string stillBefore = fileState(inFolder("still.vt1"));
    std::vector<std::string> rowsBefore;
    {
        // The created column is kept, so a row deleted and inserted again would not match even
        // with the same result.
        DbStatement s(app.db, "SELECT filename, result, created FROM results WHERE filename<>'still.vt1';");
        while (s.stepRow())
            rowsBefore.push_back(s.columnText(0) + " " + s.columnText(1) + " " + s.columnText(2));
    }

    QuietShellFrame frame;
    OnProcessResults(app, frame);

    EXPECT_TRUE(script.messages.empty()) << script.lastMessage();
    // One document per template means every file was opened, and each stays open after the run.
    for (CDocTemplate* tmpl : {ctx.imageTemplate, ctx.videoTemplate, ctx.fcfTemplate, ctx.chartTemplate})
        EXPECT_EQ(tmpl->documents().size(), 1u) << "every file is opened";
    EXPECT_NE(fileState(inFolder("still.vt1")), stillBefore) << "the image is searched and saved";
    for (const auto& [name, state] : before)
        EXPECT_TRUE(fileState(inFolder(name)) == state) << name << " was written";
    std::vector<std::string> rowsAfter;
    {
        DbStatement s(app.db, "SELECT filename, result, created FROM results WHERE filename<>'still.vt1';");
        while (s.stepRow())
            rowsAfter.push_back(s.columnText(0) + " " + s.columnText(1) + " " + s.columnText(2));
    }
    EXPECT_EQ(rowsAfter, rowsBefore);
}

} // namespace
