// Capillary finding through the image document: the circles it marks, the density text in
// the result and the notes, the recount of circles already marked, the search on a copy,
// the capacity, the apex kernel, the processing parameters and the measurement row.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "imagecore/ZZchildimage.h"
#include "imagedoc/DimSettings.h"
#include "imagedoc/ProcessDlgs.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/DocTemplate.h"
#include "shell/AppContext.h"
#include "shell/ResultDoc.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"
#include "support/DocTemplateStrings.h"
#include "support/InContext.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

// Background 200 with dark discs (level 40) of radius r at the centres given.
std::unique_ptr<CZZimage> discImage(int32_t width, int32_t height, const std::vector<CPoint>& centres,
                                    double r) {
    auto image = std::make_unique<CZZimage>(width, height, -1, 0, ZZ_GREY);
    for (int32_t y = 0; y < height; ++y)
        std::fill_n(image->row(y), width, uint8_t(200));
    // Each disc is painted over its own bounding square only: a thousand of them stay cheap.
    const int32_t reach = int32_t(std::ceil(r));
    for (const CPoint& c : centres)
        for (int32_t y = std::max(c.y - reach, 0); y <= std::min(c.y + reach, height - 1); ++y)
            for (int32_t x = std::max(c.x - reach, 0); x <= std::min(c.x + reach, width - 1); ++x)
                if ((x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) <= r * r) image->row(y)[x] = 40;
    return image;
}

std::vector<CPoint> grid(int32_t columns, int32_t rows, int32_t spacing, int32_t margin) {
    std::vector<CPoint> out;
    for (int32_t j = 0; j < rows; ++j)
        for (int32_t i = 0; i < columns; ++i)
            out.emplace_back(margin + i * spacing, margin + j * spacing);
    return out;
}

class ZBasicDocCapillaries : public ZBasicDocFixture {
protected:
    // The application object whose context the documents made here reach.
    CVantrelApp app;
    AppContext& context = app.context();

    ZBasicDocCapillaries() {
        doc.m_bAutoDelete = false;
        // The values every loaded document puts in force.
        context.capillaryFind = capillaryFindDocumentDefaults();
        results.m_bAutoDelete = false;
        context.imageResults = &results;
    }
    ~ZBasicDocCapillaries() override {
        delete context.imageTemplate;
        context.imageTemplate = nullptr;
        context.imageResults = nullptr;
    }
    // A number of the measurement row as the table shows it.
    double cell(int row, int column) { return std::stod(results.CellText(row, column)); }
    void run(unsigned id) { ASSERT_TRUE(doc.OnCmdMsg(id, nullptr)) << "command " << id << " has no handler"; }
    // The centre of each circle of the current list.
    std::vector<std::pair<double, double>> circleCentres() {
        std::vector<std::pair<double, double>> out;
        const CDimList& list = doc.CurrentList();
        for (int32_t i = 0; i < list.GetCount(); ++i) {
            EXPECT_NE(dynamic_cast<const CDimCircle*>(list.GetAt(i)), nullptr);
            double x = 0, y = 0;
            list.GetAt(i)->GetCentre(&x, &y);
            out.emplace_back(x, y);
        }
        return out;
    }

    InContext<ZBasicDoc> doc;
    InContext<CResultDoc> results;
};

TEST(CapillaryCircle, DiameterFromAreaAndCentroid) {
    struct Case {
        uint32_t area;
        double x, y;
        CPoint first, second;
    } const cases[] = {
        // r = 9.9975: the truncations lose the last pixel.
        {314, 50.7, 20.2, {40, 20}, {59, 20}},
        // The circle would leave the image on the left: a vertical diameter.
        {314, 5.0, 30.0, {5, 20}, {5, 39}},
        // ... and above the top as well: it starts at row 0.
        {314, 5.0, 3.0, {5, 0}, {5, 19}},
        // Just over r from the left edge stays horizontal (r = 5.6419).
        {100, 5.65, 10.0, {0, 10}, {11, 10}},
        {1, 0.0, 0.0, {0, 0}, {0, 1}},
    };
    for (const Case& c : cases) {
        const auto [first, second] = capillaryDiameter(c.area, c.x, c.y);
        EXPECT_EQ(first, c.first) << c.area << " at " << c.x << "," << c.y;
        EXPECT_EQ(second, c.second) << c.area << " at " << c.x << "," << c.y;
    }
}

TEST(ApexKernel, GaussianDipOfTheSettings) {
    ApexFilterSettings s;
    int32_t n = 0;
    const std::vector<int32_t> k = apexKernel(s, &n);
    ASSERT_EQ(n, 29);
    ASSERT_EQ(k.size(), size_t(29 * 29));
    auto at = [&](int32_t x, int32_t y) { return k[size_t((y + 14) * 29 + x + 14)]; };
    // d = -2 (0.7079664 x 14)^2 = -196.4718; entries are 1000 - 2000 exp(r2 / d), truncated.
    EXPECT_EQ(at(0, 0), -1000);
    EXPECT_EQ(at(1, 0), -989);
    EXPECT_EQ(at(0, -1), -989);
    EXPECT_EQ(at(3, 4), -761);
    EXPECT_EQ(at(14, 14), 728);
    EXPECT_EQ(at(-14, 0), 262);
    // Symmetric in both axes.
    EXPECT_EQ(at(-5, 7), at(5, -7));

    // An even size gives the next odd one; below 2 only the centre is left.
    s.apexw = 30;
    EXPECT_EQ(apexKernel(s, &n).size(), size_t(31 * 31));
    EXPECT_EQ(n, 31);
    s.apexw = 1;
    EXPECT_EQ(apexKernel(s, &n), std::vector<int32_t>{-1000});
    EXPECT_EQ(n, 1);
    // A spread of 0 is a single dip, not a 0/0.
    s.apexw = 5;
    s.stddev = 0.0;
    const std::vector<int32_t> flat = apexKernel(s, &n);
    EXPECT_EQ(flat[12], -1000);
    EXPECT_EQ(flat[0], 1000);
    // A negative size gives no kernel.
    s.apexw = -3;
    EXPECT_TRUE(apexKernel(s, &n).empty());
    EXPECT_EQ(n, 0);
}

TEST_F(ZBasicDocCapillaries, FindsEachDiscOnceAtItsCentreAndNotesTheDensity) {
    const std::vector<CPoint> centres = grid(6, 4, 60, 40);
    doc.m_image = discImage(400, 260, centres, 11.0);
    doc.magx = doc.magy = 2.0;
    doc.calibrated = 1;
    const std::unique_ptr<CZZimage> before = std::make_unique<CZZimage>();
    before->copy(doc.m_image.get());

    script.answers.push_back(IDOK);
    run(ID_EDIT_FIND_CAPILLARIES);

    const auto found = circleCentres();
    ASSERT_EQ(found.size(), centres.size());
    for (const CPoint& c : centres) {
        double best = 1e9;
        for (const auto& [x, y] : found)
            best = std::min(best, std::hypot(x - c.x, y - c.y));
        // The circle's diameter is truncated to whole pixels, and the filters pull the
        // discs at the image's edge a little.
        EXPECT_LE(best, 2.0) << "disc at " << c.x << "," << c.y;
    }
    // The search ran on a copy.
    EXPECT_TRUE(samePixels(*doc.m_image, *before));
    EXPECT_TRUE(doc.IsModified());
    // 24 in 400 x 260 px of 2 um: 0.416 mm2.
    EXPECT_EQ(doc.m_result, " 57.692, capillary density,   0.416, area");
    EXPECT_NE(doc.m_notes.find(" 57.692, capillary density,   0.416, area\r\n"), std::string::npos);
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].text, doc.m_result);
    EXPECT_NE(log.text().find("findcaps="), std::string::npos);
}

TEST_F(ZBasicDocCapillaries, ASecondRunRecountsTheCirclesInTheRoi) {
    doc.m_image = discImage(600, 600, {}, 0.0);
    doc.magx = doc.magy = 2.0;
    doc.calibrated = 1;
    doc.m_roi = CRect(50, 50, 550, 550); // 1000 x 1000 um
    // 25 circles inside, 3 outside.
    for (const CPoint& c : grid(5, 5, 90, 100)) {
        const int32_t i = doc.AddDimension(CPoint(c.x - 5, c.y), CDimList::circle);
        const CPoint second(c.x + 5, c.y);
        doc.AddDimensionPoint(i, &second);
    }
    for (int k = 0; k < 3; ++k) {
        const int32_t i = doc.AddDimension(CPoint(10 + 10 * k, 10), CDimList::circle);
        const CPoint second(14 + 10 * k, 10);
        doc.AddDimensionPoint(i, &second);
    }
    script.answers.push_back(IDOK);
    run(ID_EDIT_FIND_CAPILLARIES);
    EXPECT_EQ(doc.m_result, " 25.000, capillary density,   1.000, area");
    EXPECT_EQ(doc.CurrentList().GetCount(), 28) << "no second search";
    EXPECT_EQ(log.text().find("findcaps="), std::string::npos);
}

TEST_F(ZBasicDocCapillaries, NothingFoundWritesADensityOfZero) {
    doc.m_image = discImage(200, 100, {}, 0.0);
    doc.m_result = " 12.000, capillary density,   0.020, area";
    doc.RunFindCapillaries();
    EXPECT_EQ(doc.CurrentList().GetCount(), 0);
    EXPECT_EQ(doc.m_result, "  0.000, capillary density,   0.020, area");
    EXPECT_NE(doc.m_notes.find("  0.000, capillary density"), std::string::npos);

    // An empty area gives no division by zero either.
    doc.NoteCapillaryDensity(3, 0, 100);
    EXPECT_EQ(doc.m_result, "  0.000, capillary density,   0.000, area");

    // Without an image only the flags change, and the message shows the result held.
    InContext<ZBasicDoc> empty;
    empty.m_bAutoDelete = false;
    empty.m_result = "held";
    script.answers.push_back(IDOK);
    ASSERT_TRUE(empty.OnCmdMsg(ID_EDIT_FIND_CAPILLARIES, nullptr));
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_EQ(script.messages[0].text, "held");
}

TEST_F(ZBasicDocCapillaries, TheThousandthCapillaryEndsTheSearchAndSaysSo) {
    // 34 x 32 = 1088 discs; the areas are let through whatever the filters make of them.
    context.capillaryFind.umin = 20;
    doc.m_image = discImage(34 * 24 + 20, 32 * 24 + 20, grid(34, 32, 24, 20), 7.0);
    script.answers.push_back(IDOK);
    run(ID_EDIT_FIND_CAPILLARIES);
    EXPECT_EQ(doc.CurrentList().GetCount(), ZBasicDoc::kMaxCapillaries);
    EXPECT_TRUE(doc.m_capillaryCapacityReached);
    EXPECT_NE(doc.m_notes.find("capillary search stopped at 1000 capillaries\r\n"), std::string::npos);
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_NE(script.messages[0].text.find("stopped at 1000"), std::string::npos);
    EXPECT_NE(log.text().find("findcaps: stopped at 1000"), std::string::npos);
}

// The save Process Results makes keeps the frame whole without asking; however it ends, the
// document's own choice about cropping is back afterwards, so the user's next Save still asks.
TEST_F(ZBasicDocCapillaries, AProcessedSaveThatThrowsGivesBackTheCropChoice) {
    struct Starved : InContext<ZBasicDoc> {
        bool OnSaveDocument(const std::string&) override { throw std::bad_alloc(); }
    } starved;
    starved.SetPathName(dir.file("starved.vt1"), false);
    starved.m_saveWholeImage = 0;
    const WriteCheck anywhere = [](const std::string&, std::string*) { return true; };
    EXPECT_THROW(starved.SaveProcessed(anywhere, nullptr), std::bad_alloc);
    EXPECT_EQ(starved.m_saveWholeImage, 0);
}

TEST_F(ZBasicDocCapillaries, ThresholdCommandsShowTheirWorkInNewWindows) {
    context.imageTemplate = new CDocTemplate(IDR_IMAGE, kImageDocString, RUNTIME_CLASS(ZBasicDoc));
    context.imageTemplate->setContext(&context);
    doc.SetTitle("img 1.vt1");
    doc.m_image = discImage(300, 200, grid(4, 2, 70, 50), 10.0);
    doc.m_roi = CRect(0, 0, 300, 100);
    const std::unique_ptr<CZZimage> before = std::make_unique<CZZimage>();
    before->copy(doc.m_image.get());

    run(ID_EDIT_THRESHOLD_CAPILLARIES);
    ASSERT_EQ(context.imageTemplate->documents().size(), 1u);
    auto* found = dynamic_cast<ZBasicDoc*>(context.imageTemplate->documents().front());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetTitle(), "img-1-capillaries");
    // The upper row of discs lies in the ROI: four circles, drawn black on white.
    EXPECT_EQ(found->CurrentList().GetCount(), 4);
    EXPECT_EQ(found->GetImage()->row(50)[50], 0);
    EXPECT_EQ(found->GetImage()->row(10)[10], 255);
    EXPECT_EQ(found->m_imageNeedsWriting, 1);
    EXPECT_TRUE(samePixels(*doc.m_image, *before)) << "the source keeps its pixels";
    EXPECT_EQ(doc.CurrentList().GetCount(), 0);
    found->OnCloseDocument();

    run(ID_EDIT_THRESHOLD_PREPROCESS);
    ASSERT_EQ(context.imageTemplate->documents().size(), 1u);
    auto* check = dynamic_cast<ZBasicDoc*>(context.imageTemplate->documents().front());
    EXPECT_EQ(check->GetTitle(), "img-1-preprocess");
    EXPECT_NE(check->m_notes.find("filter apex  ROI (0,0)-(300,100).\r\n"), std::string::npos);
    EXPECT_EQ(check->CurrentList().GetCount(), 0);
    // Outside the ROI the copy keeps the source's pixels; inside it the picture changed.
    EXPECT_EQ(check->GetImage()->row(190)[5], before->row(190)[5]);
    int changed = 0;
    for (int32_t x = 0; x < 300; ++x)
        changed += check->GetImage()->row(60)[x] != before->row(60)[x];
    EXPECT_GT(changed, 100);
    check->OnCloseDocument();
}

TEST_F(ZBasicDocCapillaries, ApexFilterIsAProcessingStepOverTheRoi) {
    doc.m_image = discImage(120, 80, {{60, 40}}, 9.0);
    doc.m_roi = CRect(10, 5, 110, 75);
    const std::unique_ptr<CZZimage> before = std::make_unique<CZZimage>();
    before->copy(doc.m_image.get());
    theProfile.WriteInt("ProcessingArgs", "apexw", 9);
    run(ID_APEX_FILTER);

    CZZimage expected;
    expected.copy(before.get());
    ApexFilterSettings s;
    s.apexw = 9;
    int32_t n = 0;
    const std::vector<int32_t> k = apexKernel(s, &n);
    expected.childROI(doc.m_roi)->apexfilter(n, k.data(), 0.5, 128);
    EXPECT_TRUE(samePixels(*doc.m_image, expected));
    EXPECT_FALSE(samePixels(*doc.m_image, *before));
    EXPECT_EQ(doc.m_notes, "filter apex  ROI (10,5)-(110,75).\r\n");
    EXPECT_TRUE(samePixels(*doc.m_undoImage, *before));
    // Read each time, never written.
    EXPECT_EQ(theProfile.GetString("ProcessingArgs", "stddev", "none"), "none");
}

TEST_F(ZBasicDocCapillaries, ProcessingParametersShowAndStoreTheSixValues) {
    context.capillaryFind = CapillaryFindArgs{-7, 101, 3, 0, 200, 5000, 1};
    script.answerDialog<CProcessingParametersDlg>([](CProcessingParametersDlg& d) {
        EXPECT_EQ(d.m_args.uw1, -7);
        EXPECT_EQ(d.m_args.uw2, 101);
        EXPECT_EQ(d.m_args.w3, 3);
        EXPECT_EQ(d.m_args.w4, 0);
        EXPECT_EQ(d.m_args.umin, 200);
        EXPECT_EQ(d.m_args.umax, 5000);
        d.m_args.uw1 = -9;
        d.m_args.w4 = 15;
        d.m_args.umin = 150;
        d.m_args.umax = 4000;
    });
    run(ID_SETTINGS_PROCESSING);
    EXPECT_EQ(context.capillaryFind.uw1, -9);
    EXPECT_EQ(context.capillaryFind.w4, 15);
    EXPECT_EQ(context.capillaryFind.umin, 150);
    EXPECT_EQ(context.capillaryFind.umax, 4000);
    EXPECT_EQ(theProfile.GetInt("ProcessingArgs", "uw1", 0), -9);
    EXPECT_EQ(theProfile.GetInt("ProcessingArgs", "uw2", 0), 101);
    EXPECT_EQ(theProfile.GetInt("ProcessingArgs", "w3", 0), 3);
    EXPECT_EQ(theProfile.GetInt("ProcessingArgs", "w4", 0), 15);
    EXPECT_EQ(theProfile.GetInt("ProcessingArgs", "umin", 0), 150);
    EXPECT_EQ(theProfile.GetInt("ProcessingArgs", "umax", 0), 4000);
    EXPECT_EQ(theProfile.GetString("ProcessingArgs", "method", "none"), "none") << "the method is not shown";

    // Cancel keeps everything.
    script.dialogs.push_back([](DialogData&) { return IDCANCEL; });
    run(ID_SETTINGS_PROCESSING);
    EXPECT_EQ(context.capillaryFind.uw1, -9);
    EXPECT_EQ(theProfile.GetInt("ProcessingArgs", "uw1", 0), -9);
}

TEST_F(ZBasicDocCapillaries, MeasurementRowWithACircularRoi) {
    // Grey 10 everywhere, 250 at one pixel inside the ROI.
    doc.m_image = std::make_unique<CZZimage>(200, 150, -1, 0, ZZ_GREY);
    for (int32_t y = 0; y < 150; ++y)
        for (int32_t x = 0; x < 200; ++x)
            doc.m_image->row(y)[x] = 10;
    doc.m_image->row(60)[60] = 250;
    doc.SetTitle("img 7.vt1");
    doc.magx = doc.magy = 0.5;
    doc.calibrated = 1;
    doc.SetCurrentListIndex(2);
    doc.m_roi = CRect(20, 20, 120, 120);
    doc.m_circularRoi = doc.m_roi;
    // A line of 40 px across the centre, a counting point inside, one outside the circle
    // (but inside its square), and a line far outside.
    const int32_t line = doc.AddDimension(CPoint(50, 70), CDimList::line);
    const CPoint end(90, 70);
    doc.AddDimensionPoint(line, &end);
    doc.AddDimension(CPoint(70, 60), CDimList::countingPoint);
    doc.AddDimension(CPoint(22, 22), CDimList::countingPoint);
    const int32_t far = doc.AddDimension(CPoint(150, 10), CDimList::line);
    const CPoint farEnd(190, 10);
    doc.AddDimensionPoint(far, &farEnd);

    run(ID_AVERAGE_OF_SELECTION);
    EXPECT_EQ(results.ColumnCount(), 21);
    EXPECT_EQ(results.Column(14)->m_title, "density (%)");
    ASSERT_EQ(results.RowCount(), 1);
    EXPECT_EQ(results.CellText(0, 0), "img 7.vt1");
    EXPECT_EQ(results.CellText(0, 1), "um");
    const double area = 50.0 * 50.0 * 0.785398;
    EXPECT_EQ(cell(0, 2), 50.0);
    EXPECT_EQ(cell(0, 3), 50.0);
    EXPECT_EQ(cell(0, 4), 1963.0); // 1963.495, no decimals
    EXPECT_EQ(cell(0, 5), 10.02);  // statistics over the rectangle: 10 + 240 / 10000
    EXPECT_EQ(cell(0, 6), 10);
    EXPECT_EQ(cell(0, 7), 250);
    EXPECT_EQ(cell(0, 8), 2);
    EXPECT_EQ(cell(0, 9), 2) << "the line and the point inside the circle";
    EXPECT_EQ(cell(0, 10), 20.0);
    EXPECT_EQ(cell(0, 11), 10.0);
    EXPECT_NEAR(cell(0, 15), 1e6 / area, 5e-4) << "one counting point in the circle";
    EXPECT_NEAR(cell(0, 16), 2e6 / area, 5e-4);
    EXPECT_NEAR(cell(0, 17), 20.0 * 1000.0 / area, 5e-4);

    // A second row joins the same table; an empty list averages to 0, not 0/0.
    doc.SetCurrentListIndex(3);
    run(ID_AVERAGE_OF_SELECTION);
    ASSERT_EQ(results.RowCount(), 2);
    EXPECT_EQ(cell(1, 9), 0);
    EXPECT_EQ(cell(1, 11), 0.0);
    EXPECT_EQ(cell(1, 13), 0.0);
}

// The row's tortuosity logs each step while the file's "tortuosity" "log" asks for it, and
// leaves the program's tortuosity settings as they were.
TEST_F(ZBasicDocCapillaries, MeasurementRowLogsTortuosityStepsWhenTheFileAsks) {
    doc.m_image = std::make_unique<CZZimage>(200, 150, -1, 0, ZZ_GREY);
    const int32_t line = doc.AddDimension(CPoint(10, 10), CDimList::line);
    for (const CPoint p : {CPoint(40, 40), CPoint(70, 10), CPoint(100, 40), CPoint(130, 10)})
        doc.AddDimensionPoint(line, &p);
    // Each step of 30 across and 30 down is 42.43 long.
    const char* const firstStep = "  1\t  0\t  42.43\t";
    run(ID_AVERAGE_OF_SELECTION);
    EXPECT_FALSE(log.contains(firstStep)) << "no key: no log";

    theProfile.WriteInt("tortuosity", "log", 1);
    context.tortuosity.minangle = 7.0;
    run(ID_AVERAGE_OF_SELECTION);
    EXPECT_TRUE(log.contains(firstStep));
    EXPECT_EQ(context.tortuosity, TortuositySettings{.minangle = 7.0}) << "the program's log switch left off";

    // A switch on in the program's settings is off after the row.
    context.tortuosity.log = true;
    run(ID_AVERAGE_OF_SELECTION);
    EXPECT_FALSE(context.tortuosity.log);
    ASSERT_EQ(results.RowCount(), 3);
    EXPECT_EQ(cell(2, 20), 2) << "two bends";
}

} // namespace
