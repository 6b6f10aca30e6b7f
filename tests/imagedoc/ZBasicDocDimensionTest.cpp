// The document's dimension helpers, its overlays as a whole, what DeleteContents
// keeps, and the quiet reopen by name that the image view uses.

#include <gtest/gtest.h>

#include "platform/framework/DocTemplate.h"
#include "support/InContext.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

// Each case adds a second point to a line that starts at 100,100. In list 7, a point near the
// first comes back 64 px away on each axis, on the side where it lay; a tie, as in 100,100, goes
// to the larger side. A point already far off, or any point in another list, is kept as given.
TEST(ZBasicDocDimensions, MovementRegionsKeepTheirSecondPointAway) {
    struct Case {
        int32_t list;
        CPoint added, expected;
    };
    const Case cases[] = {
        {7, CPoint(110, 90), CPoint(164, 36)}, // x right of the first point, y above it
        {7, CPoint(99, 101), CPoint(36, 164)},
        {7, CPoint(170, 20), CPoint(170, 20)}, // far enough
        {7, CPoint(100, 100), CPoint(164, 164)},
        {0, CPoint(110, 90), CPoint(110, 90)}, // other lists take the point as it is
    };
    for (const Case& c : cases) {
        InContext<ZBasicDoc> doc;
        doc.SetCurrentListIndex(c.list);
        const int32_t i = doc.AddDimension(CPoint(100, 100), CDimList::line);
        EXPECT_EQ(doc.AddDimensionPoint(i, &c.added), 1);
        CPoint p;
        doc.CurrentList().GetAt(i)->GetPoint(1, &p);
        EXPECT_EQ(p, c.expected) << c.list << ": " << c.added.x << "," << c.added.y;
        EXPECT_TRUE(doc.IsModified());
    }
    InContext<ZBasicDoc> doc;
    const CPoint p(1, 1);
    // An index with no item gives -1, whether the list is empty, the index is past the end or it
    // is below zero.
    EXPECT_EQ(doc.AddDimensionPoint(0, &p), -1);
    doc.AddDimension(CPoint(0, 0), CDimList::line);
    EXPECT_EQ(doc.AddDimensionPoint(1, &p), -1);
    EXPECT_EQ(doc.AddDimensionPoint(-1, &p), -1);
}

TEST(ZBasicDocDimensions, WrapAndRemove) {
    InContext<ZBasicDoc> doc;
    EXPECT_EQ(doc.WrapDimensionIndex(0), -1);
    for (int i = 0; i < 3; ++i)
        doc.AddDimension(CPoint(i * 10, 0), CDimList::countingPoint);
    // Indices outside the three items do not wrap modulo the count. Anything below 0 becomes the
    // last item, so -5 gives 2 rather than 1, and anything past the end becomes the first, 0.
    const std::pair<int32_t, int32_t> wraps[] = {{-1, 2}, {-5, 2}, {3, 0}, {99, 0}, {1, 1}};
    for (const auto& [in, out] : wraps)
        EXPECT_EQ(doc.WrapDimensionIndex(in), out) << in;
    doc.RemoveDimension(5); // not an item: nothing
    EXPECT_EQ(doc.CurrentList().GetCount(), 3);
    doc.RemoveDimension(1);
    EXPECT_EQ(doc.CurrentList().GetCount(), 2);
    // After item 1 is removed, the point at 20,0 has moved down to index 1, and a hit at 21,0
    // finds it there.
    EXPECT_EQ(doc.HitTestDimension(CPoint(21, 0), -1), 1);
}

TEST(ZBasicDocDimensions, OverlaysMoveTogetherAndRoiTextEndsTheNoteLine) {
    InContext<ZBasicDoc> doc;
    doc.m_roi = CRect(1, 2, 3, 4);
    doc.m_circularRoi = CRect(1, 1, 1, 1);
    doc.m_target = CPoint(5, 5);
    doc.m_origin = CPoint(7, 8);
    for (int32_t list : {0, 4, 8}) {
        doc.SetCurrentListIndex(list);
        doc.AddDimension(CPoint(list, list), CDimList::countingPoint);
    }
    // The call returns the origin's address. The ROI, the target, the origin and the items in
    // lists 0, 4 and 8 all move by 10,-1, not just the current list.
    EXPECT_EQ(doc.OffsetOverlays(10, -1), &doc.m_origin);
    EXPECT_EQ(doc.m_roi, CRect(11, 1, 13, 3));
    EXPECT_EQ(doc.m_circularRoi, CRect(1, 1, 1, 1)); // a marker, not a place
    EXPECT_EQ(doc.m_target, CPoint(15, 4));
    EXPECT_EQ(doc.m_origin, CPoint(17, 7));
    for (int32_t list : {0, 4, 8}) {
        CPoint p;
        doc.List(list).GetAt(0)->GetPoint(0, &p);
        EXPECT_EQ(p, CPoint(list + 10, list - 1));
    }

    doc.m_notes = "Equalise";
    doc.EndNoteLine();
    // EndNoteLine appends the ROI as text and then CRLF. With an empty ROI, only the CRLF is
    // added.
    EXPECT_EQ(doc.m_notes, "Equalise ROI (11,1)-(13,3).\r\n");
    doc.m_roi.SetRectEmpty();
    std::string text = "Blur";
    doc.AppendRoiText(&text);
    EXPECT_EQ(text, "Blur\r\n");
}

TEST(ZBasicDocDimensions, DeleteContentsKeepsCalibrationGridAndRoi) {
    InContext<ZBasicDoc> doc;
    doc.m_image = patternImage(4, 4);
    doc.m_imagePath = "a.bmp";
    doc.m_imageNeedsWriting = 1;
    doc.m_captureTime = 5;
    doc.m_notes = "n";
    doc.magx = 2.0;
    doc.m_gridSpacing = 20.0;
    doc.m_roi = CRect(0, 0, 2, 2);
    doc.SetCurrentListIndex(3);
    doc.AddDimension(CPoint(1, 1), CDimList::line);
    // The undo image's address is kept so the test can check that DeleteContents leaves the same
    // undo buffer in place.
    CZZimage* undo = doc.m_undoImage.get();
    doc.DeleteContents();
    EXPECT_EQ(doc.GetImage(), nullptr);
    EXPECT_EQ(doc.m_imagePath, "");
    EXPECT_EQ(doc.m_imageNeedsWriting, 0);
    EXPECT_EQ(doc.m_captureTime, 0);
    EXPECT_EQ(doc.m_notes, "");
    EXPECT_EQ(doc.List(3).GetCount(), 0);
    // The image, its path, the write flag, the capture time, the notes and the lists are cleared,
    // and the current list goes back to 0. The calibration, the grid spacing and the ROI survive.
    EXPECT_EQ(doc.GetCurrentListIndex(), 0);
    EXPECT_EQ(doc.magx, 2.0);
    EXPECT_EQ(doc.m_gridSpacing, 20.0);
    EXPECT_EQ(doc.m_roi, CRect(0, 0, 2, 2));
    EXPECT_EQ(doc.m_undoImage.get(), undo);
}

class ZBasicDocReopen : public ZBasicDocFixture {};

TEST_F(ZBasicDocReopen, OpenImageByNameRefillsTheDocumentQuietly) {
    InContext<ZBasicDoc> source;
    ASSERT_TRUE(source.OnNewDocument());
    source.m_image = patternImage(6, 4);
    source.m_imageNeedsWriting = 1;
    source.AddDimension(CPoint(2, 2), CDimList::countingPoint);
    ASSERT_TRUE(source.OnSaveDocument(dir.file("frozen.vt1")));

    AppContext context;
    CDocTemplate tmpl(10002, "\nImage\nImage\nImages (*.vt1)\n.vt1\nVantrel.Image\nVantrel Document",
                      RUNTIME_CLASS(ZBasicDoc));
    tmpl.setContext(&context);
    auto* doc = dynamic_cast<ZBasicDoc*>(tmpl.OpenDocumentFile(std::string()));
    ASSERT_NE(doc, nullptr);
    doc->AddDimension(CPoint(9, 9), CDimList::line);
    // The unsaved line is let go when the user says so.
    script.answers.push_back(IDNO);
    // The name is passed without an extension, and the template's .vt1 is added, as the path check
    // below shows.
    EXPECT_TRUE(doc->OpenImageByName(dir.file("frozen").c_str()));
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].flags & MB_TYPEMASK, unsigned(MB_YESNOCANCEL));
    script.messages.clear();
    EXPECT_EQ(doc->GetPathName(), dir.file("frozen.vt1"));
    ASSERT_NE(doc->GetImage(), nullptr);
    EXPECT_EQ(doc->GetImage()->width(), 6);
    EXPECT_EQ(doc->List(0).GetCount(), 1);
    EXPECT_EQ(doc->m_quiet, 0);

    // A missing image fails without a word.
    ASSERT_EQ(::unlink(dir.file("frozen.bmp").c_str()), 0);
    // With the bitmap deleted, the load fails, no message is shown, and the document is left
    // empty, without the counting point it had just loaded.
    EXPECT_FALSE(doc->OpenImageByName(dir.file("frozen").c_str()));
    EXPECT_TRUE(script.messages.empty()) << script.lastMessage();
    EXPECT_EQ(doc->List(0).GetCount(), 0);
    doc->OnCloseDocument();

    // Without a template there is no extension to add.
    InContext<ZBasicDoc> loose;
    EXPECT_FALSE(loose.OpenImageByName(dir.file("frozen").c_str()));
}

} // namespace
