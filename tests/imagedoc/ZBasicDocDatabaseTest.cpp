// An image document saved into the current examination: the file, its image and
// its results row; and no row for a save whose image could not be written.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/framework/DocTemplate.h"
#include "shell/DbStatement.h"
#include "shell/VantrelApp.h"
#include "support/DocTemplateStrings.h"
#include "support/InContext.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

// SetUp points the template at the application's context and opens an examination before each
// test, and TearDown closes the database again, so every test starts with an examination open and
// leaves none behind.
class ZBasicDocDatabase : public ZBasicDocFixture {
protected:
    void SetUp() override {
        tmpl.setContext(&app.context());
        openExamination(app, dir, script);
    }
    void TearDown() override { CloseVantrelDatabase(app); }
    std::vector<std::string> filedNames() { return ::filedNames(app); }
    // Makes an untitled document through the template and gives it an 8 x 6 image that is marked
    // as needing writing and modified, so that a save has both an image to write and a reason to
    // run. It returns null when the template makes no ZBasicDoc.
    ZBasicDoc* newDoc(const std::string& title) {
        auto* doc = dynamic_cast<ZBasicDoc*>(tmpl.OpenDocumentFile(std::string()));
        if (doc == nullptr) return nullptr;
        doc->SetTitle(title);
        doc->m_image = patternImage(8, 6);
        doc->m_imageNeedsWriting = 1;
        doc->SetModifiedFlag();
        return doc;
    }
    // Saves in these tests are expected to land in the examination's folder, data/AB_1-left.
    std::string examFile(const std::string& name) const { return dir.path() + "/data/AB_1-left/" + name; }

    CVantrelApp app;
    CDocTemplate tmpl{10002, kImageDocString, RUNTIME_CLASS(ZBasicDoc)};
};

TEST_F(ZBasicDocDatabase, FileSaveGoesIntoTheCurrentExamination) {
    ZBasicDoc* doc = newDoc("Image 1");
    ASSERT_NE(doc, nullptr);
    // The save dialog is answered with a path in the examination folder, and the same path must
    // also have been offered as the dialog's starting path.
    script.saveFileAnswers.push_back(examFile("Image_1.vt1"));
    ASSERT_TRUE(doc->OnCmdMsg(ID_FILE_SAVE, nullptr));
    ASSERT_EQ(script.saveFileSpecs.size(), 1u);
    EXPECT_EQ(script.saveFileSpecs[0].initialPath, examFile("Image_1.vt1"));
    EXPECT_TRUE(dir.exists("data/AB_1-left/Image_1.vt1"));
    EXPECT_TRUE(dir.exists("data/AB_1-left/Image_1.bmp"));
    EXPECT_EQ(filedNames(), std::vector<std::string>{"Image_1.vt1"});
    EXPECT_FALSE(doc->IsModified());

    // It opens again with its image and its link.
    InContext<ZBasicDoc> reread;
    ASSERT_TRUE(reread.OnOpenDocument(examFile("Image_1.vt1")));
    // The examination link comes back on reopening: id 12 and subject AB_1.
    EXPECT_EQ(reread.m_examId, 12);
    EXPECT_EQ(reread.m_subjectId, "AB_1");
    ASSERT_NE(reread.GetImage(), nullptr);
    EXPECT_EQ(reread.GetImage()->width(), 8);
    doc->OnCloseDocument();
}

TEST_F(ZBasicDocDatabase, NoRowWhenTheImageWasNotWritten) {
    ZBasicDoc* doc = newDoc("Image 2");
    ASSERT_NE(doc, nullptr);
    // A directory standing where the .bmp should go makes writing the image fail. The save must
    // then stop before the .vt1 file and the database row are written, and the document stays
    // modified.
    ASSERT_EQ(::mkdir(examFile("Image_2.bmp").c_str(), 0755), 0);
    script.saveFileAnswers.push_back(examFile("Image_2.vt1"));
    doc->OnCmdMsg(ID_FILE_SAVE, nullptr);
    EXPECT_TRUE(script.shown("Error saving image."));
    EXPECT_FALSE(dir.exists("data/AB_1-left/Image_2.vt1"));
    EXPECT_TRUE(filedNames().empty());
    EXPECT_TRUE(doc->IsModified());
    doc->OnCloseDocument();
}

} // namespace
