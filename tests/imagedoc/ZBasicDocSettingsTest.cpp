// The image document's settings: what LoadSettings makes of present values and where a
// list's width is stored. Every table against the default settings file and the other
// tables is the settings registry's test (tests/program).

#include <gtest/gtest.h>

#include <vector>

#include "imagedoc/ZBasicDocSettings.h"
#include "support/InContext.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

// An empty subclass of ZBasicDocFixture, so these tests report under their own suite name.
class ZBasicDocSettings : public ZBasicDocFixture {};

TEST_F(ZBasicDocSettings, NewDocumentTakesTheDefaults) {
    InContext<ZBasicDoc> doc;
    // Set before OnNewDocument and still 3 in the check below, so a new document resets its own
    // fields but leaves the capillary-find method as the user settings hold it.
    userSettingsOf(doc).capillaryFind.method = 3;
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.m_target, CPoint(0, 0));
    EXPECT_EQ(doc.m_showTarget, 1);
    EXPECT_EQ(doc.userunits, "um");
    EXPECT_EQ(doc.magname, "default");
    EXPECT_EQ(doc.m_gridSpacing, 100.0);
    EXPECT_EQ(doc.m_gridColour, 0x808080u);
    // One expected colour per list, indexed as List(i) in the loop below.
    const COLORREF colours[] = {0x0000FF, 0x0080FF, 0x00FF00, 0xFF6464, 0x00A0A0,
                                0xFF0000, 0xA07878, 0x008000, 0xFF00FF};
    for (int i = 0; i < ZBasicDoc::kListCount; ++i) {
        EXPECT_EQ(doc.List(i).colour, colours[i]) << i;
        EXPECT_EQ(doc.List(i).width, 1) << i;
    }
    const CapillaryFindArgs& a = userSettingsOf(doc).capillaryFind;
    EXPECT_EQ(std::vector<int>({a.uw1, a.uw2, a.w3, a.w4, a.umin, a.umax, a.method}),
              std::vector<int>({-7, 101, 0, 0, 200, 5000, 3}));
}

// With no keys in the profile, LoadSettings keeps some present values (target, grid style, list
// 0's colour) and puts others back to their defaults (grid spacing, user grid file, both ROIs,
// origin, current list).
TEST_F(ZBasicDocSettings, MissingKeysKeepPresentValuesWhereTheTableSaysSo) {
    InContext<ZBasicDoc> doc;
    doc.m_target = CPoint(3, 4);
    doc.gridstyle = 2;
    doc.m_gridSpacing = 33.0;
    doc.m_gridUserFile = "mine.emf";
    doc.List(0).colour = 0x010203;
    doc.m_roi = CRect(1, 1, 5, 5);
    doc.m_circularRoi = CRect(1, 1, 1, 1);
    doc.m_origin = CPoint(9, 9);
    doc.SetCurrentListIndex(4);
    doc.LoadSettings();
    EXPECT_EQ(doc.m_target, CPoint(3, 4));
    EXPECT_EQ(doc.gridstyle, 2);
    EXPECT_EQ(doc.m_gridSpacing, 100.0);
    EXPECT_EQ(doc.m_gridUserFile, "");
    EXPECT_EQ(doc.List(0).colour, 0x010203u);
    EXPECT_TRUE(doc.m_roi.IsRectEmpty());
    EXPECT_EQ(doc.m_circularRoi, CRect());
    EXPECT_EQ(doc.m_origin, CPoint(0, 0));
    EXPECT_EQ(doc.GetCurrentListIndex(), 0);

    // The dust mask's colour key colours the movement-correction list too.
    theProfile.WriteInt("dimlistD", "colour", 0x123456);
    theProfile.WriteInt("dimlist2", "width", 3);
    // Only targetx is written, so after the reload x becomes 11 while y keeps the present 4: each
    // key is read on its own.
    theProfile.WriteInt("settings", "targetx", 11);
    doc.LoadSettings();
    EXPECT_EQ(doc.List(7).colour, 0x123456u);
    // List 8 has no section of its own here, so both it and list 7 take the colour from dimlistD.
    EXPECT_EQ(doc.List(8).colour, 0x123456u);
    EXPECT_EQ(doc.List(2).width, 3);
    EXPECT_EQ(doc.m_target, CPoint(11, 4));
}

// SetCurrentListWidth writes the width into the current list's profile section, which for list 5
// is dimlistV. List 7 has none, so its width changes only in the document and dimlistD reads back
// as the default 0.
TEST_F(ZBasicDocSettings, CurrentListWidthIsStoredInItsSection) {
    InContext<ZBasicDoc> doc;
    doc.SetCurrentListIndex(5);
    doc.SetCurrentListWidth(4);
    EXPECT_EQ(theProfile.GetInt("dimlistV", "width", 0), 4);
    doc.SetCurrentListIndex(7); // no section of its own
    doc.SetCurrentListWidth(6);
    EXPECT_EQ(doc.List(7).width, 6);
    EXPECT_EQ(theProfile.GetInt("dimlistD", "width", 0), 0);
}

} // namespace
