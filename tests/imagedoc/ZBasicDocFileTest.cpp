// The image file beside the document: where it is written and looked for, cropping
// to the ROI on save, and a save that fails when the pixels cannot be written.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>

#include "imagedoc/RoiOrWholeDlg.h"
#include "shell/Settings.h"
#include "support/Bytes.h"
#include "support/InContext.h"
#include "support/SpecialFiles.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

// The size of an image file and its first pixel; width -1 when it does not load.
struct Loaded {
    int32_t width = -1, height = -1, first = -1;
};
Loaded loadFile(const std::string& path) {
    CZZimage image;
    Loaded out;
    if (!image.load(path, 0, 0, 0, 0, ColourWeights{})) return out;
    return {image.width(), image.height(), image.getpixel(0, 0)};
}

class ZBasicDocFiles : public ZBasicDocFixture {
protected:
    // A new document with a 8 x 6 image that needs writing.
    void newDoc(ZBasicDoc& doc) {
        ASSERT_TRUE(doc.OnNewDocument());
        doc.m_image = patternImage(8, 6);
        doc.m_imageNeedsWriting = 1;
    }
};

TEST_F(ZBasicDocFiles, SaveWritesTheImageBesideTheDocumentByItsBareName) {
    struct Case {
        const char* imagetype; // "" leaves the setting out
        int32_t colourMode;
        const char* written;
    };
    const Case cases[] = {
        {"", ZZ_GREY, "b.bmp"},
        {".zzg", ZZ_GREY, "b.zzg"},
        {"tif", ZZ_GREY, "b.tif"},
        {".bmp", ZZ_BAYER, "b.zzg"}, // a Bayer mosaic has one file type
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        TempDir folder;
        if (*c.imagetype) theProfile.WriteString("settings", "imagetype", c.imagetype);
        InContext<ZBasicDoc> doc;
        newDoc(doc);
        if (c.colourMode == ZZ_BAYER) doc.m_image->colourset(ZZ_BAYER);
        ASSERT_TRUE(doc.OnSaveDocument(folder.file("b.vt1")));
        EXPECT_TRUE(folder.exists(c.written));
        EXPECT_EQ(doc.m_imagePath, c.written);
        EXPECT_EQ(doc.m_imageNeedsWriting, 0);
        theProfile.WriteString("settings", "imagetype", ".bmp");
    }
    // An unchanged image without a ROI: the archive only.
    InContext<ZBasicDoc> doc;
    newDoc(doc);
    doc.m_imageNeedsWriting = 0;
    doc.m_imagePath = "kept.bmp";
    ASSERT_TRUE(doc.OnSaveDocument(dir.file("c.vt1")));
    EXPECT_FALSE(dir.exists("c.bmp"));
    EXPECT_EQ(doc.m_imagePath, "kept.bmp");
}

// A save whose picture name is already another document's picture asks before it writes over
// it; the document's own picture, and the one of the file it replaces, are written as before.
TEST_F(ZBasicDocFiles, ASaveOverAnotherDocumentsPictureAsksFirst) {
    InContext<ZBasicDoc> owner;
    newDoc(owner); // 8 pixels wide
    ASSERT_TRUE(owner.OnSaveDocument(dir.file("a.vt1")));
    owner.SetPathName(dir.file("a.vt1"));

    struct Case {
        const char* name;
        std::string target;
        int32_t quiet;
        std::deque<int> answers; // empty: nothing is asked
        bool saved;
        int32_t pictureWidth; // of a.bmp afterwards
    };
    const Case cases[] = {
        {"kept when the user says no", dir.file("a.other"), 0, {IDNO}, false, 8},
        {"kept without asking when quiet", dir.file("a.other"), 1, {}, false, 8},
        {"replaced when the user says yes", dir.file("a.other"), 0, {IDYES}, true, 5},
        {"the picture of the document replaced", dir.file("a.vt1"), 0, {}, true, 4},
    };
    int32_t width = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool replacesOwner = c.target == dir.file("a.vt1");
        if (!replacesOwner) ::unlink(c.target.c_str());
        InContext<ZBasicDoc> doc;
        ASSERT_TRUE(doc.OnNewDocument());
        doc.m_image = patternImage(c.saved ? width-- : 5, 3);
        doc.m_imageNeedsWriting = 1;
        doc.m_quiet = c.quiet;
        script.messages.clear();
        script.answers = c.answers;
        EXPECT_EQ(doc.OnSaveDocument(c.target), c.saved);
        EXPECT_EQ(script.messages.size(), c.answers.size()) << script.lastMessage();
        if (!c.answers.empty()) EXPECT_TRUE(script.shown("a.bmp")) << script.lastMessage();
        EXPECT_TRUE(script.answers.empty());
        EXPECT_EQ(loadFile(dir.file("a.bmp")).width, c.pictureWidth);
        EXPECT_EQ(::access(c.target.c_str(), F_OK) == 0, c.saved || replacesOwner);
        if (!c.saved) EXPECT_TRUE(log.contains("belongs to")) << "logged";
    }
    // The owner's own picture, changed, is written without a question.
    script.messages.clear();
    owner.m_image = patternImage(7, 3);
    owner.m_imageNeedsWriting = 1;
    ASSERT_TRUE(owner.OnSaveDocument(dir.file("a.vt1")));
    EXPECT_TRUE(script.messages.empty()) << script.lastMessage();
    EXPECT_EQ(loadFile(dir.file("a.bmp")).width, 7);
}

TEST_F(ZBasicDocFiles, BareNameSavesIntoTheRecordingFolder) {
    TempDir record;
    InContext<ZBasicDoc> doc;
    userSettingsOf(doc).record.recorddir = record.path();
    newDoc(doc);
    ASSERT_TRUE(doc.OnSaveDocument("bare.vt1"));
    EXPECT_TRUE(record.exists("bare.vt1"));
    EXPECT_TRUE(record.exists("bare.bmp"));
}

// A document whose image is a bitmap of gigabytes, most of it a hole: only what the
// bitmap's header declares is read, or it is refused before its pixels are read.
TEST_F(ZBasicDocFiles, AHugeImageFileOpensWithinAFewMegabytesOrIsRefused) {
    TempDir exam;
    InContext<ZBasicDoc> source;
    newDoc(source);
    ASSERT_TRUE(source.OnSaveDocument(exam.file("a.vt1")));
    ASSERT_EQ(source.m_imagePath, "a.bmp");
    auto bitmap = [](int32_t width, int32_t height) {
        Bytes b;
        b.text("BM").u32(0).u32(0).u32(54 + 1024);
        b.u32(40).i32(width).i32(height).u16(1).u16(8).u32(0).u32(0).i32(0).i32(0).u32(0).u32(0).zeros(1024);
        return b.zeros(32).b;
    };
    struct Case {
        const char* what;
        int32_t width, height;
        bool opens;
    };
    for (const Case& c : {Case{"small", 5, 3, true}, Case{"declaring 3 GB", 65536, 49152, false}}) {
        ASSERT_TRUE(makeSparseFile(exam.file("a.bmp"), bitmap(c.width, c.height), 3LL << 30));
        EXPECT_TRUE(runsWithinMemory(256LL << 20, [&] {
            InContext<ZBasicDoc> doc;
            doc.m_quiet = 1;
            const bool opened = doc.OnOpenDocument(exam.file("a.vt1"));
            return opened == c.opens && (!opened || doc.GetImage()->width() == c.width);
        })) << c.what;
    }
}

// The image name is looked for beside the document before the working folder, whose
// file of the same name may belong to another examination.
TEST_F(ZBasicDocFiles, ImageLookedForBesideTheDocumentFirst) {
    TempDir working, exam, other;
    InContext<ZBasicDoc> source;
    newDoc(source);
    ASSERT_TRUE(source.OnSaveDocument(exam.file("a.vt1")));
    ASSERT_EQ(source.m_imagePath, "a.bmp");
    ASSERT_TRUE(patternImage(5, 5, 100)->save(working.file("a.bmp"), 0, 0, 0, 0, DisplayContrast{}));
    ASSERT_TRUE(patternImage(3, 2, 50)->save(other.file("full.bmp"), 0, 0, 0, 0, DisplayContrast{}));

    struct Step {
        const char* name;
        std::function<void()> before;
        int32_t width; // -1: not found
    };
    const Step steps[] = {
        {"beside the document", [] {}, 8},
        {"the working folder when the document's folder lacks it",
         [&] { ASSERT_EQ(::unlink(exam.file("a.bmp").c_str()), 0); }, 5},
        {"neither: asked for, cancelled", [&] { ASSERT_EQ(::unlink(working.file("a.bmp").c_str()), 0); }, -1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.before();
        setWorkingFolder(working.path());
        script.messages.clear();
        InContext<ZBasicDoc> doc;
        const bool ok = doc.OnOpenDocument(exam.file("a.vt1"));
        if (s.width < 0) {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(script.shown("Cannot find image file a.bmp.")) << script.lastMessage();
            ASSERT_EQ(script.openFileSpecs.size(), 1u);
            EXPECT_EQ(script.openFileSpecs.back().initialPath, "a.bmp");
            continue;
        }
        ASSERT_TRUE(ok);
        ASSERT_NE(doc.GetImage(), nullptr);
        EXPECT_EQ(doc.GetImage()->width(), s.width);
    }

    // Chosen in the dialog: taken, and recorded by its full path as it lies elsewhere.
    script.openFileSpecs.clear();
    script.openFileAnswers.push_back(other.file("full.bmp"));
    InContext<ZBasicDoc> doc;
    ASSERT_TRUE(doc.OnOpenDocument(exam.file("a.vt1")));
    EXPECT_EQ(doc.GetImage()->width(), 3);
    EXPECT_EQ(doc.m_imagePath, other.file("full.bmp"));

    // Quiet: no question, the open fails.
    InContext<ZBasicDoc> quiet;
    quiet.m_quiet = 1;
    script.messages.clear();
    EXPECT_FALSE(quiet.OnOpenDocument(exam.file("a.vt1")));
    EXPECT_TRUE(script.messages.empty());
}

TEST_F(ZBasicDocFiles, CandidatesByKindOfStoredPath) {
    struct Case {
        const char* stored;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a.bmp", {"/exam/a.bmp", "a.bmp"}},
        {"/other/a.bmp", {"/other/a.bmp", "/exam/a.bmp"}},
        {"/exam/a.bmp", {"/exam/a.bmp"}},
        {"C:\\data\\x\\a.bmp", {"/exam/a.bmp"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        InContext<ZBasicDoc> doc;
        doc.m_imagePath = c.stored;
        EXPECT_EQ(doc.ImageCandidates("/exam/a.vt1"), c.expected) << c.stored;
    }
}

TEST_F(ZBasicDocFiles, CropOnSaveMovesTheOverlays) {
    enum Answer { roi, whole, cancel, quiet, wholeFlag };
    struct Case {
        const char* name;
        Answer answer;
        bool saved, cropped;
    };
    const Case cases[] = {
        {"Region of interest", roi, true, true},
        {"Whole image", whole, true, false},
        {"Cancel", cancel, false, false},
        {"quiet crops without asking", quiet, true, true},
        {"save-whole-image flag", wholeFlag, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const std::string path = folder.file("crop.vt1");
        folder.write("crop.vt1", "old"); // so File/Save does not ask for a name
        InContext<ZBasicDoc> doc;
        newDoc(doc);
        doc.SetPathName(path, false);
        doc.m_imageNeedsWriting = 0; // the ROI alone makes the pixels be written
        doc.m_roi = CRect(2, 1, 6, 5);
        doc.m_target = CPoint(4, 3);
        doc.m_origin = CPoint(3, 3);
        const CPoint end(5, 4);
        doc.AddDimensionPoint(doc.AddDimension(CPoint(3, 2), CDimList::line), &end);
        doc.SetCurrentListIndex(5);
        doc.AddDimension(CPoint(7, 5), CDimList::line);
        doc.SetModifiedFlag();
        switch (c.answer) {
        case roi:
            script.answerDialog<CRoiOrWholeDlg>(
                [](CRoiOrWholeDlg& d) { d.choice = CRoiOrWholeDlg::regionOfInterest; });
            break;
        case whole:
            script.answerDialog<CRoiOrWholeDlg>(
                [](CRoiOrWholeDlg& d) { d.choice = CRoiOrWholeDlg::wholeImage; });
            break;
        case cancel:
            script.cancelDialog<CRoiOrWholeDlg>();
            break;
        case quiet:
            doc.m_quiet = 1;
            break;
        case wholeFlag:
            doc.m_saveWholeImage = 1;
            break;
        }
        doc.OnFileSave();

        EXPECT_EQ(doc.IsModified(), !c.saved);
        if (!c.saved) {
            EXPECT_EQ(folder.read("crop.vt1"), "old");
            EXPECT_FALSE(folder.exists("crop.bmp"));
            EXPECT_EQ(doc.m_roi, CRect(2, 1, 6, 5));
            continue;
        }
        const Loaded file = loadFile(folder.file("crop.bmp"));
        EXPECT_EQ(file.width, c.cropped ? 4 : 8);
        EXPECT_EQ(file.height, c.cropped ? 4 : 6);
        EXPECT_EQ(file.first, c.cropped ? 12 : 0); // pixel (2, 1) of the pattern
        // After a crop the document is reloaded: the cropped picture, the overlays in place on it.
        const CSize d = c.cropped ? CSize(-2, -1) : CSize(0, 0);
        ASSERT_NE(doc.GetImage(), nullptr);
        EXPECT_EQ(doc.GetImage()->width(), c.cropped ? 4 : 8);
        EXPECT_EQ(doc.GetImage()->getpixel(0, 0), c.cropped ? 12 : 0);
        EXPECT_EQ(doc.m_target, CPoint(4, 3) + d);
        EXPECT_EQ(doc.m_origin, c.cropped ? CPoint(1, 2) : CPoint(3, 3));
        EXPECT_EQ(doc.m_roi, c.cropped ? CRect(0, 0, 4, 4) : CRect(2, 1, 6, 5));
        ASSERT_EQ(doc.List(0).GetCount(), 1);
        CPoint a, b, p5;
        doc.List(0).GetAt(0)->GetPoint(0, &a);
        doc.List(0).GetAt(0)->GetPoint(1, &b);
        EXPECT_EQ(a, CPoint(3, 2) + d);
        EXPECT_EQ(b, CPoint(5, 4) + d);
        ASSERT_EQ(doc.List(5).GetCount(), 1);
        doc.List(5).GetAt(0)->GetPoint(0, &p5);
        EXPECT_EQ(p5, CPoint(7, 5) + d);
    }
}

TEST_F(ZBasicDocFiles, FailedImageWriteFailsTheSaveAndReplacesNothing) {
    const std::string path = dir.write("a.vt1", "old archive");
    ASSERT_EQ(::mkdir(dir.file("a.bmp").c_str(), 0755), 0); // no file can be written there
    InContext<ZBasicDoc> doc;
    newDoc(doc);
    doc.m_imagePath = "earlier.bmp";
    doc.SetPathName(path, false);
    doc.SetModifiedFlag();
    doc.OnFileSave();
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.m_imageNeedsWriting, 1);
    EXPECT_EQ(doc.m_imagePath, "earlier.bmp");
    EXPECT_EQ(dir.read("a.vt1"), "old archive");
    EXPECT_TRUE(script.shown("Error saving image."));
    EXPECT_TRUE(log.contains("saveimage:" + dir.file("a.bmp")));
    // Nothing else was left in the folder.
    EXPECT_EQ(dir.list().size(), 2u);

    // Quiet: the same failure, without a message.
    script.messages.clear();
    doc.m_quiet = 1;
    EXPECT_FALSE(doc.OnSaveDocument(path));
    EXPECT_TRUE(script.messages.empty());
    EXPECT_EQ(dir.read("a.vt1"), "old archive");
}

TEST_F(ZBasicDocFiles, FailedArchiveWriteKeepsTheDocumentAsItWas) {
    // The archive cannot be written (its name is a folder); the image already was.
    ASSERT_EQ(::mkdir(dir.file("a.vt1").c_str(), 0755), 0);
    InContext<ZBasicDoc> doc;
    newDoc(doc);
    doc.m_quiet = 1; // crop without asking
    doc.m_roi = CRect(2, 1, 6, 5);
    doc.m_target = CPoint(4, 3);
    EXPECT_FALSE(doc.OnSaveDocument(dir.file("a.vt1")));
    EXPECT_EQ(doc.m_roi, CRect(2, 1, 6, 5));
    EXPECT_EQ(doc.m_target, CPoint(4, 3));
    EXPECT_EQ(doc.m_imageNeedsWriting, 1);
    EXPECT_EQ(doc.m_croppedOnSave, 0);
    EXPECT_EQ(doc.GetImage()->width(), 8);
}

TEST_F(ZBasicDocFiles, ExportAndImport) {
    InContext<ZBasicDoc> doc;
    newDoc(doc);
    doc.SetPathName(dir.file("doc.vt1"), false);
    doc.m_roi = CRect(2, 1, 6, 5);
    // Export of the ROI; the document does not change.
    script.acceptDialog<CRoiOrWholeDlg>();
    script.saveFileAnswers.push_back(dir.file("out.bmp"));
    doc.OnFileExport();
    EXPECT_EQ(loadFile(dir.file("out.bmp")).width, 4);
    EXPECT_EQ(doc.m_imagePath, "");
    EXPECT_EQ(doc.m_imageNeedsWriting, 1);

    // Import of the whole image: the file becomes the image, by its bare name beside the document.
    script.answerDialog<CRoiOrWholeDlg>([](CRoiOrWholeDlg& d) { d.choice = CRoiOrWholeDlg::wholeImage; });
    script.openFileAnswers.push_back(dir.file("out.bmp"));
    doc.OnFileImport();
    EXPECT_EQ(doc.GetImage()->width(), 4);
    EXPECT_EQ(doc.m_imagePath, "out.bmp");
    EXPECT_NE(doc.m_captureTime, 0);
    EXPECT_TRUE(doc.IsModified());

    // Cancelled at the ROI question: nothing asked after it.
    script.cancelDialog<CRoiOrWholeDlg>();
    doc.OnFileExport();
    EXPECT_EQ(script.saveFileSpecs.size(), 1u);
}

} // namespace

// "Error saving image." and, after it, what stopped the write: a full disc, for each
// kind of image file.
TEST_F(ZBasicDocFiles, AnImageThatCannotBeWrittenSaysWhy) {
    for (const char* name : {"a.bmp", "a.zzg", "a.tif"}) {
        SCOPED_TRACE(name);
        script.messages.clear();
        InContext<ZBasicDoc> doc;
        doc.m_image = patternImage(300, 200);
        bool saved;
        {
            ScopedFileSizeLimit fullDisc(1024);
            saved = doc.SaveImage(dir.file(name), nullptr);
        }
        EXPECT_FALSE(saved);
        ASSERT_EQ(script.messages.size(), 1u);
        const std::string& text = script.messages[0].text;
        EXPECT_EQ(text.rfind("Error saving image.\n", 0), 0u) << text;
        EXPECT_NE(text.find("There is no space left on the disc"), std::string::npos) << text;
        EXPECT_FALSE(dir.read(name).has_value());
    }
}

// A file that is no image of this program says so in words, not by the number it began
// with (a results table began "version 4294901781").
TEST_F(ZBasicDocFiles, AFileOfAnotherKindSaysWhatItIsNot) {
    struct Case {
        uint32_t first;
        const char* says;
    };
    for (const Case& c : {Case{0xFFFF0015u, "This file is not an image of this program"},
                          Case{0u, "This file is not an image of this program"},
                          Case{12u, "This image was saved by a newer version of the program"}}) {
        SCOPED_TRACE(c.first);
        script.messages.clear();
        std::vector<uint8_t> bytes(64, 0);
        for (int i = 0; i < 4; ++i)
            bytes[size_t(i)] = uint8_t(c.first >> (8 * i));
        const std::string path = dir.write("other.vt1", bytes);
        InContext<ZBasicDoc> doc;
        EXPECT_FALSE(doc.OnOpenDocument(path));
        ASSERT_EQ(script.messages.size(), 1u);
        const std::string& text = script.messages[0].text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        EXPECT_EQ(text.find("version " + std::to_string(c.first)), std::string::npos) << text;
        EXPECT_TRUE(log.contains("image document version " + std::to_string(c.first) + " refused"));
    }
}
