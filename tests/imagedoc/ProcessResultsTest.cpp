// File/Process Results over an examination of images with ROIs, as a clinician runs it: the
// run asks nothing and keeps every original whole, a second run finds every image marked and
// changes no file, no circle, no note and no row, a link in the examination folder is never
// written through, and what a file would have said comes as a line, not as a box over the
// progress window.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "imagedoc/Dim.h"
#include "platform/base/PathHelpers.h"
#include "platform/framework/DocTemplate.h"
#include "shell/ProcessResults.h"
#include "shell/SubjectExam.h"
#include "shell/TemplateTable.h"
#include "shell/res/commands.h"
#include "support/DocTemplateStrings.h"
#include "support/QuietShellFrame.h"
#include "support/SyntheticFrame.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

namespace fs = std::filesystem;

// A file as a later look at the folder sees it: its bytes, and whether it is still the file
// that was there (a save replaces it by a new one).
struct FileState {
    std::vector<uint8_t> bytes;
    ino_t inode = 0;
    int64_t mtimeNs = 0;
    bool operator==(const FileState&) const = default;
};

FileState stateOf(const std::string& path) {
    FileState s;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return s;
    s.inode = st.st_ino;
    s.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        s.bytes.resize(size_t(st.st_size));
        s.bytes.resize(std::fread(s.bytes.data(), 1, s.bytes.size(), f));
        std::fclose(f);
    }
    return s;
}

// Circles of the list, whoever drew them.
int32_t circleCount(const CDimList& list) {
    int32_t n = 0;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        n += dynamic_cast<const CDimCircle*>(list.GetAt(i)) != nullptr;
    return n;
}

int countOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class ProcessResultsTest : public ProcessResultsFixture {
protected:
    std::string inFolder(const std::string& name) const { return folder() + "/" + name; }

    // A camera frame saved whole, as Save Image does, into the examination; with a ROI and with
    // a circle the user drew in it when asked.
    void saveImage(const std::string& stem, unsigned seed, bool roi, bool userCircle,
                   const std::string& where = {}) {
        auto* doc = dynamic_cast<ZBasicDoc*>(tmpl->OpenDocumentFile(std::string()));
        ASSERT_NE(doc, nullptr);
        doc->m_image = syntheticCameraImage(kWidth, kHeight, seed);
        doc->m_imageNeedsWriting = 1;
        if (roi) doc->m_roi = CRect(40, 60, 600, 400);
        if (userCircle) {
            const int32_t i = doc->AddDimension(CPoint(100, 100), CDimList::circle);
            ASSERT_GE(i, 0);
            const CPoint end(130, 100);
            doc->AddDimensionPoint(i, &end);
        }
        doc->m_saveWholeImage = 1;
        ASSERT_TRUE(doc->OnSaveDocument(where.empty() ? inFolder(stem + ".vt1") : where));
        doc->OnCloseDocument();
    }

    void processResults() {
        QuietShellFrame frame;
        OnProcessResults(app, frame);
    }

    std::map<std::string, FileState> folderState() const {
        std::map<std::string, FileState> out;
        for (const fs::directory_entry& e : fs::directory_iterator(folder()))
            out[e.path().filename().string()] = stateOf(e.path().string());
        return out;
    }
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        DbStatement s(app.db, "SELECT id, filename, result, created FROM results ORDER BY id;");
        while (s.stepRow())
            out.push_back(s.columnText(0) + " " + s.columnText(1) + " | " + s.columnText(2) + " | " +
                          s.columnText(3));
        return out;
    }
    std::string rowResult(const std::string& name) const {
        DbStatement s(app.db, "SELECT result FROM results WHERE filename=?111;");
        s.bindText(111, name);
        return s.stepRow() ? s.columnText(0) : std::string("(no row)");
    }
    std::vector<std::string> progressTexts() const {
        std::vector<std::string> out;
        for (const auto& p : script.progresses)
            out.insert(out.end(), p->texts.begin(), p->texts.end());
        return out;
    }
    bool progressShows(const std::string& text) const {
        const std::vector<std::string> texts = progressTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    // The document opened afresh from its file.
    ZBasicDoc* reopen(const std::string& name) {
        tmpl->CloseAllDocuments(false);
        return dynamic_cast<ZBasicDoc*>(tmpl->OpenDocumentFile(inFolder(name)));
    }

    static constexpr int kWidth = 640, kHeight = 480;
};

// The Find Capillaries of the run, twice: with the documents the first run left open, and
// again from their files. Images with ROIs keep their whole frames; the user's circle stays.
TEST_F(ProcessResultsTest, TwiceOverImagesWithRoisKeepsTheOriginalsAndMarksOnce) {
    saveImage("a", 1, true, false);
    saveImage("b", 2, true, true);
    saveImage("c", 3, false, false);
    const std::map<std::string, FileState> saved = folderState();

    processResults();
    EXPECT_TRUE(script.dialogsShown.empty()) << "the ROI question came up";
    EXPECT_TRUE(script.messages.empty()) << script.lastMessage();
    EXPECT_EQ(progressTexts(),
              (std::vector<std::string>{"a.vt1 (1 of 3)", "b.vt1 (2 of 3)", "c.vt1 (3 of 3)"}));
    std::map<std::string, FileState> once = folderState();
    // The whole frame, as it was (with a ROI the image file is written again, whole).
    for (const char* image : {"a.bmp", "b.bmp", "c.bmp"})
        EXPECT_TRUE(once.at(image).bytes == saved.at(image).bytes) << image << " is not the frame saved";
    EXPECT_TRUE(once.at("c.bmp") == saved.at("c.bmp")) << "c.bmp, without a ROI, was written again";
    std::map<std::string, std::string> results;
    std::map<std::string, int32_t> circles;
    for (const char* name : {"a.vt1", "b.vt1", "c.vt1"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(once.at(name) == saved.at(name)) << "not saved";
        ZBasicDoc* doc = reopen(name);
        ASSERT_NE(doc, nullptr);
        ASSERT_NE(doc->GetImage(), nullptr);
        EXPECT_EQ(doc->ImageSize(), CSize(kWidth, kHeight)) << "cropped to the ROI";
        EXPECT_EQ(doc->m_imagePath, std::string(1, name[0]) + ".bmp");
        circles[name] = circleCount(doc->List(0));
        EXPECT_GT(circles[name], 1);
        EXPECT_EQ(countOf(doc->m_notes, "capillary density"), 1) << doc->m_notes;
        EXPECT_EQ(rowResult(name), doc->m_result);
        results[name] = doc->m_result;
    }
    {
        // The circle the user drew is still the first item.
        ZBasicDoc* b = reopen("b.vt1");
        ASSERT_NE(b, nullptr);
        const CDim* first = b->List(0).GetAt(0);
        ASSERT_EQ(first->points.size(), 2u);
        EXPECT_EQ(first->points[0], CPoint(100, 100));
        EXPECT_EQ(first->points[1], CPoint(130, 100));
        tmpl->CloseAllDocuments(false);
    }
    const std::vector<std::string> rowsOnce = rows();

    // Again from the files, then again over the documents that run left open.
    for (const char* pass : {"from the files", "with the documents open"}) {
        SCOPED_TRACE(pass);
        script.progresses.clear();
        processResults();
        EXPECT_TRUE(script.dialogsShown.empty());
        EXPECT_TRUE(script.messages.empty()) << script.lastMessage();
        const std::map<std::string, FileState> again = folderState();
        for (const auto& [name, state] : once)
            EXPECT_TRUE(again.at(name) == state) << name << " was written again";
        EXPECT_EQ(rows(), rowsOnce);
        ASSERT_EQ(tmpl->documents().size(), 3u);
        for (CDocument* d : tmpl->documents()) {
            auto* doc = dynamic_cast<ZBasicDoc*>(d);
            const std::string name = doc->GetTitle();
            SCOPED_TRACE(name);
            EXPECT_FALSE(doc->IsModified());
            EXPECT_EQ(circleCount(doc->List(0)), circles.at(name));
            EXPECT_EQ(doc->m_result, results.at(name));
            EXPECT_EQ(countOf(doc->m_notes, "capillary density"), 1);
        }
    }
}

// A results row naming a link, and an image file beside a document that is a link: the files
// they name, outside the data folder, stay as they are; each is left out with a line.
TEST_F(ProcessResultsTest, ALinkInTheExaminationFolderIsNeverWrittenThrough) {
    const std::string outside = dir.path() + "/outside";
    fs::create_directories(outside);
    // x was saved outside (its row names x.vt1), and x.vt1 and x.bmp in the examination
    // folder are links to it.
    saveImage("x", 4, false, false, outside + "/x.vt1");
    for (const char* name : {"x.vt1", "x.bmp"})
        fs::create_symlink(outside + "/" + name, inFolder(name));
    // b's pixels changed in its open window; its image file has since become a link.
    saveImage("b", 2, false, false);
    auto* b = dynamic_cast<ZBasicDoc*>(tmpl->OpenDocumentFile(inFolder("b.vt1")));
    ASSERT_NE(b, nullptr);
    b->OnCmdMsg(ID_EDIT_NEGATIVE, nullptr);
    ASSERT_TRUE(b->m_imageNeedsWriting);
    fs::rename(inFolder("b.bmp"), outside + "/b.bmp");
    fs::create_symlink(outside + "/b.bmp", inFolder("b.bmp"));
    const std::map<std::string, FileState> before = {{"x.vt1", stateOf(outside + "/x.vt1")},
                                                     {"x.bmp", stateOf(outside + "/x.bmp")},
                                                     {"b.bmp", stateOf(outside + "/b.bmp")},
                                                     {"b.vt1", stateOf(inFolder("b.vt1"))}};
    const std::vector<std::string> rowsBefore = rows();

    processResults();
    for (const auto& [name, state] : before) {
        const std::string path = name == "b.vt1" ? inFolder(name) : outside + "/" + name;
        EXPECT_TRUE(stateOf(path) == state) << name << " was written";
    }
    EXPECT_TRUE(fs::is_symlink(inFolder("x.vt1")));
    EXPECT_TRUE(fs::is_symlink(inFolder("b.bmp")));
    EXPECT_EQ(rows(), rowsBefore);
    const std::string linkLine = "x.vt1 left out: not processed, the file is a symbolic link";
    const std::string imageLine = "b.vt1 left out: not saved, its image file b.bmp is a symbolic link";
    EXPECT_TRUE(progressShows(linkLine));
    EXPECT_TRUE(progressShows(imageLine));
    EXPECT_TRUE(log.contains("Process Results: " + linkLine));
    EXPECT_TRUE(log.contains("Process Results: " + imageLine));
    ASSERT_EQ(script.messages.size(), 1u);
    const std::string& summary = script.messages[0].text;
    EXPECT_EQ(summary.find("Process Results left out 2 files of this examination:\n"), 0u) << summary;
    EXPECT_NE(summary.find("\nb.vt1: not saved, its image file b.bmp is a symbolic link"), std::string::npos);
    EXPECT_NE(summary.find("\nx.vt1: not processed, the file is a symbolic link"), std::string::npos);
    EXPECT_TRUE(b->IsModified()) << "the changes not saved are still there to save";
}

// A link put at a name after the batch checked it (the check passes, the link comes in
// before the write) is replaced by the saved file; the file it names stays as it was.
TEST_F(ProcessResultsTest, ALinkPutInAfterTheCheckIsReplacedNotWrittenThrough) {
    const std::string outside = dir.path() + "/outside";
    fs::create_directories(outside);
    saveImage("c", 3, false, false);
    auto* c = dynamic_cast<ZBasicDoc*>(tmpl->OpenDocumentFile(inFolder("c.vt1")));
    ASSERT_NE(c, nullptr);
    c->OnCmdMsg(ID_EDIT_NEGATIVE, nullptr);
    ASSERT_TRUE(c->m_imageNeedsWriting);
    for (const char* name : {"c.vt1", "c.bmp"})
        fs::copy_file(inFolder(name), outside + "/" + name);
    const FileState vt1 = stateOf(outside + "/c.vt1"), bmp = stateOf(outside + "/c.bmp");
    const std::string folderPath = folder();
    const WriteCheck thenSwapped = [&](const std::string& path, std::string* why) {
        const bool ok = WritableInFolder(path, folderPath, why);
        std::string name;
        GetNameAfterLast(path, name);
        fs::remove(path);
        fs::create_symlink(outside + "/" + name, path);
        return ok;
    };
    std::string why;
    ASSERT_TRUE(c->SaveProcessed(thenSwapped, &why)) << why;
    EXPECT_TRUE(stateOf(outside + "/c.vt1") == vt1) << "written through the link";
    EXPECT_TRUE(stateOf(outside + "/c.bmp") == bmp) << "written through the link";
    for (const char* name : {"c.vt1", "c.bmp"})
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(inFolder(name)))) << name;
    // What the batch saved is what opens from the folder.
    ZBasicDoc* again = reopen("c.vt1");
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->GetImage(), nullptr);
}

// What opening would have asked or told (an image file gone, a damaged document) does not cover
// the progress window: nothing is asked, each file is left out with what it would have said.
TEST_F(ProcessResultsTest, NothingAFileWouldSayCoversTheProgressWindow) {
    saveImage("a", 1, true, false);
    saveImage("c", 3, true, false);
    saveImage("d", 5, true, false);
    fs::remove(inFolder("a.bmp"));
    dir.write("data/AB_1-left/c.vt1", std::string("\x0b\x00\x00\x00 damaged", 12));

    processResults();
    EXPECT_TRUE(script.dialogsShown.empty());
    EXPECT_TRUE(script.openFileSpecs.empty()) << "a new place for the image was asked for";
    ASSERT_EQ(script.messages.size(), 1u) << "a box came up during the run";
    const std::string& summary = script.messages[0].text;
    EXPECT_EQ(summary.find("Process Results left out 2 files of this examination:\n"
                           "a.vt1: Cannot find image file a.bmp.\n"
                           "c.vt1: Failed to open document. " +
                           inFolder("c.vt1") + " Unexpected file format."),
              0u)
        << summary;
    EXPECT_TRUE(progressShows("a.vt1 left out: Cannot find image file a.bmp."));
    // The rest of the examination was processed.
    EXPECT_NE(rowResult("d.vt1").find("capillary density"), std::string::npos);
}

} // namespace
