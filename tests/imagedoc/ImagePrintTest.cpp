// Where a printed image page puts things: the image's whole-number scale and place, and
// the header's lines with what the database says about the subject.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagedoc/ImagePrint.h"
#include "shell/DbStatement.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

// One placeImageOnPage case: the printable area below the header, the image's size in pixels, and
// the scale and top-left origin the page must get.
struct PlacementCase {
    const char* what;
    CRect area;
    int32_t width, height;
    int32_t scale;
    CPoint origin;
};

// Traced from the first case: the area is 4800 wide and 6000 tall, so a 2048×1536 image fits at
// scale 2 (4096×3072) but not at 3 (6144 is wider than 4800), and x = (4800 − 4096) / 2 = 352. The
// scale never drops below 1, even with a negative-height area or a 0×0 image; the 0×0 image lands
// at the area's horizontal middle (500), and an image wider than the page gets a negative x.
TEST(ImagePrintPlacement, LargestWholeScaleCentredUnderTheHeader) {
    const PlacementCase cases[] = {
        {"a small image: the largest multiple that fits", CRect(0, 500, 4800, 6500), 2048, 1536, 2,
         CPoint((4800 - 4096) / 2, 500)},
        {"height decides", CRect(100, 200, 10100, 1800), 400, 500, 3, CPoint(100 + (10000 - 1200) / 2, 200)},
        {"an exact fit", CRect(0, 0, 300, 200), 100, 100, 2, CPoint(50, 0)},
        {"wider than the page: scale 1, clipped on both sides", CRect(0, 300, 1000, 5000), 2048, 1536, 1,
         CPoint((1000 - 2048) / 2, 300)},
        {"no room below the header", CRect(0, 900, 1000, 800), 100, 100, 1, CPoint(450, 900)},
        {"no image", CRect(0, 0, 1000, 1000), 0, 0, 1, CPoint(500, 0)},
    };
    for (const PlacementCase& c : cases) {
        const ImagePrintPlacement p = placeImageOnPage(c.area, c.width, c.height);
        EXPECT_EQ(p.scale, c.scale) << c.what;
        EXPECT_EQ(p.origin, c.origin) << c.what;
    }
}

// Collects the text items of one column into a vector indexed by line number. Box items are
// skipped, a line with no item reads as "", and a later item on the same line overwrites an
// earlier one.
std::vector<std::string> fieldsOf(const std::vector<PrintHeaderItem>& items, int32_t column) {
    std::vector<std::string> out;
    for (const PrintHeaderItem& item : items) {
        if (item.box || item.column != column) continue;
        // Grows the vector whenever a higher line number appears, so items can come in any order.
        if (out.size() <= size_t(item.line)) out.resize(size_t(item.line) + 1);
        out[size_t(item.line)] = item.text;
    }
    return out;
}

// A fully filled fact set; the uncalibrated test starts from it and clears fields, so changing a
// value here changes both expectations.
ImagePrintFacts calibratedFacts() {
    ImagePrintFacts f;
    f.subjectId = "AB_1";
    f.examId = 12;
    f.saveCount = 3;
    f.subject.patientFound = true;
    f.subject.subjectText = "Ann Bell";
    f.subject.comments = "fair skin\r\nleft hand";
    f.subject.site = "left";
    f.pathName = "/data/AB_1-left/nail.vt1";
    f.imagePath = "nail.tif";
    f.captureTime = 1000;
    f.captureSource = "ueye";
    f.calibrated = true;
    f.magx = 0.5;
    f.magy = 0.25;
    f.units = "um";
    f.dpiX = 600;
    f.dpiY = 300;
    f.scale = 2;
    f.printed = 2000;
    f.result = "density 12";
    f.notes = "found 12";
    return f;
}

TEST(ImagePrintHeader, EveryLineOfACalibratedImageWithASubject) {
    const ImagePrintFacts f = calibratedFacts();
    const std::vector<PrintHeaderItem> items = imagePrintHeader(f);
    // The y print scale uses dpiY and magy in the same way as x: 0.25 × 300 / (2 × 2.54) = 75 /
    // 5.08 ≈ 14.76.
    const std::vector<std::string> expected = {
        "",
        "Subject:AB_1 Ann Bell",
        "exam: 12  Site: left Copy: 3",
        "Filename : /data/AB_1-left/nail.vt1",
        "Image : nail.tif",
        "Captured : " + printDateTime(1000),
        "Captured by ueye",
        "magnification : x,    0.50  y,    0.25 um / pixel",
        // 600 pixels per inch at 2 printer pixels per image pixel: 0.5 x 600 / (2 x 2.54).
        "Print scale : x,   59.06  y,   14.76 um / cm",
        "Printed : " + printDateTime(2000),
        "Result:density 12",
        "comments",
    };
    EXPECT_EQ(fieldsOf(items, 0), expected);
    const std::vector<std::string> right = fieldsOf(items, 1);
    ASSERT_EQ(right.size(), 12u);
    EXPECT_EQ(right[11], "Notes");
    // The two boxes run from the line below the headings.
    ASSERT_EQ(items.size(), expected.size() - 1 + 1 + 2);
    // The comments box comes just before the notes box, and the two are the last items in the
    // list.
    const PrintHeaderItem& comments = items[items.size() - 2];
    const PrintHeaderItem& notes = items.back();
    EXPECT_TRUE(comments.box && notes.box);
    EXPECT_EQ(comments.line, 12);
    EXPECT_EQ(comments.column, 0);
    // The box keeps the comment's CRLF line break unchanged.
    EXPECT_EQ(comments.text, "fair skin\r\nleft hand");
    EXPECT_EQ(notes.line, 12);
    EXPECT_EQ(notes.column, 1);
    EXPECT_EQ(notes.text, "found 12");
}

TEST(ImagePrintHeader, UncalibratedWithoutSubjectMovesUp) {
    ImagePrintFacts f = calibratedFacts();
    f.subjectId.clear();
    f.calibrated = false;
    f.captureTime = 0;
    f.captureSource.clear();
    const std::vector<PrintHeaderItem> items = imagePrintHeader(f);
    const std::vector<std::string> expected = {
        "",
        "Filename : /data/AB_1-left/nail.vt1",
        "Image : nail.tif",
        "Printed : " + printDateTime(2000),
        "Result:density 12",
        "comments",
    };
    EXPECT_EQ(fieldsOf(items, 0), expected);
    // Without a subject nothing was read: the placeholder, whatever the lookup held.
    EXPECT_EQ(items[items.size() - 2].text, "NO DATABASE");
    EXPECT_EQ(items[items.size() - 2].line, 6);
}

// tm_year counts from 1900 and tm_mon from 0, so these values are 4 March 1995. tm_isdst = -1 lets
// mktime decide whether daylight saving applies. The day of the month prints without a leading
// zero, but the hours, minutes and seconds keep theirs.
TEST(ImagePrintHeader, LongDateWithoutLeadingZero) {
    std::tm t{};
    t.tm_year = 95;
    t.tm_mon = 2;
    t.tm_mday = 4;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    t.tm_isdst = -1;
    EXPECT_EQ(printDateTime(std::mktime(&t)), "Saturday, March 4, 1995, 09:05:07");
}

// Opens the scripted examination, then gives patient AB_1 a name and comment and gives exam 12 a
// comment for the lookups to read back.
class ImagePrintSubject : public ZBasicDocFixture {
protected:
    void SetUp() override {
        openExamination(app, dir, script);
        ASSERT_TRUE(DbExec(app.db, "UPDATE patients SET name='Ann', surname='Bell', comments='fair' WHERE "
                                   "id='AB_1';"
                                   "UPDATE exams SET comment='after cold' WHERE id=12;"));
    }
    // This also runs after PatientAndExaminationRows has already closed the connection itself.
    void TearDown() override { CloseVantrelDatabase(app); }
    CVantrelApp app;
};

// The subject text joins name and surname with a space. The comments put the patient's comment
// first, then CRLF, then the exam's comment. The site comes from the exam row, so it is still
// "left" when only the exam is found.
TEST_F(ImagePrintSubject, PatientAndExaminationRows) {
    PrintSubject s = lookupPrintSubject(&app, "AB_1", 12);
    EXPECT_TRUE(s.patientFound);
    EXPECT_EQ(s.subjectText, "Ann Bell");
    EXPECT_EQ(s.comments, "fair\r\nafter cold");
    EXPECT_EQ(s.site, "left");

    // An unknown subject and examination keep the placeholders.
    s = lookupPrintSubject(&app, "nobody", 99);
    EXPECT_FALSE(s.patientFound);
    EXPECT_EQ(s.subjectText, "NO SUBJECT");
    EXPECT_EQ(s.comments, "NO DATABASE");
    EXPECT_EQ(s.site, "");

    // An examination found without its subject still adds its comment to the placeholder.
    s = lookupPrintSubject(&app, "nobody", 12);
    EXPECT_EQ(s.subjectText, "NO SUBJECT");
    EXPECT_EQ(s.comments, "NO DATABASE\r\nafter cold");
    EXPECT_EQ(s.site, "left");

    // No database at all, or a program whose connection is closed: the placeholders.
    s = lookupPrintSubject(nullptr, "AB_1", 12);
    EXPECT_EQ(s.subjectText, "NO SUBJECT");
    EXPECT_EQ(s.comments, "NO DATABASE");
    CloseVantrelDatabase(app);
    s = lookupPrintSubject(&app, "AB_1", 12);
    EXPECT_FALSE(s.patientFound);
    EXPECT_EQ(s.subjectText, "NO SUBJECT");
    EXPECT_EQ(s.comments, "NO DATABASE");
    EXPECT_EQ(s.site, "");
}

// The document's fields carry over one to one. calibrated is stored as the int 1 in the document
// and reads back as true; userunits becomes units.
TEST_F(ImagePrintSubject, FactsOfTheDocument) {
    ZBasicDoc doc;
    doc.m_subjectId = "AB_1";
    doc.m_examId = 12;
    doc.m_saveCount = 4;
    doc.m_imagePath = "x.tif";
    doc.m_captureTime = 77;
    doc.m_captureSource = "ueye";
    doc.calibrated = 1;
    doc.magx = 0.7;
    doc.magy = 0.8;
    doc.userunits = "mm";
    doc.m_result = "r";
    doc.m_notes = "n";
    const ImagePrintFacts f = imagePrintFacts(doc);
    EXPECT_EQ(f.subjectId, "AB_1");
    EXPECT_EQ(f.examId, 12);
    EXPECT_EQ(f.saveCount, 4);
    EXPECT_EQ(f.imagePath, "x.tif");
    EXPECT_EQ(f.captureTime, 77);
    EXPECT_EQ(f.captureSource, "ueye");
    EXPECT_TRUE(f.calibrated);
    EXPECT_DOUBLE_EQ(f.magx, 0.7);
    EXPECT_DOUBLE_EQ(f.magy, 0.8);
    EXPECT_EQ(f.units, "mm");
    EXPECT_EQ(f.result, "r");
    EXPECT_EQ(f.notes, "n");
}

} // namespace
