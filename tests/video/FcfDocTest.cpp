// The FCF document: its block after the image-document archive in every version, a save
// and reopen with the raw planes (old files with two planes too), a failed planes write
// that fails the save and keeps both old files, the threshold and plane commands, the
// automatic threshold and gain, and the results row.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/framework/CmdTarget.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/StringTable.h"
#include "shell/AppContext.h"
#include "shell/ResultDoc.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"
#include "support/Bytes.h"
#include "support/FcfTestPlanes.h"
#include "support/InContext.h"
#include "support/SpecialFiles.h"
#include "support/ZBasicDocTestSupport.h"
#include "video/FcfDlgs.h"
#include "video/FcfDoc.h"

namespace {

class FcfDocTest : public ZBasicDocFixture {
protected:
    // The application object whose context the documents made here reach.
    CVantrelApp app;
    AppContext& context = app.context();

    FcfDocTest() { context.resultsTemplate = &results; }
    ~FcfDocTest() override {
        if (context.fcfResults != nullptr) {
            context.fcfResults->SetModifiedFlag(false);
            context.fcfResults->OnCloseDocument();
        }
    }

    // A w x h document whose planes hold FLUX 1 + i % 7, CONC 1 + i % 3, MASK i % 10 and whose
    // FCF is thresholded on MASK at 5, shown with the gain 10.
    void fill(fcfdoc& doc, int32_t w, int32_t h) {
        ASSERT_TRUE(doc.OnNewDocument());
        doc.m_image = patternImage(w, h);
        ASSERT_TRUE(doc.AllocPlanes());
        fillTestPlanes(doc.Planes());
        doc.m_autoThreshold = 0;
        doc.m_autoGain = 0;
        doc.m_threshold = 5.0;
        doc.m_gain = 10.0;
        doc.Recompute();
    }

    CDocTemplate results{10023, LoadStringText(10023), RUNTIME_CLASS(CResultDoc)};
};

std::vector<uint8_t> block(int32_t version, double threshold, double gain, int32_t w, int32_t h) {
    return Bytes().i32(version).f64(threshold).f64(gain).i32(w).i32(h).b;
}

// FCF of the 8 x 4 planes fill() makes, worked out by hand. Element i holds FLUX 1 + i % 7,
// CONC 1 + i % 3 and MASK i % 10, so FLUX / CONC is, row by row,
//   1    1    1    4    2.5  2    7    0.5
//   2/3  3    2    5/3  6    3.5  1/3  2
//   1.5  4/3  5    3    7/3  1    1    1
//   4    2.5  2    7    0.5  2/3  3    2
// and FCF is that where the threshold plane reaches the threshold, 0 elsewhere.
// clang-format off
const std::vector<double> kFcfConcFrom2 = { // CONC 1 (i % 3 == 0) is below
    0,       1,       1,       0,       2.5,     2,       0,       0.5,
    2.0 / 3, 0,       2,       5.0 / 3, 0,       3.5,     1.0 / 3, 0,
    1.5,     4.0 / 3, 0,       3,       7.0 / 3, 0,       1,       1,
    0,       2.5,     2,       0,       0.5,     2.0 / 3, 0,       2};
const std::vector<double> kFcfMaskFrom2 = { // MASK 0 and 1 are below
    0,       0,       1,       4,       2.5,     2,       7,       0.5,
    2.0 / 3, 3,       0,       0,       6,       3.5,     1.0 / 3, 2,
    1.5,     4.0 / 3, 5,       3,       0,       0,       1,       1,
    4,       2.5,     2,       7,       0.5,     2.0 / 3, 0,       0};
const std::vector<double> kFcfMaskFrom3 = { // and MASK 2
    0,       0,       0,       4,       2.5,     2,       7,       0.5,
    2.0 / 3, 3,       0,       0,       0,       3.5,     1.0 / 3, 2,
    1.5,     4.0 / 3, 5,       3,       0,       0,       0,       1,
    4,       2.5,     2,       7,       0.5,     2.0 / 3, 0,       0};
const std::vector<double> kFcfMaskAbove5 = { // only MASK 6 to 9 reach 5.2 or 5.4
    0,       0,       0,       0,       0,       0,       7,       0.5,
    2.0 / 3, 3,       0,       0,       0,       0,       0,       0,
    1.5,     4.0 / 3, 5,       3,       0,       0,       0,       0,
    0,       0,       2,       7,       0.5,     2.0 / 3, 0,       0};
// clang-format on

TEST_F(FcfDocTest, StoresItsBlockAfterTheImageDocument) {
    InContext<fcfdoc> doc;
    fill(doc, 8, 4);
    doc.m_threshold = 2.5;
    doc.m_gain = 3.0;
    std::vector<uint8_t> expected = storeBytes([&](CArchive& ar) { doc.ZBasicDoc::Serialize(ar); });
    doc.m_saveCount = int32_t(uint32_t(doc.m_saveCount) - 1u); // each store counts itself
    const std::vector<uint8_t> all = storeDoc(doc);
    const std::vector<uint8_t> tail = block(1001, 2.5, 3.0, 8, 4);
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(all, expected);
}

TEST_F(FcfDocTest, ReadsTheBlockOfEveryVersionAndKeepsItsFieldsForOthers) {
    struct Case {
        int32_t version;
        bool read;
        uint8_t useConc;
    };
    const Case cases[] = {{1000, true, 1}, {1001, true, 0},  {1999, true, 0},
                          {999, false, 0}, {2000, false, 0}, {-1, false, 0}};
    const std::vector<uint8_t> head = storeBytes([](CArchive& ar) {
        InContext<ZBasicDoc> plain;
        plain.Serialize(ar);
    });
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = head;
        const std::vector<uint8_t> tail =
            c.read ? block(c.version, 1.5, 2.5, 30, 20) : Bytes().i32(c.version).b;
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        InContext<fcfdoc> doc;
        doc.m_threshold = 7.0;
        doc.m_gain = 9.0;
        doc.m_width = 3;
        doc.m_height = 4;
        loadDoc(doc, bytes);
        EXPECT_EQ(doc.m_threshold, c.read ? 1.5 : 7.0) << c.version;
        EXPECT_EQ(doc.m_gain, c.read ? 2.5 : 9.0) << c.version;
        EXPECT_EQ(doc.m_width, c.read ? 30 : 3) << c.version;
        EXPECT_EQ(doc.m_height, c.read ? 20 : 4) << c.version;
        EXPECT_EQ(doc.m_useConc, c.useConc) << c.version;
    }
}

TEST_F(FcfDocTest, AThresholdOrGainThatIsNoNumberKeepsThePreviousValue) {
    const double nan = std::nan(""), inf = HUGE_VAL;
    struct Case {
        double threshold, gain;
        double keptThreshold, keptGain;
    };
    const Case cases[] = {
        {nan, 2.5, 7.0, 2.5}, {1.5, nan, 1.5, 9.0}, {inf, -inf, 7.0, 9.0}, {-1.5, 0.0, -1.5, 0.0}};
    const std::vector<uint8_t> head = storeBytes([](CArchive& ar) {
        InContext<ZBasicDoc> plain;
        plain.Serialize(ar);
    });
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = head;
        const std::vector<uint8_t> tail = block(1001, c.threshold, c.gain, 30, 20);
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        InContext<fcfdoc> doc;
        doc.m_threshold = 7.0;
        doc.m_gain = 9.0;
        loadDoc(doc, bytes);
        EXPECT_EQ(doc.m_threshold, c.keptThreshold) << c.threshold;
        EXPECT_EQ(doc.m_gain, c.keptGain) << c.gain;
        EXPECT_EQ(doc.m_width, 30);
    }
    EXPECT_TRUE(log.contains("fcf: file threshold nan is no number; 7.000000 kept"));
    // A step from there writes a number into the shared setting.
    InContext<fcfdoc> stepped;
    ASSERT_TRUE(stepped.OnNewDocument());
    std::vector<uint8_t> bytes = head;
    const std::vector<uint8_t> tail = block(1001, nan, 2.0, 8, 4);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    loadDoc(stepped, bytes);
    ASSERT_TRUE(stepped.OnCmdMsg(ID_THRESHOLD_UP, nullptr));
    EXPECT_TRUE(std::isfinite(theProfile.GetDouble("fcf", "threshold", nan)));
    EXPECT_EQ(theProfile.GetString("fcf", "threshold", "").find("nan"), std::string::npos);
    // A settings file that holds no number gives a new document the defaults.
    theProfile.WriteString("fcf", "threshold", "nan");
    theProfile.WriteString("fcf", "gain", "inf");
    InContext<fcfdoc> fresh;
    ASSERT_TRUE(fresh.OnNewDocument());
    EXPECT_EQ(fresh.m_threshold, 5.0);
    EXPECT_EQ(fresh.m_gain, 64.0);
}

TEST_F(FcfDocTest, SavesAndReopensWithItsPlanes) {
    InContext<fcfdoc> doc;
    fill(doc, 16, 8);
    doc.m_roi = CRect(2, 2, 6, 6); // a save of an FCF document never crops
    const std::vector<double> fcf = doc.Planes().fcf;
    ASSERT_TRUE(doc.OnSaveDocument(dir.file("f.zzfcf")));
    EXPECT_TRUE(dir.exists("f.zzfcf"));
    ASSERT_TRUE(dir.readBytes("f.zzrawfcf").has_value());
    EXPECT_EQ(dir.readBytes("f.zzrawfcf")->size(), 3u * 16 * 8 * 8);

    InContext<fcfdoc> back;
    back.m_autoThreshold = 0; // the stored threshold, not one from the histogram
    ASSERT_TRUE(back.OnOpenDocument(dir.file("f.zzfcf")));
    EXPECT_EQ(back.m_width, 16);
    EXPECT_EQ(back.m_height, 8);
    EXPECT_EQ(back.m_threshold, 5.0);
    EXPECT_EQ(back.m_useConc, 0);
    EXPECT_EQ(back.Planes().flux, doc.Planes().flux);
    EXPECT_EQ(back.Planes().conc, doc.Planes().conc);
    EXPECT_EQ(back.Planes().mask, doc.Planes().mask);
    EXPECT_EQ(back.Planes().fcf, fcf);
    ASSERT_NE(back.GetImage(), nullptr);
    EXPECT_EQ(back.GetImage()->width(), 16);
    EXPECT_EQ(back.GetImage()->height(), 8);
}

TEST_F(FcfDocTest, OpensAnOldFileWithTwoPlanesThresholdedOnConc) {
    InContext<fcfdoc> doc;
    fill(doc, 8, 4);
    doc.m_threshold = 2.0; // CONC reaches it in two elements of three, the lost MASK in none
    ASSERT_TRUE(doc.OnSaveDocument(dir.file("old.zzfcf")));
    // As the first version wrote it: version 1000, FLUX and CONC only.
    std::vector<uint8_t> bytes = *dir.readBytes("old.zzfcf");
    const size_t at = bytes.size() - 28;
    const int32_t old = 1000;
    std::memcpy(&bytes[at], &old, 4);
    dir.write("old.zzfcf", bytes);
    std::vector<uint8_t> raw = *dir.readBytes("old.zzrawfcf");
    raw.resize(2 * 8 * 4 * 8);
    dir.write("old.zzrawfcf", raw);

    InContext<fcfdoc> back;
    back.m_autoThreshold = 0;
    ASSERT_TRUE(back.OnOpenDocument(dir.file("old.zzfcf")));
    EXPECT_EQ(back.m_useConc, 1);
    EXPECT_EQ(back.Planes().flux, doc.Planes().flux);
    EXPECT_EQ(back.Planes().conc, doc.Planes().conc);
    EXPECT_EQ(back.Planes().mask, std::vector<double>(32, 0.0));
    EXPECT_EQ(back.Planes().fcf, kFcfConcFrom2);

    // Without its raw file the document opens with zero planes.
    ASSERT_EQ(::unlink(dir.file("old.zzrawfcf").c_str()), 0);
    InContext<fcfdoc> bare;
    ASSERT_TRUE(bare.OnOpenDocument(dir.file("old.zzfcf")));
    EXPECT_EQ(bare.Planes().flux, std::vector<double>(32, 0.0));
}

// The version a saved block carries.
int32_t savedVersion(const std::vector<uint8_t>& bytes) {
    int32_t version = 0;
    std::memcpy(&version, &bytes[bytes.size() - 28], 4);
    return version;
}

// A save keeps what the document computes: the plane that thresholds FCF, a threshold set
// by hand, and with them every column of its results row.
TEST_F(FcfDocTest, ASavedDocumentReopensWithTheResultsItHad) {
    struct Case {
        const char* what;
        uint8_t useConc;
        uint8_t autoThreshold;
        double threshold; // when set by hand
        int32_t version;
    };
    const Case cases[] = {
        {"MASK, threshold by hand", 0, 0, 0.8, 1001},
        {"CONC, threshold by hand", 1, 0, 1.5, 1000},
        {"MASK, automatic threshold", 0, 1, 0.0, 1001},
        {"CONC, automatic threshold", 1, 1, 0.0, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InContext<fcfdoc> doc;
        fill(doc, 16, 8);
        doc.m_roi = CRect(1, 1, 13, 7);
        // MASK: a background of 1.0 with a few elements at 2.55 and a ramp below, which
        // gives the automatic threshold a level inside the plane.
        FcfPlanes& p = doc.Planes();
        for (size_t i = 0; i < p.elements(); ++i)
            p.mask[i] = i % 17 == 0 ? 2.55 : i % 5 == 0 ? 0.5 + 0.002 * double(i % 50) : 1.0;
        doc.m_useConc = c.useConc;
        doc.m_autoThreshold = c.autoThreshold;
        doc.m_threshold = c.threshold;
        doc.Recompute();
        const std::vector<double> before = doc.Statistics().values();
        ASSERT_TRUE(doc.OnSaveDocument(dir.file("f.zzfcf")));
        EXPECT_EQ(savedVersion(*dir.readBytes("f.zzfcf")), c.version);

        InContext<fcfdoc> back; // as File/Open makes it: automatic threshold on
        ASSERT_TRUE(back.OnOpenDocument(dir.file("f.zzfcf")));
        EXPECT_EQ(back.m_useConc, c.useConc);
        EXPECT_EQ(back.m_threshold, doc.m_threshold);
        EXPECT_EQ(back.Planes().fcf, doc.Planes().fcf);
        const std::vector<double> after = back.Statistics().values();
        EXPECT_EQ(after, before);
        std::printf("%s: FCD %.3f %% saved, %.3f %% reopened\n", c.what, before[4], after[4]);
        EXPECT_GT(before[4], 0.0);
        EXPECT_EQ(back.m_autoThreshold, 1); // later recomputes follow the switch as before
    }
}

// A file of the first version (no MASK, thresholded on CONC) opened, saved and opened again
// still thresholds on CONC: before, the save wrote the later version and the reopened
// document thresholded its empty MASK, every element below it.
TEST_F(FcfDocTest, AFileOfTheFirstVersionSavedAgainKeepsItsFlowDensity) {
    InContext<fcfdoc> doc;
    fill(doc, 8, 4);
    doc.m_threshold = 1.5;
    ASSERT_TRUE(doc.OnSaveDocument(dir.file("old.zzfcf")));
    std::vector<uint8_t> bytes = *dir.readBytes("old.zzfcf");
    const int32_t old = 1000;
    std::memcpy(&bytes[bytes.size() - 28], &old, 4);
    dir.write("old.zzfcf", bytes);
    std::vector<uint8_t> raw = *dir.readBytes("old.zzrawfcf");
    raw.resize(2 * 8 * 4 * 8);
    dir.write("old.zzrawfcf", raw);

    InContext<fcfdoc> first;
    ASSERT_TRUE(first.OnOpenDocument(dir.file("old.zzfcf")));
    ASSERT_EQ(first.m_useConc, 1);
    const FcfStatistics opened = first.Statistics();
    EXPECT_NEAR(opened.fcdPercent, 100.0 * 2.0 / 3.0, 2.0); // CONC reaches 1.5 in two thirds
    ASSERT_TRUE(first.OnSaveDocument(dir.file("again.zzfcf")));
    EXPECT_EQ(savedVersion(*dir.readBytes("again.zzfcf")), 1000);

    InContext<fcfdoc> second;
    ASSERT_TRUE(second.OnOpenDocument(dir.file("again.zzfcf")));
    EXPECT_EQ(second.m_useConc, 1);
    EXPECT_EQ(second.Statistics().values(), opened.values());
    std::printf("first version: FCD %.3f %% opened, %.3f %% after a save\n", opened.fcdPercent,
                second.Statistics().fcdPercent);
}

// An FCF document whose image cannot be had does not open, and says why: the planes take
// their size from that image.
TEST_F(FcfDocTest, AnFcfFileWithoutItsImageSaysWhyItDoesNotOpen) {
    const std::string empty = dir.write("empty.zzfcf", "");
    InContext<fcfdoc> nameless;
    ASSERT_TRUE(nameless.OnNewDocument());
    const std::string noName = dir.file("noname.zzfcf");
    ASSERT_TRUE(nameless.OnSaveDocument(noName));
    ASSERT_TRUE(nameless.m_imagePath.empty());
    InContext<fcfdoc> filled;
    fill(filled, 8, 4);
    const std::string noPixels = dir.file("nopixels.zzfcf");
    ASSERT_TRUE(filled.OnSaveDocument(noPixels));
    const std::string image = dir.file(filled.m_imagePath);
    dir.write(filled.m_imagePath, ""); // a 0-byte image file

    struct Case {
        std::string path;
        std::string shown;
        std::string logged;
    };
    const Case cases[] = {
        {empty, "The FCF document " + empty + " cannot be opened: the file is empty.",
         "fcf open " + empty + ": the file is empty"},
        {noName,
         "The FCF document " + noName +
             " cannot be opened: it names no image file, and its planes take their size from that image.",
         "fcf open " + noName + ": it names no image file"},
        {noPixels, "Could not load image " + image + "\nthe file is too short to be a bitmap",
         "loadimage " + image + " failed: the file is too short to be a bitmap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        script.messages.clear();
        InContext<fcfdoc> doc;
        EXPECT_FALSE(doc.OnOpenDocument(c.path));
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_EQ(script.messages[0].text, c.shown);
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_EQ(doc.GetImage(), nullptr);
    }
    // Quiet, as when a view loads the next file by name, it is only logged.
    script.messages.clear();
    InContext<fcfdoc> quiet;
    quiet.m_quiet = 1;
    EXPECT_FALSE(quiet.OnOpenDocument(noName));
    EXPECT_TRUE(script.messages.empty());
}

TEST_F(FcfDocTest, APlanesFileThatCannotBeWrittenFailsTheSaveAndKeepsTheOldFiles) {
    struct Case {
        const char* what;
        bool folderInTheWay;
    };
    for (const Case c : {Case{"a folder where the planes go", true}, Case{"a full disc", false}}) {
        SCOPED_TRACE(c.what);
        TempDir here;
        const std::string path = here.write("f.zzfcf", "old document");
        if (c.folderInTheWay)
            ASSERT_EQ(::mkdir(here.file("f.zzrawfcf").c_str(), 0755), 0);
        else
            here.write("f.zzrawfcf", "old planes");
        InContext<fcfdoc> doc;
        fill(doc, 64, 64); // 96 KiB of planes
        script.messages.clear();
        bool saved = true;
        {
            std::optional<ScopedFileSizeLimit> limit;
            if (!c.folderInTheWay) limit.emplace(48 * 1024);
            saved = doc.OnSaveDocument(path);
        }
        EXPECT_FALSE(saved);
        ASSERT_EQ(script.messages.size(), 1u);
        EXPECT_EQ(script.messages[0].text.rfind(
                      "Could not write the FCF planes file " + here.file("f.zzrawfcf"), 0),
                  0u)
            << script.messages[0].text;
        EXPECT_EQ(here.read("f.zzfcf"), "old document");
        if (!c.folderInTheWay) EXPECT_EQ(here.read("f.zzrawfcf"), "old planes");
        EXPECT_EQ(here.list(), (std::vector<std::string>{"f.zzfcf", "f.zzrawfcf"}));
    }
}

TEST_F(FcfDocTest, ThresholdStepsSwitchTheAutomaticThresholdOffAndAreKept) {
    InContext<fcfdoc> doc;
    fill(doc, 8, 4);
    doc.m_autoThreshold = 1;
    struct Step {
        unsigned id;
        double threshold;
    };
    for (const Step s :
         {Step{ID_THRESHOLD_UP, 5.2}, Step{ID_THRESHOLD_UP, 5.4}, Step{ID_THRESHOLD_DOWN, 5.2}}) {
        ASSERT_TRUE(doc.OnCmdMsg(s.id, nullptr));
        EXPECT_NEAR(doc.m_threshold, s.threshold, 1e-12);
        EXPECT_EQ(doc.m_autoThreshold, 0);
        EXPECT_NEAR(theProfile.GetDouble("fcf", "threshold", 0.0), s.threshold, 1e-9);
        EXPECT_EQ(doc.Planes().fcf, kFcfMaskAbove5);
        EXPECT_EQ(doc.m_viewPlane, kPlaneFcf);
    }
    EXPECT_TRUE(doc.IsModified());
    // A new document starts from the kept threshold.
    InContext<fcfdoc> next;
    ASSERT_TRUE(next.OnNewDocument());
    EXPECT_NEAR(next.m_threshold, 5.2, 1e-9);
    EXPECT_EQ(next.m_gain, 64.0);
}

TEST_F(FcfDocTest, ViewCommandsShowEachPlaneAndCheckTheirItem) {
    InContext<fcfdoc> doc;
    fill(doc, 8, 4);
    struct Case {
        unsigned id;
        int32_t plane;
    };
    const Case cases[] = {{ID_VIEW_FLUX, kPlaneFlux},
                          {ID_VIEW_CONC, kPlaneConc},
                          {ID_VIEW_MASK, kPlaneMask},
                          {ID_VIEW_FCF, kPlaneFcf}};
    for (const Case& c : cases) {
        ASSERT_TRUE(doc.OnCmdMsg(c.id, nullptr));
        EXPECT_EQ(doc.m_viewPlane, c.plane);
        const std::vector<double>& values = *doc.Planes().plane(c.plane);
        const CZZimage& image = *doc.GetImage();
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 8; ++x) {
                const double v = values[size_t(y) * 8 + size_t(x)] * 10.0;
                EXPECT_EQ(image.row(y)[x], v >= 255 ? 255
                                           : v <= 0 ? 0
                                                    : int(v))
                    << c.id << " " << x << "," << y;
            }
        for (const Case& other : cases) {
            CCmdUI state(other.id);
            ASSERT_TRUE(doc.OnCmdMsg(other.id, &state));
            EXPECT_EQ(state.m_nCheck, other.id == c.id ? 1 : 0);
        }
    }
}

TEST_F(FcfDocTest, TheThresholdPlaneIsChosenByItsCommands) {
    InContext<fcfdoc> doc;
    fill(doc, 8, 4);
    doc.m_threshold = 2.0;
    ASSERT_TRUE(doc.OnCmdMsg(ID_SETTINGS_USE_CONC_THRESHOLD, nullptr));
    EXPECT_EQ(doc.m_useConc, 1);
    EXPECT_EQ(doc.Planes().fcf, kFcfConcFrom2);
    CCmdUI conc(ID_SETTINGS_USE_CONC_THRESHOLD), mask(ID_SETTINGS_USE_MASK_THRESHOLD);
    doc.OnCmdMsg(conc.m_nID, &conc);
    doc.OnCmdMsg(mask.m_nID, &mask);
    EXPECT_EQ(conc.m_nCheck, 1);
    EXPECT_EQ(mask.m_nCheck, 0);
    ASSERT_TRUE(doc.OnCmdMsg(ID_SETTINGS_USE_MASK_THRESHOLD, nullptr));
    EXPECT_EQ(doc.m_useConc, 0);
    EXPECT_EQ(doc.Planes().fcf, kFcfMaskFrom2);
}

TEST_F(FcfDocTest, RecalculateTakesTheDialogsValuesOrNothing) {
    InContext<fcfdoc> doc;
    fill(doc, 8, 4);
    script.cancelDialog<CFcfParametersDlg>();
    doc.OnRecalculate();
    EXPECT_EQ(doc.m_threshold, 5.0);
    EXPECT_FALSE(doc.IsModified());

    script.answerDialog<CFcfParametersDlg>([](CFcfParametersDlg& d) {
        EXPECT_EQ(d.m_threshold, 5.0);
        EXPECT_EQ(d.m_gain, 10.0);
        EXPECT_FALSE(d.m_autoThreshold);
        d.m_threshold = 3.0;
        d.m_gain = 20.0;
    });
    doc.OnRecalculate();
    EXPECT_EQ(doc.m_threshold, 3.0);
    EXPECT_EQ(doc.m_gain, 20.0);
    EXPECT_EQ(theProfile.GetDouble("fcf", "threshold", 0.0), 3.0);
    EXPECT_EQ(theProfile.GetDouble("fcf", "gain", 0.0), 20.0);
    EXPECT_EQ(doc.Planes().fcf, kFcfMaskFrom3);
    EXPECT_TRUE(doc.IsModified());

    CFcfParametersDlg bad;
    bad.m_threshold = std::nan("");
    EXPECT_TRUE(bad.validate().has_value());
}

TEST(FcfSpectrumDlgTest, ThePointsArePowersOfFourTheTransformTakes) {
    struct Case {
        int32_t points;
        const char* refusal; // none: accepted
    };
    const Case cases[] = {
        {4, nullptr},
        {16, nullptr},
        {64, nullptr},
        {256, nullptr},
        {8, "Please enter a power of 4: 4, 16, 64 or 256."},
        {10, "Please enter a power of 4: 4, 16, 64 or 256."},
        {32, "Please enter a power of 4: 4, 16, 64 or 256."},
        {255, "Please enter a power of 4: 4, 16, 64 or 256."},
        {3, "Please enter an integer between 4 and 256."},
        {1024, "Please enter an integer between 4 and 256."},
    };
    for (const Case& c : cases) {
        CFcfSpectrumDlg d;
        d.m_points = c.points;
        EXPECT_EQ(d.validate(), c.refusal ? std::optional<std::string>(c.refusal) : std::nullopt) << c.points;
    }
}

TEST_F(FcfDocTest, AutomaticThresholdAndGainComeFromTheThresholdPlane) {
    InContext<fcfdoc> doc;
    fill(doc, 20, 10);
    FcfPlanes& p = doc.Planes();
    // MASK: a background of 1.0 with a few elements at 2.55 and a ramp below.
    for (size_t i = 0; i < p.elements(); ++i)
        p.mask[i] = i % 17 == 0 ? 2.55 : i % 5 == 0 ? 0.5 + 0.002 * double(i % 50) : 1.0;
    doc.m_autoThreshold = 1;
    doc.m_gain = 10.0;
    doc.Recompute();

    // MASK shown at 255 / 2.55 = 100: the background 1.0, 151 of the 200 elements, is the
    // mode at 100. The smoothed histogram peaks there near 151 / 8 = 18 counts; a 200th of
    // that is below one count, so no level under the mode is dark enough and the dark level
    // is 0. The threshold is (2 x 100 - 0) / 100 = 2.
    EXPECT_DOUBLE_EQ(doc.m_threshold, 2.0);
    // The display gain and its switch are back; FCF follows the new level.
    EXPECT_EQ(doc.m_gain, 10.0);
    EXPECT_EQ(doc.m_autoGain, 0);
    // Only the twelve elements at 2.55 (i = 0, 17, ..., 187) reach 2; there FCF is
    // FLUX / CONC = (1 + i % 7) / (1 + i % 3).
    std::vector<double> fcf(200, 0.0);
    const std::pair<size_t, double> flowing[] = {{0, 1},   {17, 4.0 / 3}, {34, 3.5}, {51, 3},
                                                 {68, 2},  {85, 1},       {102, 5},  {119, 1.0 / 3},
                                                 {136, 2}, {153, 7},      {170, 1},  {187, 3}};
    for (const auto& [i, value] : flowing)
        fcf[i] = value;
    EXPECT_EQ(p.fcf, fcf);

    // The automatic gain scales the shown plane's maximum over the region to 255.
    doc.m_autoGain = 1;
    doc.m_roi = CRect(0, 0, 5, 1); // FLUX 1..5 there
    doc.DisplayPlane(kPlaneFlux);
    EXPECT_DOUBLE_EQ(doc.m_gain, 255.0 / 5.0);
    // A plane with nothing above 0 keeps the gain it had.
    std::fill(p.conc.begin(), p.conc.end(), 0.0);
    doc.DisplayPlane(kPlaneConc);
    EXPECT_DOUBLE_EQ(doc.m_gain, 255.0 / 5.0);
}

TEST_F(FcfDocTest, AverageOfSelectionAddsARowToTheFcfTable) {
    InContext<fcfdoc> doc;
    fill(doc, 8, 4);
    doc.SetTitle("flow");
    doc.m_roi = CRect(2, 1, 6, 3);
    doc.magx = 0.5;
    doc.magy = 2.0;
    doc.calibrated = 1;
    doc.OnAverageOfSelection();
    ASSERT_NE(context.fcfResults, nullptr);
    EXPECT_EQ(context.fcfResults->GetTitle(), "Functional Capillary Flow and Density Results");
    ASSERT_EQ(context.fcfResults->ColumnCount(), 12);
    ASSERT_EQ(context.fcfResults->RowCount(), 1);
    const FcfStatistics s = doc.Statistics();
    EXPECT_DOUBLE_EQ(s.width, 2.0);
    EXPECT_DOUBLE_EQ(s.height, 4.0);
    const char* titles[] = {"filename", "units", "width", "height",    "area",    "FCF",
                            "FCD (%)",  "flux",  "conc",  "threshold", "rms av.", "rms area"};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(context.fcfResults->ColumnBySlot(i)->m_title, titles[i]);
    EXPECT_EQ(context.fcfResults->CellText(0, 0), "flow");
    EXPECT_EQ(context.fcfResults->CellText(0, 1), "um");
    // The region holds elements i = 10..13 and 18..21 of the filled planes:
    //   FLUX 1 + i % 7:  4 5 6 7  5 6 7 1   (sum 41)
    //   CONC 1 + i % 3:  2 3 1 2  1 2 3 1
    //   MASK i % 10:     0 1 2 3  8 9 0 1
    // Only 18 and 19 reach the threshold 5 on MASK: FCF 5 / 1 and 6 / 2, the rest 0, so
    // the mean FCF is 8 / 8 = 1, and 2 of 8 elements flow and move (25 %).
    const std::pair<int, const char*> cells[] = {{2, "   2.00"},    // 4 pixels of 0.5 um
                                                 {5, "  1.000"},    // FCF
                                                 {6, " 25.000"},    // FCD (%)
                                                 {7, "  5.125"},    // flux 41 / 8
                                                 {11, "  25.000"}}; // rms area (%)
    for (const auto& [column, text] : cells)
        EXPECT_EQ(context.fcfResults->CellText(0, column), text)
            << context.fcfResults->ColumnBySlot(column)->m_title;
    // The "=" key of the window reaches it too, into the same table.
    ASSERT_TRUE(doc.OnCmdMsg(ID_AVERAGE_OF_SELECTION, nullptr));
    EXPECT_EQ(context.fcfResults->RowCount(), 2);
}

TEST_F(FcfDocTest, SetSizeResizesTheImageAndClearsOrReallocatesThePlanes) {
    InContext<fcfdoc> doc;
    EXPECT_FALSE(doc.SetSize(4, 4)); // no image
    fill(doc, 8, 4);
    EXPECT_TRUE(doc.SetSize(8, 4));
    EXPECT_EQ(doc.Planes().flux, std::vector<double>(32, 0.0));
    EXPECT_TRUE(doc.SetSize(5, 3));
    EXPECT_EQ(doc.GetImage()->width(), 5);
    EXPECT_EQ(doc.GetImage()->height(), 3);
    EXPECT_EQ(doc.m_width, 5);
    EXPECT_EQ(doc.m_height, 3);
    EXPECT_EQ(doc.Planes().mask.size(), 15u);
    doc.m_image.reset();
    EXPECT_FALSE(doc.AllocPlanes());
    EXPECT_FALSE(doc.Planes().complete());
}

} // namespace
