// What the mouse tools ask of the image document: the target and its settings, the
// capillary trace, the dust mask (its file, its repair on load and on request, damaged
// files, rectangles off the image), and the adapter that hands these to the tools.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "imagedoc/ImageTools.h"
#include "imagedoc/ZBasicDocToolTarget.h"
#include "platform/framework/Document.h"
#include "shell/Settings.h"
#include "shell/UserSettings.h"
#include "support/InContext.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

// A view that records its updates and hands them to its tools, as the image view does.
class RecordingView : public CView {
public:
    // Records each hint as 32 bits, then forwards it to the tools when some are attached, so a
    // test sees both what the document broadcast and what the tools received.
    void OnUpdate(CView*, intptr_t hint, CObject*) override {
        hints.push_back(int32_t(hint));
        if (tools != nullptr) tools->OnUpdate(int32_t(hint));
    }
    // A document on the stack must not delete itself when this view goes first.
    void watch(CDocument& doc) {
        // Without this, the framework could delete the stack-allocated document when its last view
        // detaches.
        doc.m_bAutoDelete = false;
        doc.AddView(this);
    }
    std::vector<int32_t> hints;
    ImageTools* tools = nullptr;
};

// A bright image with a dark horizontal vessel in rows 14 to 16.
std::unique_ptr<CZZimage> vesselImage() {
    // 40 by 30 grey pixels: rows 14 to 16 are 20 and every other row is 200, so the vessel is
    // three rows thick and spans the full width.
    auto image = std::make_unique<CZZimage>(40, 30, -1, 0, ZZ_GREY);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
            image->row(y)[x] = y >= 14 && y <= 16 ? 20 : 200;
    return image;
}

// An item of list 8 from a to b (a rectangle; a counting point when a == b and point is set).
void addMaskItem(ZBasicDoc& doc, CPoint a, CPoint b, bool point = false) {
    // AddNew returns the new item's index. A rectangle then gets its second corner through
    // AddPoint, while a counting point keeps only a.
    CDimList& mask = doc.List(ZBasicDoc::kDustMaskList);
    const int32_t i = mask.AddNew(a, point ? CDimList::countingPoint : CDimList::rectangle);
    if (!point) mask.GetAt(i)->AddPoint(b);
}

std::vector<CPoint> pointsOf(const CDimList& list, int32_t i) {
    return list.GetAt(i)->points;
}

class ZBasicDocTools : public ZBasicDocFixture {
protected:
    // The mask file in the test's folder.
    std::string useMaskFile(const std::string& name = "mask.dm") {
        // Writing the path into dustmask/filename makes every later load and save of the mask use
        // this file.
        const std::string path = dir.file(name);
        theProfile.WriteString("dustmask", "filename", path.c_str());
        return path;
    }
    // A mask file holding the given rectangles.
    std::string writeMask(const std::vector<CRect>& rects) {
        const std::string path = useMaskFile();
        // A separate document writes the file, so the document under test still starts with an
        // empty list 8.
        InContext<ZBasicDoc> source;
        for (const CRect& r : rects)
            addMaskItem(source, r.TopLeft(), r.BottomRight());
        EXPECT_TRUE(source.SaveDustMaskFile());
        return path;
    }
};

TEST_F(ZBasicDocTools, TargetGoesToTheSettingsAndToTheNextDocument) {
    InContext<ZBasicDoc> doc;
    ASSERT_TRUE(doc.OnNewDocument());
    RecordingView view;
    view.watch(doc);
    const CPoint p(12, -34);
    // A null target is ignored: m_target is still p afterwards. SetTarget marks the document
    // modified but sends no update hint.
    doc.SetTarget(&p);
    doc.SetTarget(nullptr);
    EXPECT_EQ(doc.m_target, p);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(view.hints.empty()) << "the tool repaints its own view";
    doc.SetModifiedFlag(false);
    // Unlike SetTarget, SetShowTarget sends hint 0 and leaves the modified flag as it was, here
    // cleared just before.
    doc.SetShowTarget(false);
    EXPECT_EQ(doc.m_showTarget, 0);
    EXPECT_EQ(view.hints, (std::vector<int32_t>{0}));
    EXPECT_FALSE(doc.IsModified());

    EXPECT_EQ(theProfile.GetInt("settings", "targetx", 0), 12);
    EXPECT_EQ(theProfile.GetInt("settings", "targety", 0), -34);
    EXPECT_EQ(theProfile.GetInt("settings", "showtarget", 1), 0);
    // Only the keys that changed: the calibration flag and unit stay the settings' own.
    EXPECT_EQ(profile.text().find("calibrated"), std::string::npos);
    EXPECT_EQ(profile.text().find("userunits"), std::string::npos);

    InContext<ZBasicDoc> next;
    ASSERT_TRUE(next.OnNewDocument());
    // A new document takes its target and show flag from the values written to the profile above.
    EXPECT_EQ(next.m_target, p);
    EXPECT_EQ(next.m_showTarget, 0);
    // Writing true back to the profile is what gives the third document a show flag of 1.
    next.SetShowTarget(true);
    InContext<ZBasicDoc> third;
    ASSERT_TRUE(third.OnNewDocument());
    EXPECT_EQ(third.m_showTarget, 1);
}

TEST_F(ZBasicDocTools, TraceMarksTheVesselInsideTheRoiOnly) {
    InContext<ZBasicDoc> doc;
    doc.m_image = vesselImage();
    // The ROI covers x 10 to 29 and y 5 to 24; its right and bottom edges are exclusive.
    doc.m_roi = CRect(10, 5, 30, 25);
    RecordingView view;
    view.watch(doc);
    const std::unique_ptr<CZZimage> before = copyOf(*doc.m_image);

    // The seed (15,15) lies on the vessel inside the ROI. The trace blackens the vessel from x 10
    // to 29 and leaves row 20 at 200.
    doc.TraceCapillary(15, 15);
    const CZZimage& after = *doc.m_image;
    EXPECT_EQ(after.getpixel(15, 15), 0) << "the seed is the clicked image point";
    EXPECT_EQ(after.getpixel(29, 14), 0);
    EXPECT_EQ(after.getpixel(10, 16), 0);
    EXPECT_EQ(after.getpixel(25, 20), 200);
    // Every pixel outside the ROI must equal its copy from before the trace.
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
            if (!doc.m_roi.PtInRect(CPoint(x, y))) {
                ASSERT_EQ(after.getpixel(x, y), before->getpixel(x, y)) << x << "," << y;
            }
    // The undo image holds the picture from before the trace. The image is marked for writing, the
    // notes stay empty and one hint 0 goes out.
    EXPECT_TRUE(samePixels(*doc.m_undoImage, *before));
    EXPECT_EQ(doc.m_imageNeedsWriting, 1);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.m_notes, "");
    EXPECT_EQ(view.hints, (std::vector<int32_t>{0}));

    // A point outside the ROI traces nothing, and keeps the undo image.
    InContext<ZBasicDoc> outside;
    outside.m_image = vesselImage();
    outside.m_roi = CRect(10, 5, 30, 25);
    // (5,15) lies left of the ROI and (15,4) above its top of 5, so neither traces and no undo
    // copy is made.
    outside.TraceCapillary(5, 15);
    outside.TraceCapillary(15, 4);
    EXPECT_TRUE(samePixels(*outside.m_image, *before));
    EXPECT_FALSE(outside.m_undoImage->hasPixels());
    EXPECT_FALSE(outside.IsModified());

    // Without a ROI the whole image; without an image nothing.
    InContext<ZBasicDoc> whole;
    whole.m_image = vesselImage();
    // Without a ROI the trace spreads along the whole vessel, reaching x 38 from a seed at x 2.
    whole.TraceCapillary(2, 15);
    EXPECT_EQ(whole.m_image->getpixel(2, 15), 0);
    EXPECT_EQ(whole.m_image->getpixel(38, 16), 0);
    InContext<ZBasicDoc> empty;
    // Without an image the call does nothing and leaves the document unmodified.
    empty.TraceCapillary(2, 15);
    EXPECT_FALSE(empty.IsModified());
}

TEST_F(ZBasicDocTools, MaskFileIsListEightAndLoadsOnlyIntoAnEmptyList) {
    useMaskFile();
    InContext<ZBasicDoc> doc;
    // With no mask file yet, EditDustMask still makes list 8 current and shown, and the list stays
    // empty.
    doc.EditDustMask(); // no file yet
    EXPECT_EQ(doc.GetCurrentListIndex(), ZBasicDoc::kDustMaskList);
    EXPECT_FALSE(doc.List(8).hidden);
    EXPECT_TRUE(doc.List(8).IsEmpty());
    addMaskItem(doc, CPoint(1, 2), CPoint(5, 7));
    addMaskItem(doc, CPoint(30, 20), CPoint(10, 11));
    ASSERT_TRUE(doc.SaveDustMaskFile());
    const std::optional<std::vector<uint8_t>> written = dir.readBytes("mask.dm");
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, storeBytes([&](CArchive& ar) { doc.List(8).Serialize(ar); }))
        << "the file is the list's archive and nothing else";

    InContext<ZBasicDoc> other;
    // An empty list 8 loads both items in their saved order; the loaded list is hidden and the
    // current list stays 0.
    other.LoadDustMask();
    ASSERT_EQ(other.List(8).GetCount(), 2);
    EXPECT_EQ(pointsOf(other.List(8), 1), (std::vector<CPoint>{{30, 20}, {10, 11}}));
    EXPECT_TRUE(other.List(8).hidden) << "a loaded mask is not shown unasked";
    EXPECT_EQ(other.GetCurrentListIndex(), 0);

    // A list that holds a mask keeps it.
    InContext<ZBasicDoc> own;
    // List 8 already holds an item, so EditDustMask does not replace it with the file's contents.
    addMaskItem(own, CPoint(3, 3), CPoint(4, 4));
    own.EditDustMask();
    ASSERT_EQ(own.List(8).GetCount(), 1);
    EXPECT_EQ(pointsOf(own.List(8), 0), (std::vector<CPoint>{{3, 3}, {4, 4}}));
    EXPECT_EQ(own.GetCurrentListIndex(), 8);
    EXPECT_FALSE(own.List(8).hidden);

    // The default name lies in the working folder.
    theProfile.WriteString("dustmask", "filename", "dustmask.dm");
    // A bare file name resolves against the working directory, so the test changes into its own
    // folder first.
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    ASSERT_TRUE(doc.SaveDustMaskFile());
    EXPECT_TRUE(dir.exists("dustmask.dm"));
}

TEST_F(ZBasicDocTools, FailedMaskSaveKeepsTheOldFileAndSaysSo) {
    InContext<ZBasicDoc> doc;
    addMaskItem(doc, CPoint(1, 2), CPoint(5, 7));
    // The folder named in this path does not exist, so the write fails; the user gets one message
    // naming the path and the log records the failure.
    theProfile.WriteString("dustmask", "filename", dir.file("missing/mask.dm").c_str());
    EXPECT_FALSE(doc.SaveDustMaskFile());
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_NE(script.messages[0].text.find("missing/mask.dm"), std::string::npos);
    EXPECT_TRUE(log.contains("not written"));
}

TEST_F(ZBasicDocTools, DamagedMaskFilesLeaveListEightEmpty) {
    const std::string path = useMaskFile();
    InContext<ZBasicDoc> source;
    addMaskItem(source, CPoint(1, 2), CPoint(5, 7));
    addMaskItem(source, CPoint(0, 0), CPoint(9, 9), true);
    addMaskItem(source, CPoint(6, 6), CPoint(8, 9));
    // The serialized bytes of a valid three-item list: two rectangles and a counting point.
    const std::vector<uint8_t> good = storeBytes([&](CArchive& ar) { source.List(8).Serialize(ar); });

    std::vector<std::vector<uint8_t>> files;
    // Every prefix shorter than the whole archive, from zero bytes up to one byte short.
    for (size_t n = 0; n < good.size(); ++n)
        files.emplace_back(good.begin(), good.begin() + std::ptrdiff_t(n)); // every truncation
    files.push_back(std::vector<uint8_t>(64, 0xFF));
    files.push_back({0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'C', 'D', 'i', 'm'}); // a huge count
    std::vector<uint8_t> wrongClass = good;
    // Replaces the fifth character of each CDimRect class name with X, so the archive names a
    // class that cannot be created.
    for (size_t i = 0; i + 8 <= wrongClass.size(); ++i)
        if (std::string(wrongClass.begin() + std::ptrdiff_t(i), wrongClass.begin() + std::ptrdiff_t(i) + 8) ==
            "CDimRect")
            wrongClass[i + 4] = 'X'; // a class no one knows
    files.push_back(wrongClass);

    // Each damaged file leaves list 8 empty, yet EditDustMask still makes it the current list; the
    // log names the path.
    for (size_t k = 0; k < files.size(); ++k) {
        SCOPED_TRACE(k);
        dir.write("mask.dm", files[k]);
        InContext<ZBasicDoc> doc;
        doc.EditDustMask();
        EXPECT_TRUE(doc.List(8).IsEmpty());
        EXPECT_EQ(doc.GetCurrentListIndex(), 8);
    }
    EXPECT_TRUE(log.contains("dust mask " + path + " not read"));

    // Something that is not a file is never opened, so it cannot hold the program.
    ::unlink(path.c_str());
    // Opening a FIFO for reading blocks until a writer appears, so LoadDustMask has to turn away a
    // path that is not a regular file.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    InContext<ZBasicDoc> fifo;
    fifo.LoadDustMask();
    EXPECT_TRUE(fifo.List(8).IsEmpty());
    ::unlink(path.c_str());
    // A directory at the mask path also leaves the list empty.
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    fifo.LoadDustMask();
    EXPECT_TRUE(fifo.List(8).IsEmpty());
}

TEST_F(ZBasicDocTools, MaskRectanglesRepairOnlyWhatLiesOnTheImage) {
    struct Case {
        const char* what;
        CPoint a, b;
        bool point;
        // The expected repair rectangle, already normalized and clipped to the 20 by 16 image.
        CRect repaired; // on the image; empty: no pixel changes
    };
    // Each rectangle is normalized and then clipped to the image. For example, (14,10)-(30,30)
    // becomes (14,10,20,16). The INT32 extremes clip to the full image without overflowing, and
    // zero-area or off-image rectangles change nothing.
    const Case cases[] = {
        {"inside", {3, 2}, {12, 9}, false, CRect(3, 2, 12, 9)},
        {"drawn backwards", {12, 12}, {4, 3}, false, CRect(4, 3, 12, 12)},
        {"across the left edge", {-5, 4}, {6, 12}, false, CRect(0, 4, 6, 12)},
        {"across the bottom right corner", {14, 10}, {30, 30}, false, CRect(14, 10, 20, 16)},
        {"all of the plane", {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, false, CRect(0, 0, 20, 16)},
        {"right of the image", {25, 5}, {40, 10}, false, CRect()},
        {"above and left of it", {-10, -10}, {-2, -2}, false, CRect()},
        {"touching the right edge from outside", {20, 0}, {30, 16}, false, CRect()},
        {"no width", {5, 5}, {5, 12}, false, CRect()},
        {"no height", {2, 7}, {18, 7}, false, CRect()},
        {"a single point", {5, 5}, {5, 5}, true, CRect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InContext<ZBasicDoc> doc;
        doc.m_image = patternImage(20, 16, 7);
        for (int32_t x = 0; x < 20; ++x)
            doc.m_image->row(8)[x] = 0; // a dark row that a repair changes
        const std::unique_ptr<CZZimage> expected = copyOf(*doc.m_image);
        // The expected image is the same pattern with removedust applied to the clipped rectangle,
        // or left untouched when nothing should change.
        if (!c.repaired.IsRectEmpty()) expected->removedust(c.repaired);
        addMaskItem(doc, c.a, c.b, c.point);
        doc.ApplyDustMask();
        EXPECT_TRUE(samePixels(*doc.m_image, *expected));
    }

    // Mask points are frame positions, as the view shows the image.
    InContext<ZBasicDoc> placed;
    placed.m_image = patternImage(20, 16, 7);
    // With the origin at (100,50), the mask corners (95,40) and (106,60) become (-5,-10) and
    // (6,10) in image pixels, which clip to (0,0,6,10).
    placed.m_image->setOrigin(100, 50);
    const std::unique_ptr<CZZimage> expected = copyOf(*placed.m_image);
    expected->removedust(CRect(0, 0, 6, 10));
    addMaskItem(placed, CPoint(95, 40), CPoint(106, 60));
    placed.ApplyDustMask();
    EXPECT_TRUE(samePixels(*placed.m_image, *expected));
}

TEST_F(ZBasicDocTools, MaskRepairsEveryImageAsItLoadsWhileTheSwitchIsOn) {
    writeMask({CRect(2, 2, 9, 9), CRect(12, 3, 18, 14)});
    std::unique_ptr<CZZimage> file = patternImage(20, 16);
    // The bright pixel at (5,5) lies inside the first mask rectangle, so the repair must remove
    // it.
    file->row(5)[5] = 255; // dust
    const std::string imagePath = dir.file("image.bmp");
    ASSERT_TRUE(file->save(imagePath, 0, 0, 0, 0, DisplayContrast{}));
    const std::unique_ptr<CZZimage> repaired = copyOf(*file);
    repaired->removedust(CRect(2, 2, 9, 9));
    repaired->removedust(CRect(12, 3, 18, 14));

    // With the switch off, LoadImage neither reads the mask file nor changes any pixel.
    InContext<ZBasicDoc> off;
    ASSERT_TRUE(off.LoadImage(imagePath, nullptr));
    EXPECT_TRUE(samePixels(*off.m_image, *file));
    EXPECT_TRUE(off.List(8).IsEmpty());

    InContext<ZBasicDoc> on;
    // With useDustMask on, LoadImage fills list 8 from the file and repairs both rectangles as
    // part of loading, so no note, no undo copy and no need to write follow.
    userSettingsOf(on).useDustMask = 1;
    ASSERT_TRUE(on.LoadImage(imagePath, nullptr));
    EXPECT_TRUE(samePixels(*on.m_image, *repaired));
    EXPECT_NE(on.m_image->getpixel(5, 5), 255);
    EXPECT_EQ(on.List(8).GetCount(), 2);
    EXPECT_EQ(on.m_notes, "") << "no note";
    EXPECT_FALSE(on.m_undoImage->hasPixels()) << "no undo copy";
    EXPECT_EQ(on.m_imageNeedsWriting, 0);

    // The document's own mask wins over the file's.
    InContext<ZBasicDoc> own;
    userSettingsOf(own).useDustMask = 1;
    // List 8 already has an item, so the file is not read: only (4,4,7,7) is repaired and the
    // count stays 1.
    addMaskItem(own, CPoint(4, 4), CPoint(7, 7));
    ASSERT_TRUE(own.LoadImage(imagePath, nullptr));
    const std::unique_ptr<CZZimage> ownRepair = copyOf(*file);
    ownRepair->removedust(CRect(4, 4, 7, 7));
    EXPECT_TRUE(samePixels(*own.m_image, *ownRepair));
    EXPECT_EQ(own.List(8).GetCount(), 1);
}

TEST_F(ZBasicDocTools, RemoveDustMarksIsAProcessingStep) {
    InContext<ZBasicDoc> doc;
    doc.m_image = patternImage(32, 24, 3);
    doc.m_roi = CRect(1, 2, 30, 20);
    doc.m_notes = "start\r\n";
    addMaskItem(doc, CPoint(4, 4), CPoint(12, 10));
    // EditDustMask shows list 8; the RemoveDustMarks call below hides it again.
    doc.EditDustMask();
    RecordingView view;
    view.watch(doc);
    const std::unique_ptr<CZZimage> before = copyOf(*doc.m_image);
    const std::unique_ptr<CZZimage> expected = copyOf(*doc.m_image);
    expected->removedust(CRect(4, 4, 12, 10));

    doc.RemoveDustMarks();
    EXPECT_TRUE(samePixels(*doc.m_image, *expected));
    EXPECT_TRUE(samePixels(*doc.m_undoImage, *before));
    // The note is appended after the existing notes and gives the ROI as
    // (left,top)-(right,bottom).
    EXPECT_EQ(doc.m_notes, "start\r\nRemove Dust ROI (1,2)-(30,20).\r\n");
    EXPECT_TRUE(doc.List(8).hidden);
    EXPECT_EQ(doc.m_imageNeedsWriting, 1);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(view.hints, (std::vector<int32_t>{0}));

    InContext<ZBasicDoc> empty;
    empty.EditDustMask();
    // An empty mask writes no note and leaves the document unmodified, but the list is still
    // hidden.
    empty.RemoveDustMarks();
    EXPECT_EQ(empty.m_notes, "");
    EXPECT_FALSE(empty.IsModified());
    EXPECT_TRUE(empty.List(8).hidden);
}

// The adapter under a real ImageTools: the tools' requests land in the document.
class ZBasicDocToolTargetTest : public ZBasicDocTools {
protected:
    // The tools start from the select tool, and the view passes document updates on to them.
    ZBasicDocToolTargetTest() {
        userSettingsOf(doc).imageTool = MouseTool::select;
        view.tools = &tools;
        view.watch(doc);
    }
    // Puts back the tool setting that the tests change; OnEditDustMask, for one, switches it to
    // rectangles.
    ~ZBasicDocToolTargetTest() override { userSettingsOf(doc).imageTool = MouseTool::select; }
    // One click is a button press and release at the same point.
    void click(CPoint p) {
        tools.OnLButtonDown(MK_LBUTTON, p);
        tools.OnLButtonUp(0, p);
    }

    InContext<ZBasicDoc> doc;
    // Members are built in declaration order: target refers to doc, and tools refers to target and
    // map, so each comes after what it uses.
    ZBasicDocToolTarget target{doc};
    ImageViewLogic map;
    ImageTools tools{target, map};
    RecordingView view;
};

TEST_F(ZBasicDocToolTargetTest, ToolsDrawAndSetTheDocumentsOverlays) {
    EXPECT_EQ(&target.document(), &doc);
    doc.SetCurrentListIndex(2);
    // With the lines tool, two clicks make one two-point item in the current list, which is 2.
    tools.SelectTool(MouseTool::lines);
    click({10, 10});
    click({30, 20});
    ASSERT_EQ(doc.List(2).GetCount(), 1);
    EXPECT_EQ(pointsOf(doc.List(2), 0), (std::vector<CPoint>{{10, 10}, {30, 20}}));
    EXPECT_TRUE(doc.IsModified());
    // SetLineWidth reaches the current list through the adapter and writes dimlist2 in the
    // profile.
    tools.SetLineWidth(3);
    EXPECT_EQ(doc.List(2).width, 3);
    EXPECT_EQ(theProfile.GetInt("dimlist2", "width", 0), 3);

    tools.SelectTool(MouseTool::roi);
    // The drag runs from (41,6) to (5,26); the ROI comes out normalized as (5,6,41,26).
    tools.OnLButtonDown(MK_LBUTTON, {41, 6});
    tools.OnMouseMove(MK_LBUTTON, {5, 26});
    tools.OnLButtonUp(0, {5, 26});
    EXPECT_EQ(doc.m_roi, CRect(5, 6, 41, 26));

    // Turning the ROI circular marks m_circularRoi (0,0,1,1) and makes the ROI a centred square of
    // its shorter side. From 36 by 20: width 20, left 5+(36-20)/2=13, giving (13,6,33,26).
    tools.OnCircularRoi();
    EXPECT_EQ(doc.m_circularRoi, CRect(0, 0, 1, 1));
    EXPECT_EQ(doc.m_roi, CRect(13, 6, 33, 26));
    EXPECT_TRUE(target.IsRoiCircular());
    tools.OnCircularRoi();
    EXPECT_EQ(doc.m_circularRoi, CRect());
    // IsRoiCircular also answers true for this zero-area but non-default rectangle.
    doc.m_circularRoi = CRect(2, 2, 2, 2); // as a file may hold it
    EXPECT_TRUE(target.IsRoiCircular());

    tools.SelectTool(MouseTool::origin);
    click({7, 8});
    EXPECT_EQ(doc.m_origin, CPoint(7, 8));
    tools.SelectTool(MouseTool::crosshair);
    // A crosshair click moves the target, turns the target display back on and writes the target
    // to the profile.
    doc.m_showTarget = 0;
    click({3, 4});
    EXPECT_EQ(doc.m_target, CPoint(3, 4));
    EXPECT_EQ(doc.m_showTarget, 1);
    EXPECT_EQ(theProfile.GetInt("settings", "targetx", 0), 3);

    view.hints.clear();
    // The adapter passes the hint to the views unchanged.
    target.UpdateAllViews(kHintDimension | 5);
    EXPECT_EQ(view.hints, (std::vector<int32_t>{kHintDimension | 5}));
}

TEST_F(ZBasicDocToolTargetTest, TraceAndDustToolsReachTheImage) {
    doc.m_image = vesselImage();
    tools.SelectTool(MouseTool::trace);
    // (20,15) lies on the vessel, so the trace tool blackens it and marks the image for writing.
    click({20, 15});
    EXPECT_EQ(doc.m_image->getpixel(20, 15), 0);
    EXPECT_EQ(doc.m_imageNeedsWriting, 1);

    // OnEditDustMask makes list 8 current and shown and switches the tool to rectangles, so the
    // next two clicks draw one mask rectangle.
    tools.OnEditDustMask();
    EXPECT_EQ(doc.GetCurrentListIndex(), 8);
    EXPECT_FALSE(doc.List(8).hidden);
    EXPECT_EQ(userSettingsOf(doc).imageTool, MouseTool::rectangles);
    click({2, 2});
    click({12, 10});
    ASSERT_EQ(doc.List(8).GetCount(), 1);
    const std::unique_ptr<CZZimage> expected = copyOf(*doc.m_image);
    expected->removedust(CRect(2, 2, 12, 10));

    // Through the tools the note has no ROI part, since none is set. The list is hidden, the
    // current list goes back to 0 and the tool back to select.
    tools.RemoveDustMarks();
    EXPECT_TRUE(samePixels(*doc.m_image, *expected));
    EXPECT_EQ(doc.m_notes, "Remove Dust\r\n");
    EXPECT_TRUE(doc.List(8).hidden);
    EXPECT_EQ(doc.GetCurrentListIndex(), 0);
    EXPECT_EQ(userSettingsOf(doc).imageTool, MouseTool::select);
}

} // namespace
