// The Voronoi analysis: qvoronoi's output read with every count and index checked, and the
// command through the document with the real qvoronoi, a missing one and a failing one.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include "imagedoc/VoronoiAnalysis.h"
#include "imagedoc/ZBasicDoc.h"
#include "platform/framework/CmdTarget.h"
#include "platform/process/Process.h"
#include "shell/AppContext.h"
#include "shell/ResultDoc.h"
#include "shell/Settings.h"
#include "shell/VantrelApp.h"
#include "shell/res/commands.h"
#include "support/InContext.h"
#include "support/SpecialFiles.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

// qvoronoi's own output for four co-circular sites (40,40) (60,40) (60,60) (40,60) and the
// frame points: the middle facet has four sites.
const char* const kFourSites = "5\n1 0 4 5 \n2 1 5 6 \n0 3 7 4 \n2 3 0 1 \n3 2 6 7 \n2\n6 8 1\n"
                               "-10.101 -10.101 \n    50    -60 \n   160     50 \n   -60     50 \n"
                               "    50     50 \n    50    160 \n3 4 1 3\n3 4 1 2\n3 5 2 4\n3 5 3 4\n"
                               "3 3 0 1\n3 2 0 1\n3 5 0 2\n3 5 0 3\n";

TEST(VoronoiOutput, ReadsFacetsVerticesAndRegions) {
    std::string problem;
    const std::optional<VoronoiOutput> out = parseVoronoiOutput(kFourSites, 8, &problem);
    ASSERT_TRUE(out) << problem;
    ASSERT_EQ(out->facets.size(), 5u);
    EXPECT_EQ(out->facets[3], (std::vector<int>{2, 3, 0, 1}));
    ASSERT_EQ(out->vertices.size(), 6u);
    EXPECT_DOUBLE_EQ(out->vertices[0][0], -10.101);
    EXPECT_DOUBLE_EQ(out->vertices[4][1], 50.0);
    ASSERT_EQ(out->regions.size(), 8u);
    EXPECT_EQ(out->regions[0], (std::vector<int>{4, 1, 3}));
}

TEST(VoronoiOutput, RefusesWhatDoesNotFit) {
    const std::string good = kFourSites;
    const struct {
        const char* name;
        std::string text;
        int points;
    } cases[] = {
        {"empty", "", 8},
        {"a facet names a point beyond the file", good, 6},
        {"more facets than lines", "9\n0 1 2\n", 8},
        {"a facet of two sites", "1\n0 1\n2\n0 0 0\n", 8},
        {"a negative count", "-1\n", 8},
        {"a huge facet count", "99999999999\n0 1 2\n", 8},
        {"more regions than points", "0\n2\n1 9 1\n1 1\n", 8},
        {"a region names no vertex", "0\n2\n1 1 1\n1 1\n1 1\n", 8},
        {"a vertex that is no number", "0\n2\n1 1 1\nx y\n1 0\n", 8},
        {"cut off in the regions", good.substr(0, good.size() - 12), 8},
        {"a region count beyond the vertices", "0\n2\n1 1 1\n1 1\n7 0 0 0 0 0 0 0\n", 8},
    };
    for (const auto& c : cases) {
        std::string problem;
        EXPECT_FALSE(parseVoronoiOutput(c.text, c.points, &problem)) << c.name;
        EXPECT_FALSE(problem.empty()) << c.name;
    }
}

// The regions from an output made by hand, in a circular ROI on a 100 x 100 image: only a
// site inside the circle whose region lies on the image gets a polygon and a Krogh circle,
// and only the lines between real sites that touch such a site are drawn.
TEST(VoronoiAnalysis, RegionsOnlyForSitesInTheShapeWhoseRegionLiesOnTheImage) {
    CDimList sites;
    // 1 in the middle; 2 in the ROI's square but outside its circle; 3 with a region that
    // leaves the image; 4 without a region.
    for (CPoint p : {CPoint(50, 50), CPoint(5, 5), CPoint(90, 50), CPoint(50, 10)})
        sites.AddNew(p, CDimList::countingPoint);
    VoronoiParameters parameters;
    parameters.shape = CRect(0, 0, 100, 100);
    parameters.circular = true;
    parameters.image = CSize(100, 100);
    const VoronoiAnalysis analysis(parameters, sites);

    VoronoiOutput output;
    output.vertices = {{-10.101, -10.101}, {40, 40}, {60, 40}, {60, 60}, {40, 60}, {150, 50}};
    output.regions = {{1, 2, 3, 4}, {1, 2, 3, 4}, {2, 5, 3}, {}, {}, {}, {}, {}};
    output.facets = {{0, 1, 2}, {0, 2, 3}, {1, 2, 4}};
    CDimList neighbours, regions, circles;
    neighbours.hidden = regions.hidden = true;
    analysis.buildRegions(output, {neighbours, regions, circles});

    ASSERT_EQ(regions.GetCount(), 1);
    EXPECT_EQ(regions.GetAt(0)->label, "1");
    EXPECT_DOUBLE_EQ(regions.GetAt(0)->GetArea(1.0, 1.0), 400.0);
    ASSERT_EQ(circles.GetCount(), 1);
    EXPECT_EQ(circles.GetAt(0)->label, "1");
    // r = sqrt(400 x 0.31831) = 11.28 about the site.
    EXPECT_EQ(circles.GetAt(0)->points, (std::vector<CPoint>{{39, 50}, {62, 50}}));
    std::vector<std::string> lines;
    for (int32_t i = 0; i < neighbours.GetCount(); ++i)
        lines.push_back(neighbours.GetAt(i)->label);
    // Each pair once, in the order of the facets; none to a frame point or between sites without a region.
    EXPECT_EQ(lines, (std::vector<std::string>{"1 2", "3 1", "4 1"}));
    EXPECT_EQ(neighbours.GetAt(1)->points, (std::vector<CPoint>{{90, 50}, {50, 50}}));
    EXPECT_FALSE(neighbours.hidden);
    EXPECT_FALSE(regions.hidden);
}

class VoronoiCommand : public ZBasicDocFixture {
protected:
    void SetUp() override {
        setWorkingFolder(dir.path());
        doc.m_bAutoDelete = false;
        doc.m_image = patternImage(200, 200);
        // A 3 x 3 grid of capillaries 50 pixels apart: only the middle one's region lies
        // inside the image.
        for (int y = 50; y <= 150; y += 50)
            for (int x = 50; x <= 150; x += 50)
                doc.AddDimension(CPoint(x, y), CDimList::countingPoint);
        results.m_bAutoDelete = false;
        app.context().voronoiResults = &results;
    }
    bool enabled() {
        CCmdUI cmd(ID_VORONOI);
        doc.OnCmdMsg(ID_VORONOI, &cmd);
        return cmd.m_bEnabled;
    }

    CVantrelApp app;
    InContext<ZBasicDoc> doc;
    InContext<CResultDoc> results;
};

TEST_F(VoronoiCommand, RegionsNeighboursAndKroghCirclesFromQvoronoi) {
    if (!process::findProgram("qvoronoi", "")) GTEST_SKIP() << "qvoronoi is not installed (qhull-bin)";
    ASSERT_TRUE(enabled());
    ASSERT_TRUE(doc.OnCmdMsg(ID_VORONOI, nullptr));
    EXPECT_TRUE(script.messages.empty()) << script.lastMessage();

    const CDimList& regions = doc.List(5);
    ASSERT_EQ(regions.GetCount(), 1);
    EXPECT_EQ(regions.GetAt(0)->label, "5");
    EXPECT_DOUBLE_EQ(regions.GetAt(0)->GetArea(1.0, 1.0), 2500.0);
    const CDimList& circles = doc.List(6);
    ASSERT_EQ(circles.GetCount(), 1);
    // r = sqrt(2500 x 0.31831) = 28.2: from 72 to 128 on the capillary's row.
    EXPECT_EQ(circles.GetAt(0)->points, (std::vector<CPoint>{{72, 100}, {128, 100}}));
    const CDimList& neighbours = doc.List(4);
    ASSERT_EQ(neighbours.GetCount(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(neighbours.GetAt(i)->GetLength(1.0, 1.0), 50.0);
        EXPECT_NE(neighbours.GetAt(i)->label.find('5'), std::string::npos) << neighbours.GetAt(i)->label;
    }
    EXPECT_EQ(results.ColumnCount(), 12);
    const std::string table = results.ExportText();
    EXPECT_NE(table.find("225.00"), std::string::npos) << table; // 9 capillaries on 200 x 200
    EXPECT_NE(table.find("2500.0"), std::string::npos) << table;
    EXPECT_TRUE(doc.IsModified());

    // A second run replaces the three lists and adds a second row.
    ASSERT_TRUE(doc.OnCmdMsg(ID_VORONOI, nullptr));
    EXPECT_EQ(doc.List(5).GetCount(), 1);
    EXPECT_EQ(doc.List(4).GetCount(), 4);
}

TEST_F(VoronoiCommand, AMissingOrFailingProgramAddsNothingAndNoStaleOutputIsRead) {
    // An output of an earlier run lies in the folder.
    dir.write("voronoi.txt", kFourSites);
    const char* path = std::getenv("PATH");
    const std::string saved = path ? path : "";
    ::setenv("PATH", "/nonexistent", 1);
    theProgramFolder = dir.path() + "/";
    EXPECT_TRUE(doc.OnCmdMsg(ID_VORONOI, nullptr));
    EXPECT_TRUE(script.shown("Unable run qvoronoi"));
    EXPECT_TRUE(log.contains("qvoronoi is neither beside the program nor on the PATH"));

    // One beside the program that fails.
    dir.write("qvoronoi", "#!/bin/sh\necho 2 > \"$7\"\nexit 1\n");
    ::chmod(dir.file("qvoronoi").c_str(), 0755);
    script.messages.clear();
    EXPECT_TRUE(doc.OnCmdMsg(ID_VORONOI, nullptr));
    EXPECT_TRUE(script.shown("Unable run qvoronoi"));
    ::setenv("PATH", saved.c_str(), 1);

    for (int32_t l = 4; l <= 6; ++l)
        EXPECT_EQ(doc.List(l).GetCount(), 0) << l;
    EXPECT_EQ(results.ColumnCount(), 0) << "no row";
    EXPECT_FALSE(dir.read("voronoi.txt").value_or("").find("-10.101") != std::string::npos)
        << "the old output is gone";
}

// A stand-in for qvoronoi beside the program, doing what script says.
void fakeQvoronoi(const TempDir& dir, const std::string& script) {
    dir.write("qvoronoi", "#!/bin/sh\n" + script + "\n");
    ::chmod(dir.file("qvoronoi").c_str(), 0755);
    theProgramFolder = dir.path() + "/";
}

TEST_F(VoronoiCommand, StopEndsAHungProgramAndLeavesTheListsAsTheyWere) {
    fakeQvoronoi(dir, "exec sleep 600");
    doc.List(5).AddNew(CPoint(1, 1), CDimList::line);
    script.stopAfterChecks = 3;
    doc.SetModifiedFlag(false);
    ASSERT_TRUE(doc.OnCmdMsg(ID_VORONOI, nullptr));
    ASSERT_EQ(script.progresses.size(), 1u);
    EXPECT_EQ(script.progresses[0]->checks, 4);
    EXPECT_TRUE(script.progresses[0]->closed);
    EXPECT_TRUE(script.messages.empty()) << script.lastMessage();
    EXPECT_TRUE(log.contains("qvoronoi was stopped")) << log.text();
    EXPECT_TRUE(log.contains("voronoi: stopped by the user, the lists are as they were"));
    EXPECT_EQ(doc.List(5).GetCount(), 1);
    EXPECT_EQ(doc.List(4).GetCount(), 0);
    EXPECT_EQ(results.ColumnCount(), 0) << "no row";
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(VoronoiCommand, AnOutputLargerThanTheSitesCanGiveIsNotRead) {
    // 3 GB of hole: read whole, it would take that much memory.
    fakeQvoronoi(dir, "truncate -s 3G \"$7\"");
    doc.List(5).AddNew(CPoint(1, 1), CDimList::line);
    EXPECT_TRUE(runsWithinMemory(256LL << 20, [&] {
        doc.OnCmdMsg(ID_VORONOI, nullptr);
        return script.shown("is larger than 9 capillaries can give; it was not read.") &&
               log.contains("larger than " + std::to_string(voronoiOutputLimit(13)) + " bytes") &&
               doc.List(5).GetCount() == 1 && results.ColumnCount() == 0;
    }));
    ::unlink(dir.file("voronoi.txt").c_str());
}

TEST(VoronoiLimits, GrowWithTheSitesAboveAFloor) {
    EXPECT_EQ(voronoiTimeoutMs(13), 10000);
    EXPECT_EQ(voronoiTimeoutMs(1000), 20000);
    EXPECT_EQ(voronoiTimeoutMs(100000), 2000000);
    EXPECT_EQ(voronoiOutputLimit(10), 4096 + 10240);
    // What qvoronoi itself writes for many random sites fits the limit with room to spare.
    const std::optional<std::string> program = process::findProgram("qvoronoi", "");
    if (!program) GTEST_SKIP() << "qvoronoi is not installed (qhull-bin)";
    TempDir dir;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> at(0.0, 100000.0);
    const int n = 5000;
    {
        std::ofstream points(dir.file("pts.txt"));
        points.precision(17);
        points << "2\n" << n << "\n";
        for (int i = 0; i < n; ++i)
            points << at(random) << ' ' << at(random) << "\n";
    }
    const process::RunResult run =
        process::run(*program, {"Pp", "i", "o", "TI", dir.file("pts.txt"), "TO", dir.file("out.txt")});
    ASSERT_TRUE(run.succeeded()) << run.error;
    const long long written = (long long)dir.read("out.txt")->size();
    EXPECT_LT(written * 2, voronoiOutputLimit(n)) << written;
}

TEST_F(VoronoiCommand, NeedsFourCapillaries) {
    EXPECT_TRUE(enabled());
    doc.RemoveDimension(0);
    doc.RemoveDimension(0);
    doc.RemoveDimension(0);
    doc.RemoveDimension(0);
    doc.RemoveDimension(0);
    doc.RemoveDimension(0);
    EXPECT_FALSE(enabled());
}

} // namespace
