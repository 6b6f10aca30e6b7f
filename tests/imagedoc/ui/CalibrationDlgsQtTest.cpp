// The calibration, units, grid and properties dialogs on Qt, run through QtUi as the
// document runs them: they open with the data's values, a value the data does not take
// is refused with its message and leaves the data alone, and OK hands back what the user
// set. A metafile grid is painted where its shapes map to.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>

#include "imagedoc/CalibrationDlgs.h"
#include "imagedoc/ui/CalibrationDlgsQt.h"
#include "imagedoc/ui/MetafileGridQt.h"
#include "imagedoc/ui/ZBasicView.h"
#include "platform/framework/qt/QtUi.h"
#include "support/InContext.h"
#include "support/ModalDialog.h"
#include "support/QtEventLoop.h"
#include "support/QtTestEnvironment.h"
#include "support/ScopedProfile.h"
#include "support/ScriptedUi.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

// Finds a child by object name. When it is missing, this records a non-fatal failure and returns
// null, so `click` and `type` just skip the step and the test goes on to report more.
template <class T> T* child(QDialog& d, const char* name) {
    T* w = d.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << "no control " << name;
    return w;
}

void click(QDialog& d, const char* name) {
    if (auto* b = child<QAbstractButton>(d, name)) b->click();
}

void type(QDialog& d, const char* name, const char* text) {
    if (auto* e = child<QLineEdit>(d, name)) e->setText(QString::fromUtf8(text));
}

// The text of an edit or a label.
std::string text(QDialog& d, const char* name) {
    // Line edits are searched before labels, so if both kinds share the name, the edit's text
    // wins.
    if (auto* e = d.findChild<QLineEdit*>(QString::fromLatin1(name))) return e->text().toStdString();
    if (auto* l = d.findChild<QLabel*>(QString::fromLatin1(name))) return l->text().toStdString();
    ADD_FAILURE() << "no control " << name;
    return {};
}

class CalibrationDialogsQt : public ::testing::Test {
protected:
    // Registration runs once for the whole suite, before any test opens a dialog through QtUi. The
    // profile and the scripted UI are new for each test.
    static void SetUpTestSuite() { registerCalibrationDialogs(); }

    ScopedProfile profile;
    ScriptedUi script;
    ScopedUi installed{script};
};

TEST_F(CalibrationDialogsQt, CalibrateTakesLinesLengthsNameAndDefault) {
    CCalibrateDlg data;
    data.m_lineX = 1;
    data.m_lengthX = 100;
    data.m_lineY = 2;
    data.m_lengthY = 50;
    data.m_units = "um";
    data.m_name = "x10";
    // runModalDialog shows the dialog for `data`, lets the lambda drive it while it is open, and
    // returns the button result, IDOK or IDCANCEL.
    EXPECT_EQ(runModalDialog(data,
                             [&](QDialog& d) {
                                 EXPECT_EQ(d.windowTitle(), "Calibrate");
                                 EXPECT_EQ(text(d, "lineX"), "1");
                                 EXPECT_EQ(text(d, "lengthX"), "100");
                                 EXPECT_EQ(text(d, "unitX"), "um");
                                 EXPECT_EQ(text(d, "unitY"), "um");
                                 EXPECT_EQ(text(d, "name"), "x10");
                                 EXPECT_FALSE(child<QAbstractButton>(d, "storeDefault")->isChecked());
                                 EXPECT_EQ(child<QAbstractButton>(d, "storeDefault")->text(),
                                           "&Set as default magnification for new images.");
                                 // A length that is no number is refused and the dialog stays.
                                 type(d, "lengthY", "abc");
                                 // Accept with a bad length must record the message and keep the
                                 // dialog open; the visibility check below confirms it did not
                                 // close.
                                 d.accept();
                                 EXPECT_EQ(script.lastMessage(), "Please enter a number.");
                                 EXPECT_TRUE(d.isVisible());
                                 type(d, "lineX", "3");
                                 type(d, "lengthX", "250.5");
                                 // Zero is a number, so it passes here; the check after the dialog
                                 // closes shows m_lengthY written as 0.0.
                                 type(d, "lengthY", "0");
                                 type(d, "name", "x20 objective");
                                 // The box starts unchecked, so one click checks it and OK stores
                                 // m_storeDefault as 1.
                                 click(d, "storeDefault");
                                 d.accept();
                             }),
              IDOK);
    EXPECT_EQ(data.m_lineX, 3);
    EXPECT_EQ(data.m_lengthX, 250.5);
    // lineY was never edited, so it keeps the value the dialog opened with.
    EXPECT_EQ(data.m_lineY, 2);
    EXPECT_EQ(data.m_lengthY, 0.0);
    EXPECT_EQ(data.m_name, "x20 objective");
    EXPECT_EQ(data.m_storeDefault, 1);

    // Cancel takes nothing.
    const CCalibrateDlg before = data;
    EXPECT_EQ(runModalDialog(data,
                             [](QDialog& d) {
                                 type(d, "lineX", "9");
                                 d.reject();
                             }),
              IDCANCEL);
    EXPECT_EQ(data.m_lineX, before.m_lineX);
}

TEST_F(CalibrationDialogsQt, UnitsAndGridSettings) {
    CUnitsDlg units;
    units.m_choice = CUnitsDlg::userDefined;
    units.m_units = "um";
    EXPECT_EQ(runModalDialog(units,
                             [](QDialog& d) {
                                 // The radio button matching m_choice is checked when the dialog
                                 // opens.
                                 EXPECT_TRUE(d.findChild<QAbstractButton*>("userDefined")->isChecked());
                                 click(d, "pixels");
                                 // The units text is typed after choosing pixels, and both the
                                 // choice and the text come back, so the text field is kept
                                 // whichever option is selected.
                                 type(d, "units", "mm");
                                 d.accept();
                             }),
              IDOK);
    EXPECT_EQ(units.m_choice, CUnitsDlg::pixels);
    EXPECT_EQ(units.m_units, "mm");

    CGridSettingsDlg grid;
    grid.m_grid.gridstyle = 0;
    grid.m_grid.gridspacing = 100;
    grid.m_userUnits = "um";
    grid.m_grid.userfile = "/grids/old.wmf";
    // Queues the path the scripted open-file prompt returns. openFileSpecs records each request,
    // and the check below shows the prompt started from the old userfile.
    script.openFileAnswers.push_back("/grids/new.wmf");
    EXPECT_EQ(runModalDialog(grid,
                             [&](QDialog& d) {
                                 EXPECT_EQ(d.windowTitle(), "Grid Settings");
                                 EXPECT_EQ(child<QAbstractButton>(d, "unitUser")->text(), "um");
                                 EXPECT_TRUE(child<QAbstractButton>(d, "lines")->isChecked());
                                 click(d, "browse");
                                 EXPECT_EQ(text(d, "userFile"), "/grids/new.wmf");
                                 // Choosing "user" and "unitUser" comes back as gridstyle 3 and
                                 // gridunits 1.
                                 click(d, "user");
                                 click(d, "unitUser");
                                 // A spacing of 0 is refused with the message below; 25 is then
                                 // accepted on the second OK.
                                 type(d, "spacing", "0");
                                 d.accept();
                                 EXPECT_EQ(script.lastMessage(),
                                           "The spacing must be a number greater than 0.");
                                 type(d, "spacing", "25");
                                 d.accept();
                             }),
              IDOK);
    ASSERT_EQ(script.openFileSpecs.size(), 1u);
    EXPECT_EQ(script.openFileSpecs[0].initialPath, "/grids/old.wmf");
    EXPECT_EQ(grid.m_grid.gridstyle, 3);
    EXPECT_EQ(grid.m_grid.gridunits, 1);
    EXPECT_EQ(grid.m_grid.gridspacing, 25.0);
    EXPECT_EQ(grid.m_grid.userfile, "/grids/new.wmf");
    EXPECT_EQ(grid.m_grid.gridcolour, 0x808080u);
}

TEST_F(CalibrationDialogsQt, PropertiesEditNameAndNotesWithTheirLineEnds) {
    CImagePropertiesDlg data;
    data.m_imagePath = "a.bmp";
    data.m_subject = "Subject: AB_1";
    data.m_exam = "Exam:12";
    data.m_result = "12 capillaries/mm";
    // The data holds CRLF line ends. The notes box shows them as plain LF, and OK writes CRLF
    // back, as the final check shows.
    data.m_notes = "Blur\r\nHigh pass\r\n";
    EXPECT_EQ(runModalDialog(data,
                             [](QDialog& d) {
                                 EXPECT_EQ(text(d, "subject"), "Subject: AB_1");
                                 EXPECT_EQ(text(d, "exam"), "Exam:12");
                                 // The result field is shown but cannot be edited.
                                 EXPECT_TRUE(d.findChild<QLineEdit*>("result")->isReadOnly());
                                 auto* notes = d.findChild<QPlainTextEdit*>("notes");
                                 ASSERT_NE(notes, nullptr);
                                 EXPECT_EQ(notes->toPlainText(), "Blur\nHigh pass\n");
                                 notes->setPlainText("Blur\nchecked\n");
                                 type(d, "imagePath", "b.bmp");
                                 d.accept();
                             }),
              IDOK);
    EXPECT_EQ(data.m_imagePath, "b.bmp");
    EXPECT_EQ(data.m_notes, "Blur\r\nchecked\r\n");
}

TEST(MetafileGridQt, ShapesArePaintedWhereTheyMap) {
    MetafileGrid grid;
    grid.frame = CRect(0, 0, 100, 100);
    MetafileShape line;
    line.kind = MetafileShape::polyline;
    line.points = {CPoint(0, 50), CPoint(100, 50)};
    // The low byte is red here and the high byte blue, as the 0xFF0000 "blue" in the next test
    // shows.
    line.pen = 0x0000FF; // red
    grid.shapes.push_back(line);
    MetafileShape hidden = line; // no pen, no fill: nothing
    hidden.points = {CPoint(50, 0), CPoint(50, 100)};
    // With no outline and no fill set, this shape paints nothing; the pixel check at (150, 50)
    // lies on where it would map.
    hidden.outlined = false;
    grid.shapes.push_back(hidden);

    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        // TargetSquare(300, 200) is the centred 200 by 200 square at x 50, scaling the 100-unit
        // frame by 2. The line's y 50 lands at 100, and its x 0 to 100 spans 50 to 250.
        drawMetafileGrid(painter, grid, MetafileGrid::TargetSquare(300, 200));
    }
    // The square (50, 0)-(250, 200): the line at y 100 from x 50 to 250.
    auto redAt = [&](int x) { // a line on a pixel edge may fall on either row
        return image.pixelColor(x, 100) == QColor(Qt::red) || image.pixelColor(x, 99) == QColor(Qt::red);
    };
    EXPECT_TRUE(redAt(150));
    EXPECT_TRUE(redAt(60));
    // x 20 is left of the square's x 50, so the line must not reach it.
    EXPECT_FALSE(redAt(20)) << "outside the square";
    // The hidden line's x 50 maps to 2 * 50 + 50 = 150, so that pixel stays black.
    EXPECT_EQ(image.pixelColor(150, 50), QColor(Qt::black)) << "the shape without a pen";
}

TEST(MetafileGridQt, TheViewPlaysTheGridIntoTheImagesCentredSquare) {
    ScopedProfile profile;
    ScriptedUi script;
    ScopedUi installed{script};
    InContext<ZBasicDoc> doc;
    doc.m_bAutoDelete = false;
    // The image is 40 by 30, so its centred square is 30 wide, starting at (40 - 30) / 2 = 5. The
    // frame scales by 0.3: y 50 maps to 15, and x 0 to 100 maps to 5 to 35.
    doc.m_image = patternImage(40, 30);
    doc.gridshow = 1;
    doc.gridstyle = 3;
    MetafileGrid grid;
    grid.frame = CRect(0, 0, 100, 100);
    MetafileShape line;
    line.points = {CPoint(0, 50), CPoint(100, 50)};
    line.pen = 0xFF0000; // blue
    grid.shapes.push_back(line);
    doc.m_gridMetafile = grid;

    ZBasicView view(doc);
    view.resize(41, 31); // 1/1
    view.show();
    // Lets pending events such as the show and the first paint run before the view is grabbed.
    processFor(0);
    QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The drawing checks below assume a 1:1 zoom, so a different zoom stops the test here.
    ASSERT_EQ(view.mapping().zoomNum(), view.mapping().zoomDen());
    // The square (5, 0)-(35, 30): the line at y 15 from x 5 to 35.
    const QRgb blue = qRgb(0, 0, 255);
    auto blueAt = [&](int x) { return shot.pixel(x, 15) == blue || shot.pixel(x, 14) == blue; };
    EXPECT_TRUE(blueAt(20));
    // x 6 is just inside the square's left edge at 5, and x 2 just outside it.
    EXPECT_TRUE(blueAt(6));
    EXPECT_FALSE(blueAt(2)) << "left of the square";

    // The Chalkley style without its picture draws no grid at all.
    doc.gridstyle = 2;
    // Style 2 and a freed metafile together must leave the grabbed view free of any blue on the
    // row the old line used.
    doc.FreeGridMetafile();
    shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_FALSE(blueAt(20));
}

} // namespace
