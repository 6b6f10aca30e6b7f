// The screen-free pieces of the movement-correction commands: the default region, the
// regions of the region list, the settings a run accepts, the parameters dialog over the
// settings, the bin steps of a correlation and the offsets export.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "imagecore/Movie.h"
#include "imagedoc/DimList.h"
#include "support/ScopedProfile.h"
#include "support/TempDir.h"
#include "video/AmcCommands.h"

namespace {

// Each case expects the reference percentage of each side, centred in the frame: 640x480 at 50
// gives a 320x240 region whose left is (640 - 320) / 2 = 160 and top (480 - 240) / 2 = 120, so
// CRect(160, 120, 480, 360).
TEST(DefaultAmcRegion, IsTheCentredShareOfTheFrame) {
    struct Case {
        int32_t w, h;
        double ref;
        CRect expected;
    } cases[] = {
        {640, 480, 50.0, CRect(160, 120, 480, 360)},
        {640, 480, 10.0, CRect(288, 216, 352, 264)},
        {101, 51, 50.0, CRect(25, 13, 75, 38)}, // truncated sizes, halves toward zero
        {2048, 1536, 90.0, CRect(102, 77, 1945, 1459)},
        {64, 960, 33.3, CRect(21, 320, 42, 639)}, // a field image passes its frame height
    };
    for (const Case& c : cases)
        EXPECT_EQ(defaultAmcRegion(c.w, c.h, c.ref), c.expected) << c.w << "x" << c.h << " at " << c.ref;
}

// Each item is a two-point rectangle entry whose points are given in any corner order. The
// expected rects come back normalised: (50, 40) and (10, 80) span CRect(10, 40, 50, 80).
TEST(AmcRegionsFromList, SpanTheFirstTwoPointsAndReadTheLabel) {
    CDimList list;
    struct Item {
        CPoint a, b;
        const char* label;
    } items[] = {{{50, 40}, {10, 80}, "7"}, {{3, 4}, {30, 5}, "0"}, {{9, 9}, {1, 1}, "x"}};
    for (const Item& it : items) {
        const int32_t i = list.AddNew(it.a, CDimList::rectangle);
        list.GetAt(i)->AddPoint(it.b);
        list.SetLabel(i, it.label);
    }
    // One point spans nothing: left out.
    list.AddNew(CPoint(5, 5), CDimList::countingPoint);
    // The lone counting point adds no rect. The labels give the frames: "7" reads as 7, while "0"
    // and the non-numeric "x" both give 0.
    const AmcRegions r = amcRegionsFromList(list);
    ASSERT_EQ(r.rects.size(), 3u);
    EXPECT_EQ(r.rects[0], CRect(10, 40, 50, 80));
    EXPECT_EQ(r.rects[1], CRect(3, 4, 30, 5));
    EXPECT_EQ(r.rects[2], CRect(1, 1, 9, 9));
    EXPECT_EQ(r.frames, (std::vector<int32_t>{7, 0, 0}));
}

// The default state must pass with no message. Each case then spoils one field of a fresh state,
// and the message must name that field. NaN is refused as a reference window, as 95 is.
TEST(AmcSettingsProblem, TheDefaultsPassAndEachBadValueIsNamed) {
    ScopedProfile profile;
    EXPECT_EQ(amcSettingsProblem(CAmcState()), std::nullopt);
    struct Case {
        void (*spoil)(CAmcState&);
        const char* named;
    } cases[] = {
        {[](CAmcState& s) { s.step = 0; }, "step"},
        {[](CAmcState& s) { s.resolution = -3; }, "resolution"},
        {[](CAmcState& s) { s.range = 0.0; }, "range"},
        {[](CAmcState& s) { s.window = 400.0; }, "window"},
        {[](CAmcState& s) { s.ref = 95.0; }, "reference window"},
        {[](CAmcState& s) { s.ref = std::nan(""); }, "reference window"},
        {[](CAmcState& s) { s.amclimit2 = 0.0; }, "limit of the fast methods"},
        {[](CAmcState& s) { s.lowpass = 52; }, "low pass window"},
        {[](CAmcState& s) { s.method = 3; }, "method"},
        {[](CAmcState& s) { s.regionMode = -1; }, "region mode"},
        {[](CAmcState& s) { s.threshold = -1.0; }, "rms error threshold"},
        {[](CAmcState& s) { s.basemethod = 7; }, "reference image"},
    };
    for (const Case& c : cases) {
        CAmcState s;
        // A fresh CAmcState for each case, so only the one spoiled field can be at fault.
        c.spoil(s);
        const std::optional<std::string> problem = amcSettingsProblem(s);
        ASSERT_TRUE(problem.has_value()) << c.named;
        EXPECT_NE(problem->find(c.named), std::string::npos) << *problem;
    }
}

// The dialog's integer fields truncate on the way in: range 12.9 shows as 12 and window 60.5 as
// 60. Both return as 12.0 and 60.0, while ref stays 37.5. The zeroed flags must come back zero,
// not as the dialog's own defaults.
TEST(AmcParametersDlg, CarriesEveryFieldBothWays) {
    ScopedProfile profile;
    CAmcState s;
    s.range = 12.9; // shown truncated
    s.resolution = 3;
    s.step = 4;
    s.window = 60.5;
    s.limit = 40;
    s.method = 2;
    s.lowpass = 0;
    s.regionMode = 2;
    s.threshold = 22.5;
    s.basemethod = 1;
    s.ref = 37.5;
    s.restart = 0;
    s.autothreshold = 0;
    s.showProgress = 0;
    CAmcParametersDlg dlg;
    dlg.takeFrom(s);
    EXPECT_EQ(dlg.m_range, 12);
    EXPECT_EQ(dlg.m_window, 60);
    EXPECT_EQ(dlg.m_ref, 37.5);
    EXPECT_FALSE(dlg.m_restart || dlg.m_autothreshold || dlg.m_showProgress);
    CAmcState back;
    dlg.giveTo(back);
    EXPECT_EQ(back.range, 12.0);
    EXPECT_EQ(back.resolution, 3);
    EXPECT_EQ(back.step, 4);
    EXPECT_EQ(back.window, 60.0);
    EXPECT_EQ(back.limit, 40.0);
    EXPECT_EQ(back.method, 2);
    EXPECT_EQ(back.lowpass, 0);
    EXPECT_EQ(back.regionMode, 2);
    EXPECT_EQ(back.threshold, 22.5);
    EXPECT_EQ(back.basemethod, 1);
    EXPECT_EQ(back.ref, 37.5);
    EXPECT_EQ(back.restart, 0);
    EXPECT_EQ(back.autothreshold, 0);
    EXPECT_EQ(back.showProgress, 0);
}

// The cases pair each limit with its neighbour: window 5 passes and 4 fails, lowpass 51 passes and
// 52 fails. The first, unspoiled case checks that a new dialog validates. The boundary pairs are
// where a change to the ranges would show first.
TEST(AmcParametersDlg, RefusesValuesOutsideTheDialogRanges) {
    struct Case {
        void (*spoil)(CAmcParametersDlg&);
        bool ok;
    } cases[] = {
        {[](CAmcParametersDlg&) {}, true},
        {[](CAmcParametersDlg& d) { d.m_window = 5; }, true},
        {[](CAmcParametersDlg& d) { d.m_window = 4; }, false},
        {[](CAmcParametersDlg& d) { d.m_lowpass = 51; }, true},
        {[](CAmcParametersDlg& d) { d.m_lowpass = 52; }, false},
        {[](CAmcParametersDlg& d) { d.m_ref = 90.0; }, true},
        {[](CAmcParametersDlg& d) { d.m_ref = 9.9; }, false},
        {[](CAmcParametersDlg& d) { d.m_threshold = 10000.5; }, false},
        {[](CAmcParametersDlg& d) { d.m_range = 101; }, false},
        {[](CAmcParametersDlg& d) { d.m_step = 0; }, false},
    };
    // k numbers the cases in failure messages, since the lambdas carry no names.
    int k = 0;
    for (const Case& c : cases) {
        CAmcParametersDlg d;
        c.spoil(d);
        EXPECT_EQ(!d.validate().has_value(), c.ok) << "case " << k++;
    }
}

// Each bin step halves the frame, and the result is the largest count, up to the request, that
// leaves the smallest side at least 8. 480 >> 5 = 15 stays but 480 >> 6 = 7 does not, so 6 becomes
// 5. For 16x16, 16 >> 1 = 8 gives 1, and a side of 15 allows none. Negative requests, INT32_MIN
// among them, give 0.
TEST(BoundedBinSteps, NeverShrinkTheFramesBelowTheSmallestSide) {
    struct Case {
        int32_t requested, w, h, expected;
    } cases[] = {
        {0, 640, 480, 0},       {2, 640, 480, 2},           {5, 640, 480, 5},
        {6, 640, 480, 5}, // 480 >> 6 = 7
        {1000, 640, 480, 5},    {-4, 640, 480, 0},          {3, 16, 16, 1},
        {1, 15, 200, 0},        {31, 1 << 30, 1 << 30, 27}, {INT32_MAX, 2048, 1536, 7},
        {INT32_MIN, 64, 64, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(boundedBinSteps(c.requested, c.w, c.h), c.expected)
            << c.requested << " steps on " << c.w << "x" << c.h;
}

// Five 8x6 grey frames with field numbers 0, 2, 4, 6, 8. After recording, frame k's origin is set
// to (3k, -k), so each frame has a distinct offset to export.
class OffsetsExport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(movie.Record(5, "", 0, 0, 0, 8, 6, nullptr, false));
        CZZimage frame(8, 6, -1, 0, ZZ_GREY);
        for (int k = 0; k < 5; ++k) {
            frame.setFieldNumber(2 * k);
            movie.appendFrame(&frame, 0, true);
        }
        movie.stopRecording();
        // The origins are set after stopRecording, on the stored frame records.
        for (int k = 0; k < 5; ++k) {
            movie.frameRecord(k)->originx = 3 * k;
            movie.frameRecord(k)->originy = -k;
        }
    }
    CZZMovie movie;
    TempDir dir;
};

// The two rows are frames 2 and 3 with x scaled by 0.5 and y by 2: frame 2's origin (6, -2) gives
// 3 and -4, and frame 3's (9, -3) gives 4.5 and -6. The earlier line must survive, since the
// export appends.
TEST_F(OffsetsExport, AddsToWhatTheFileHeld) {
    dir.write("o.txt", "kept line\n");
    std::string why;
    ASSERT_TRUE(appendOffsetsExport(movie, dir.file("o.txt"), 1, 4, 0.5, 2.0, &why)) << why;
    EXPECT_EQ(dir.read("o.txt").value_or(""), "kept line\nfile=\nimage, offsetx, offsety\n"
                                              "00002,            3,           -4\n"
                                              "00003,          4.5,           -6\n");
}

// Neither failing path may leave anything behind. A missing folder is not created, and a folder
// standing at the target name keeps its contents. Each failure must also give a reason.
TEST_F(OffsetsExport, AFailureLeavesNothingBehind) {
    std::string why;
    // No folder to write in.
    EXPECT_FALSE(appendOffsetsExport(movie, dir.file("none/o.txt"), -1, -1, 1.0, 1.0, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(dir.exists("none"));
    // A folder under the name: refused, the folder as it was.
    dir.write("d/inside", "x");
    why.clear();
    EXPECT_FALSE(appendOffsetsExport(movie, dir.file("d"), -1, -1, 1.0, 1.0, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(dir.read("d/inside").value_or(""), "x");
}

} // namespace
