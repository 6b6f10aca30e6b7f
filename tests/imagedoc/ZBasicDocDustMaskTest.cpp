// The dust-mask commands of the image document through the Ui seam: the mask repaired as
// a document opens with the switch on, the ".dm" file's bytes, the filter switch (which
// asks before dropping unsaved pixel changes), the repair of one spot through the ROI,
// and loading and saving the mask file.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "imagedoc/DustMaskLogic.h"
#include "platform/framework/CmdTarget.h"
#include "shell/Settings.h"
#include "shell/res/commands.h"
#include "support/InContext.h"
#include "support/LogCapture.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

std::vector<uint8_t> pixelsOf(const CZZimage& image) {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < image.height(); ++y)
        out.insert(out.end(), image.row(y), image.row(y) + image.width());
    return out;
}

// The pixels after repairing each rectangle of the image, in order.
std::vector<uint8_t> repaired(const CZZimage& image, const std::vector<CRect>& rects) {
    CZZimage copy;
    copy.copy(&image);
    for (const CRect& r : rects)
        copy.removedust(r);
    return pixelsOf(copy);
}

// The bytes this process has read so far (every read call counts); -1 when the system
// does not keep the count.
long long bytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

size_t countOf(const std::string& text, const std::string& fragment) {
    size_t n = 0;
    for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1))
        ++n;
    return n;
}

void addRect(ZBasicDoc& doc, const CRect& r) {
    CDimList& mask = doc.List(ZBasicDoc::kDustMaskList);
    mask.GetAt(mask.AddNew(r.TopLeft(), CDimList::rectangle))->AddPoint(r.BottomRight());
}

class ZBasicDocDustMask : public ZBasicDocFixture {
protected:
    ZBasicDocDustMask() {
        app.context().useDustMask = 0;
        app.dataFolder = dir.path() + "/data";
        dir.write("data/.keep", "");
    }
    ~ZBasicDocDustMask() override { app.context().useDustMask = 0; }

    // A mask file with these rectangles, named in the settings.
    std::string maskFile(const std::vector<CRect>& rects, const std::string& name = "data/mask.dm") {
        const std::string path = dir.file(name);
        theProfile.WriteString("dustmask", "filename", path.c_str());
        InContext<ZBasicDoc> source;
        for (const CRect& r : rects)
            addRect(source, r);
        EXPECT_TRUE(source.SaveDustMaskFile());
        return path;
    }
    // An image file with a dark spot, and a document showing it with edited pixels.
    std::string imageFile() {
        std::unique_ptr<CZZimage> image = patternImage(24, 18, 5);
        image->row(6)[6] = 0;
        const std::string path = dir.file("spot.bmp");
        EXPECT_TRUE(image->save(path, 0, 0, 0, 0, DisplayContrast{}));
        return path;
    }

    CVantrelApp app;
};

} // namespace

TEST_F(ZBasicDocDustMask, MaskIsAppliedAsADocumentOpensWithTheSwitchOn) {
    maskFile({CRect(3, 3, 10, 10), CRect(14, 2, 20, 12)});
    const std::string image = imageFile();
    InContext<ZBasicDoc> source;
    source.SetImagePath("spot.bmp");
    dir.write("spot.vt1", storeDoc(source));
    CZZimage fromFile;
    ASSERT_TRUE(fromFile.load(image, 0, 0, 0, 0, ColourWeights{}));

    app.context().useDustMask = 1;
    InContext<ZBasicDoc> doc;
    doc.m_bAutoDelete = false;
    ASSERT_TRUE(doc.OnOpenDocument(dir.file("spot.vt1")));
    ASSERT_NE(doc.GetImage(), nullptr);
    EXPECT_EQ(pixelsOf(*doc.GetImage()), repaired(fromFile, {CRect(3, 3, 10, 10), CRect(14, 2, 20, 12)}));
    EXPECT_NE(doc.GetImage()->getpixel(6, 6), 0);
    EXPECT_EQ(doc.List(8).GetCount(), 2);
    EXPECT_TRUE(doc.List(8).hidden);
    EXPECT_EQ(doc.m_notes, "") << "the notes do not mention it";
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.m_imageNeedsWriting, 0);

    app.context().useDustMask = 0;
    InContext<ZBasicDoc> plain;
    plain.m_bAutoDelete = false;
    ASSERT_TRUE(plain.OnOpenDocument(dir.file("spot.vt1")));
    EXPECT_EQ(pixelsOf(*plain.GetImage()), pixelsOf(fromFile));
}

TEST_F(ZBasicDocDustMask, MaskFileHasTheListsBytesAndLoadsBack) {
    InContext<ZBasicDoc> doc;
    addRect(doc, CRect(1, 2, 5, 7));
    addRect(doc, CRect(30, 20, 10, 11)); // drawn up and left
    theProfile.WriteString("dustmask", "filename", dir.file("golden.dm").c_str());
    ASSERT_TRUE(doc.SaveDustMaskFile());
    // The count, then each item: its class record (a new class with schema 1 and its name;
    // the second item refers back to that class, index 1), then version 3, colour red,
    // width 1, an empty label, the point count and the points.
    const std::vector<uint8_t> count = {0x02, 0x00};
    const std::vector<uint8_t> newClass = {0xFF, 0xFF, 0x01, 0x00, 0x08, 0x00, 'C',
                                           'D',  'i',  'm',  'R',  'e',  'c',  't'};
    const std::vector<uint8_t> sameClass = {0x01, 0x80};
    const std::vector<uint8_t> fields = {0x03, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00,
                                         0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
    const std::vector<uint8_t> points1 = {0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00,
                                          0x00, 0x05, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00};
    const std::vector<uint8_t> points2 = {0x02, 0x00, 0x1E, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00,
                                          0x00, 0x0A, 0x00, 0x00, 0x00, 0x0B, 0x00, 0x00, 0x00};
    std::vector<uint8_t> golden;
    for (const std::vector<uint8_t>* part :
         {&count, &newClass, &fields, &points1, &sameClass, &fields, &points2})
        golden.insert(golden.end(), part->begin(), part->end());
    EXPECT_EQ(dir.readBytes("golden.dm"), golden);

    InContext<ZBasicDoc> other;
    other.LoadDustMask();
    ASSERT_EQ(other.List(8).GetCount(), 2);
    EXPECT_EQ(other.List(8).GetAt(1)->points, (std::vector<CPoint>{{30, 20}, {10, 11}}));
    theProfile.WriteString("dustmask", "filename", dir.file("again.dm").c_str());
    ASSERT_TRUE(other.SaveDustMaskFile());
    EXPECT_EQ(dir.readBytes("again.dm"), golden);
}

TEST_F(ZBasicDocDustMask, FilterSwitchRepairsOrReloadsAndAsksBeforeDroppingEdits) {
    const std::vector<CRect> mask = {CRect(4, 4, 9, 9)};
    maskFile(mask);
    const std::string image = imageFile();
    CZZimage fromFile;
    ASSERT_TRUE(fromFile.load(image, 0, 0, 0, 0, ColourWeights{}));

    InContext<ZBasicDoc> doc;
    doc.m_bAutoDelete = false;
    ASSERT_TRUE(doc.LoadImage(image, nullptr));
    doc.SetImagePath(image);
    EXPECT_EQ(doc.OnCmdMsg(ID_EDIT_USE_DUST_MASK, nullptr), true);
    EXPECT_EQ(app.context().useDustMask, 1);
    EXPECT_EQ(theProfile.GetInt("settings", "dustmask", 0), 1);
    EXPECT_EQ(pixelsOf(*doc.GetImage()), repaired(fromFile, mask));
    EXPECT_TRUE(doc.List(8).hidden);
    CCmdUI check(ID_EDIT_USE_DUST_MASK);
    doc.OnCmdMsg(ID_EDIT_USE_DUST_MASK, &check);
    EXPECT_EQ(check.m_nCheck, 1);

    // Unsaved pixel changes: the user is asked, and No keeps everything.
    doc.GetImage()->row(0)[0] = 77;
    doc.m_imageNeedsWriting = 1;
    const std::vector<uint8_t> edited = pixelsOf(*doc.GetImage());
    script.answers.push_back(IDNO);
    doc.OnUseDustMask();
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_TRUE(script.shown("changes made to the pixels"));
    EXPECT_EQ(script.messages[0].flags & MB_YESNO, unsigned(MB_YESNO));
    EXPECT_EQ(app.context().useDustMask, 1);
    EXPECT_EQ(pixelsOf(*doc.GetImage()), edited);
    EXPECT_EQ(doc.m_imageNeedsWriting, 1);

    // Yes: the file's pixels, without the repairs.
    script.answers.push_back(IDYES);
    doc.OnUseDustMask();
    EXPECT_EQ(app.context().useDustMask, 0);
    EXPECT_EQ(theProfile.GetInt("settings", "dustmask", 1), 0);
    EXPECT_EQ(pixelsOf(*doc.GetImage()), pixelsOf(fromFile));
    EXPECT_EQ(doc.m_imageNeedsWriting, 0);

    // Without unsaved changes nothing is asked.
    script.messages.clear();
    doc.OnUseDustMask();
    doc.OnUseDustMask();
    EXPECT_TRUE(script.messages.empty());
    EXPECT_EQ(pixelsOf(*doc.GetImage()), pixelsOf(fromFile));

    // An image that has no file keeps its repaired pixels.
    InContext<ZBasicDoc> capture;
    capture.m_image = patternImage(24, 18, 5);
    capture.m_imageNeedsWriting = 1;
    capture.OnUseDustMask();
    EXPECT_EQ(app.context().useDustMask, 1);
    const std::vector<uint8_t> repairedCapture = pixelsOf(*capture.GetImage());
    capture.OnUseDustMask();
    EXPECT_EQ(app.context().useDustMask, 0);
    EXPECT_EQ(pixelsOf(*capture.GetImage()), repairedCapture);
    EXPECT_TRUE(script.messages.empty());

    // Without an image the switch stays as it is.
    InContext<ZBasicDoc> empty;
    empty.OnUseDustMask();
    EXPECT_EQ(app.context().useDustMask, 0);
}

TEST_F(ZBasicDocDustMask, SingleSpotIsAProcessingStepOnTheRoi) {
    struct Case {
        const char* what;
        CRect roi;
        const char* note;
    };
    const Case cases[] = {
        {"a ROI", CRect(2, 3, 12, 11), "Remove Dust ROI (2,3)-(12,11).\r\n"},
        {"no ROI: the whole image", CRect(), "Remove Dust\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InContext<ZBasicDoc> doc;
        doc.m_bAutoDelete = false;
        doc.m_image = patternImage(24, 18, 9);
        doc.m_roi = c.roi;
        const std::vector<uint8_t> before = pixelsOf(*doc.GetImage());
        EXPECT_TRUE(doc.OnCmdMsg(ID_EDIT_REMOVE_DUST, nullptr));
        EXPECT_EQ(pixelsOf(*doc.GetImage()),
                  repaired(*patternImage(24, 18, 9), {c.roi.IsRectEmpty() ? CRect(0, 0, 24, 18) : c.roi}));
        EXPECT_EQ(pixelsOf(*doc.m_undoImage), before);
        EXPECT_EQ(doc.m_notes, c.note);
        EXPECT_EQ(doc.m_imageNeedsWriting, 1);
        EXPECT_TRUE(doc.IsModified());
    }
    InContext<ZBasicDoc> empty;
    empty.OnRemoveSingleDust();
    EXPECT_EQ(empty.m_notes, "");
}

TEST_F(ZBasicDocDustMask, LoadAndSaveChooseTheMaskFile) {
    const std::string chosen = maskFile({CRect(4, 4, 9, 9)}, "data/chosen.dm");
    theProfile.WriteString("dustmask", "filename", "C:\\masks\\old.dm");
    const std::string image = imageFile();
    CZZimage fromFile;
    ASSERT_TRUE(fromFile.load(image, 0, 0, 0, 0, ColourWeights{}));

    // Without an image the file is taken, the switch stays off.
    InContext<ZBasicDoc> empty;
    script.openFileAnswers.push_back(chosen);
    EXPECT_TRUE(empty.OnCmdMsg(ID_EDIT_LOAD_DUST_MASK, nullptr));
    ASSERT_EQ(script.openFileSpecs.size(), 1u);
    EXPECT_EQ(script.openFileSpecs[0].filter, "Dustmask (*.dm)|*.dm||");
    EXPECT_EQ(script.openFileSpecs[0].defaultExt, "dm");
    EXPECT_EQ(script.openFileSpecs[0].initialPath, dir.path() + "/data/old.dm");
    EXPECT_EQ(theProfile.GetString("dustmask", "filename", ""), chosen);
    EXPECT_EQ(app.context().useDustMask, 0);
    EXPECT_TRUE(empty.List(8).IsEmpty());

    // With an image: switched on, loaded and applied, even from on.
    app.context().useDustMask = 1;
    theProfile.WriteString("dustmask", "filename", "C:\\masks\\old.dm");
    InContext<ZBasicDoc> doc;
    doc.m_bAutoDelete = false;
    ASSERT_TRUE(doc.LoadImage(image, nullptr)); // the old mask file is missing: nothing repaired
    EXPECT_EQ(pixelsOf(*doc.GetImage()), pixelsOf(fromFile));
    script.openFileAnswers.push_back(chosen);
    doc.OnLoadDustMask();
    EXPECT_EQ(app.context().useDustMask, 1);
    EXPECT_EQ(doc.List(8).GetCount(), 1);
    EXPECT_EQ(pixelsOf(*doc.GetImage()), repaired(fromFile, {CRect(4, 4, 9, 9)}));
    EXPECT_TRUE(script.messages.empty());

    // Save: asks before overwriting, stores the full path, writes list 8 there.
    addRect(doc, CRect(1, 1, 3, 3));
    const std::string saved = dir.file("data/saved.dm");
    script.saveFileAnswers.push_back(saved);
    EXPECT_TRUE(doc.OnCmdMsg(ID_EDIT_SAVE_DUST_MASK, nullptr));
    ASSERT_EQ(script.saveFileSpecs.size(), 1u);
    EXPECT_TRUE(script.saveFileSpecs[0].overwritePrompt);
    EXPECT_EQ(script.saveFileSpecs[0].initialPath, dir.path() + "/data/chosen.dm");
    EXPECT_EQ(theProfile.GetString("dustmask", "filename", ""), saved);
    InContext<ZBasicDoc> reader;
    reader.LoadDustMask();
    EXPECT_EQ(reader.List(8).GetCount(), 2);

    // Cancel changes nothing.
    doc.OnSaveDustMask();
    doc.OnLoadDustMask();
    EXPECT_EQ(theProfile.GetString("dustmask", "filename", ""), saved);
}

// A damaged mask is read and refused once; the next pictures (every frame of a video) do
// not read it again until the file changes in any way, and a changed file is read again.
TEST_F(ZBasicDocDustMask, ARefusedMaskIsNotReadAgainUntilItChanges) {
    if (bytesReadSoFar() < 0) GTEST_SKIP() << "no count of bytes read here";
    const std::string path = maskFile(std::vector<CRect>(3000, CRect(2, 2, 5, 5)));
    const std::string whole = *dir.read("data/mask.dm");
    const std::string cut = whole.substr(0, whole.size() - 7);
    dir.write("data/mask.dm", cut);
    LogCapture log;
    const DustMaskLogic logic(DustMaskSettings{path});
    const auto touch = [&](long seconds) {
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + seconds, st.st_mtim.tv_nsec}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    const struct {
        const char* name;
        std::function<void()> change;
        bool read;
        bool loads;
    } steps[] = {
        {"first look", [] {}, true, false},
        {"unchanged", [] {}, false, false},
        {"unchanged again", [] {}, false, false},
        {"touched", [&] { touch(5); }, true, false},
        {"unchanged after the touch", [] {}, false, false},
        {"written whole", [&] { dir.write("data/mask.dm", whole); }, true, true},
        {"loaded before, so read again", [] {}, true, true},
        {"damaged again", [&] { dir.write("data/mask.dm", cut); }, true, false},
        {"back to an earlier time", [&] { touch(-100); }, true, false},
        {"chosen by the user", [] { DustMaskLogic::forgetRefusal(); }, true, false},
    };
    size_t refusals = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        CDimList mask;
        const long long before = bytesReadSoFar();
        EXPECT_EQ(logic.load(mask), step.loads);
        const long long read = bytesReadSoFar() - before;
        EXPECT_EQ(read >= (long long)(cut.size()), step.read) << read << " bytes read";
        EXPECT_EQ(mask.GetCount(), step.loads ? 3000 : 0);
        if (step.read && !step.loads) ++refusals;
        EXPECT_EQ(countOf(log.text(), "dust mask " + path + " not read"), refusals);
    }

    // Through the document: every picture loaded with the filter on, the file read once.
    touch(50);
    const std::string image = imageFile();
    app.context().useDustMask = 1;
    InContext<ZBasicDoc> doc;
    const long long before = bytesReadSoFar();
    for (int frame = 0; frame < 5; ++frame)
        ASSERT_TRUE(doc.LoadImage(image, nullptr));
    EXPECT_LT(bytesReadSoFar() - before, (long long)(2 * cut.size()));
    EXPECT_TRUE(doc.List(8).IsEmpty());
    EXPECT_EQ(countOf(log.text(), "dust mask " + path + " not read"), refusals + 1);
}
