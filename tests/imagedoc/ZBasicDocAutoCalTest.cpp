// The calibration check on a bar pattern: the bars along one row, their contrast, the log
// "autocal.csv" in the recording folder, the span as a line dimension and the note.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "imagedoc/CalibrationCheck.h"
#include "imagedoc/CalibrationDlgs.h"
#include "imagedoc/ZBasicDoc.h"
#include "shell/Settings.h"
#include "support/InContext.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

// width pixels at level 200 with dark bars of 20 pixels at 40 starting at each of starts.
std::vector<uint8_t> barRow(int32_t width, const std::vector<int32_t>& starts, int32_t barWidth = 20) {
    std::vector<uint8_t> row(size_t(width), 200);
    for (int32_t s : starts)
        for (int32_t x = s; x < s + barWidth && x < width; ++x)
            row[size_t(x)] = 40;
    return row;
}

TEST(BarScan, FindsTheBarsTheirSpanAndContrast) {
    const std::vector<uint8_t> five = barRow(512, {50, 150, 250, 350, 450});
    const BarScan s = scanBars(five.data(), 512);
    EXPECT_EQ(s.average, 168);
    EXPECT_EQ(s.minimum, 40);
    EXPECT_EQ(s.threshold, 64);
    EXPECT_EQ(s.bars, 5);
    // Just after the pixel that ends each bright run.
    EXPECT_EQ(s.left, 51);
    EXPECT_EQ(s.right, 451);
    EXPECT_DOUBLE_EQ(s.smallestPercent, 20.0);
    EXPECT_DOUBLE_EQ(s.largestPercent, 20.0);

    // A bar still dark at the row's end counts but has no contrast.
    std::vector<uint8_t> tail = barRow(512, {50, 500});
    tail[60] = 60; // a lighter bar: 60 x 100 / 200
    for (int x = 51; x < 70; ++x)
        tail[size_t(x)] = 60;
    const BarScan t = scanBars(tail.data(), 512);
    EXPECT_EQ(t.bars, 2);
    EXPECT_EQ(t.right, 501);
    EXPECT_DOUBLE_EQ(t.smallestPercent, 30.0);
    EXPECT_DOUBLE_EQ(t.largestPercent, 30.0);

    // No bar at all: nothing found, the span is 0.
    const std::vector<uint8_t> flat(100, 120);
    const BarScan f = scanBars(flat.data(), 100);
    EXPECT_EQ(f.bars, 0);
    EXPECT_EQ(f.right - f.left, 0);

    // A row that begins dark has no bright pixel before its first bar: no division by 0.
    const std::vector<uint8_t> darkStart = barRow(200, {0, 100});
    const BarScan d = scanBars(darkStart.data(), 200);
    EXPECT_EQ(d.bars, 2);
    EXPECT_DOUBLE_EQ(d.smallestPercent, 20.0);
    EXPECT_DOUBLE_EQ(d.largestPercent, 20.0);

    // At most 256 bars are counted.
    std::vector<uint8_t> many(4000, 200);
    for (size_t x = 5; x < many.size(); x += 10)
        many[x] = many[x + 1] = 0;
    EXPECT_EQ(scanBars(many.data(), 4000).bars, 256);
}

class AutoCalibration : public ZBasicDocFixture {
protected:
    void SetUp() override {
        userSettingsOf(doc).record.recorddir = dir.path();
        doc.m_bAutoDelete = false;
        doc.m_image = std::make_unique<CZZimage>(512, 8, -1, 0, ZZ_GREY);
        const std::vector<uint8_t> row = barRow(512, {50, 150, 250, 350, 450});
        for (int32_t y = 0; y < 8; ++y)
            std::copy(row.begin(), row.end(), doc.m_image->row(y));
        doc.m_imagePath = "bars.bmp";
        doc.m_captureSource = "synthetic";
        doc.m_captureTime = 1700000000;
    }
    std::string log() const { return dir.read("autocal.csv").value_or(""); }

    InContext<ZBasicDoc> doc;
};

TEST_F(AutoCalibration, LogsTheRowMarksTheSpanAndShowsTheNote) {
    script.cancelDialog<CImagePropertiesDlg>();
    ASSERT_TRUE(doc.AutoCalibrationCheck(3));
    const std::string header =
        "file,device,y,av,min,threshold,length,nlefts,left,right,maxcontrast%,mincontrast%,captured,now\n";
    const std::string text = log();
    ASSERT_EQ(text.rfind(header, 0), 0u) << text;
    const std::string line = text.substr(header.size());
    EXPECT_EQ(line.rfind("bars.bmp,synthetic,3,168,40,64,400,5,51,451,20,20,1700000000,", 0), 0u) << line;
    EXPECT_EQ(doc.m_notes, line.substr(0, line.size() - 1) + "\r\n");
    ASSERT_EQ(doc.CurrentList().GetCount(), 1);
    EXPECT_EQ(doc.CurrentList().GetAt(0)->points, (std::vector<CPoint>{{51, 3}, {451, 3}}));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(script.dialogCount<CImagePropertiesDlg>(), 1);

    // The header goes only into a new file.
    script.cancelDialog<CImagePropertiesDlg>();
    ASSERT_TRUE(doc.AutoCalibrationCheck(4));
    const std::string twice = log();
    EXPECT_EQ(twice.find(header, 1), std::string::npos);
    EXPECT_EQ(std::count(twice.begin(), twice.end(), '\n'), 3);
}

TEST_F(AutoCalibration, ARowOutsideTheImageIsRefused) {
    for (int32_t y : {-1, 8, 1000000}) {
        EXPECT_FALSE(doc.AutoCalibrationCheck(y)) << y;
        EXPECT_TRUE(script.shown("row inside the image"));
    }
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(doc.CurrentList().GetCount(), 0);
    EXPECT_TRUE(doc.m_notes.empty());
}

// A row with fewer than two bars has no span to measure: nothing is logged or noted, and
// the user is told why.
TEST_F(AutoCalibration, ARowWithoutAGraticuleIsRefusedAndSaysWhy) {
    const std::vector<std::vector<int32_t>> rows = {{}, {200}};
    for (const std::vector<int32_t>& starts : rows) {
        SCOPED_TRACE(starts.size());
        const std::vector<uint8_t> row = barRow(512, starts);
        std::copy(row.begin(), row.end(), doc.m_image->row(2));
        script.messages.clear();
        EXPECT_FALSE(doc.AutoCalibrationCheck(2));
        EXPECT_TRUE(script.shown("No graticule")) << script.lastMessage();
        EXPECT_TRUE(ZBasicDocFixture::log.contains("no graticule"));
    }
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(doc.CurrentList().GetCount(), 0);
    EXPECT_TRUE(doc.m_notes.empty());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(script.dialogCount<CImagePropertiesDlg>(), 0);
}

TEST_F(AutoCalibration, AnUnwritableLogStillMarksAndNotes) {
    userSettingsOf(doc).record.recorddir = dir.file("no-such-folder");
    script.cancelDialog<CImagePropertiesDlg>();
    ASSERT_TRUE(doc.AutoCalibrationCheck(0));
    EXPECT_EQ(doc.CurrentList().GetCount(), 1);
    EXPECT_FALSE(doc.m_notes.empty());
    EXPECT_TRUE(this->log().empty());
}

} // namespace
