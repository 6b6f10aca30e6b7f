// The image document's scale and overlay commands through the Ui seam: calibration from
// measured lines (and its refusal of lines that give no scale), magnification and units,
// crosshair and grid with their settings, the Properties dialog, and the commands on the
// current list: clear, hide, trim to the ROI and import of counting points.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagedoc/CalibrationDlgs.h"
#include "imagedoc/MagTable.h"
#include "imagedoc/MagnificationDlg.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/Document.h"
#include "shell/res/commands.h"
#include "support/InContext.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

// The update state a command's handler gives.
CCmdUI updated(ZBasicDoc& doc, unsigned id) {
    // A CCmdUI passed to OnCmdMsg collects the handler's enable and check state instead of running
    // the command.
    CCmdUI cmd(id);
    doc.OnCmdMsg(id, &cmd);
    return cmd;
}

bool runs(ZBasicDoc& doc, unsigned id) {
    // With no CCmdUI the command itself runs; the tests expect true back for each command they
    // route.
    return doc.OnCmdMsg(id, nullptr);
}

void addLine(ZBasicDoc& doc, CPoint a, CPoint b) {
    // AddNew returns the new item's index, whose line then gets its second point.
    const int32_t i = doc.CurrentList().AddNew(a, CDimList::line);
    doc.CurrentList().GetAt(i)->AddPoint(b);
}

class ZBasicDocCalibration : public ZBasicDocFixture {
protected:
    ZBasicDocCalibration() {
        doc.m_bAutoDelete = false;
        // Each test starts from OnNewDocument's defaults, such as the magnification name "default"
        // checked after a refusal.
        EXPECT_TRUE(doc.OnNewDocument());
    }
    InContext<ZBasicDoc> doc;
};

} // namespace

TEST_F(ZBasicDocCalibration, CalibrationFromMeasuredLines) {
    struct Line {
        CPoint a, b;
        bool point = false; // a counting point instead
    };
    struct Case {
        const char* what;
        std::vector<Line> lines;
        int32_t lineX;
        double lengthX;
        int32_t lineY;
        double lengthY;
        double magx, magy; // 0: refused
        const char* message = "";
    };
    // With one line its x and y extents serve the two axes: 30 by 40 pixels give 60/30 = 2.0 and
    // 20/40 = 0.5; a line with no y extent passes its x scale to y and its y length of 0 is not
    // refused, while a line with no x extent is.
    const Case cases[] = {
        {"two lines", {{{0, 0}, {200, 0}}, {{5, 5}, {5, 55}}}, 1, 100.0, 2, 100.0, 0.5, 2.0},
        {"the lines the other way round",
         {{{0, 0}, {200, 0}}, {{5, 5}, {5, 55}}},
         2,
         10.0,
         1,
         20.0,
         0.2,
         0.1},
        {"one line along x scales both axes", {{{10, 10}, {210, 10}}}, 1, 100.0, 1, 0.0, 0.5, 0.5},
        {"one slanted line: its extents", {{{0, 0}, {30, 40}}}, 1, 60.0, 1, 20.0, 2.0, 0.5},
        {"a line x that is not there", {{{0, 0}, {200, 0}}}, 3, 100.0, 1, 100.0, 0, 0, "no line 3 for x"},
        {"a line y that is not there", {{{0, 0}, {200, 0}}}, 1, 100.0, 0, 100.0, 0, 0, "no line 0 for y"},
        // Nothing to calibrate from: told what to draw, without the dialog.
        {"no lines at all", {}, 0, 0.0, 0, 0.0, 0, 0, "Draw line 1 along a length you know"},
        {"a true length of 0",
         {{{0, 0}, {200, 0}}, {{0, 0}, {0, 20}}},
         1,
         0.0,
         2,
         5.0,
         0,
         0,
         "greater than 0"},
        {"a negative true length y",
         {{{0, 0}, {200, 0}}, {{0, 0}, {0, 20}}},
         1,
         1.0,
         2,
         -5.0,
         0,
         0,
         "greater than 0"},
        {"a counting point for x",
         {{{4, 4}, {4, 4}, true}, {{0, 0}, {0, 20}}},
         1,
         10.0,
         2,
         5.0,
         0,
         0,
         "no length in pixels"},
        {"a counting point for y",
         {{{0, 0}, {200, 0}}, {{4, 4}, {4, 4}, true}},
         1,
         10.0,
         2,
         5.0,
         0,
         0,
         "no length in pixels"},
        {"one vertical line has no x extent",
         {{{5, 0}, {5, 80}}},
         1,
         10.0,
         1,
         40.0,
         0,
         0,
         "no length in pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InContext<ZBasicDoc> d;
        d.m_bAutoDelete = false;
        ASSERT_TRUE(d.OnNewDocument());
        // This scale must survive each refused case untouched, with calibrated still 0.
        d.magx = 3.0;
        d.magy = 4.0;
        d.calibrated = 0;
        for (const Line& l : c.lines) {
            if (l.point)
                d.CurrentList().AddNew(l.a, CDimList::countingPoint);
            else
                addLine(d, l.a, l.b);
        }
        // A successful calibration adds one entry to the magnification table; a refusal adds none.
        const int tableBefore = GetMagCount();
        script.messages.clear();
        const int dialogsBefore = script.dialogCount<CCalibrateDlg>();
        // Without lines no dialog answer is queued, as the command must tell the user what to draw
        // without showing one.
        if (!c.lines.empty()) {
            script.answerDialog<CCalibrateDlg>([&](CCalibrateDlg& dlg) {
                dlg.m_lineX = c.lineX;
                dlg.m_lengthX = c.lengthX;
                dlg.m_lineY = c.lineY;
                dlg.m_lengthY = c.lengthY;
                dlg.m_name = "objective 10x";
            });
        }
        EXPECT_TRUE(runs(d, ID_SETTINGS_CALIBRATE));
        EXPECT_EQ(script.dialogCount<CCalibrateDlg>() - dialogsBefore, c.lines.empty() ? 0 : 1);
        if (c.magx == 0) {
            ASSERT_EQ(script.messages.size(), 1u);
            EXPECT_NE(script.messages[0].text.find(c.message), std::string::npos) << script.messages[0].text;
            EXPECT_EQ(d.magx, 3.0);
            EXPECT_EQ(d.magy, 4.0);
            EXPECT_EQ(d.calibrated, 0);
            EXPECT_EQ(d.magname, "default");
            EXPECT_EQ(GetMagCount(), tableBefore) << "no table entry";
            EXPECT_FALSE(d.IsModified());
            EXPECT_TRUE(log.contains("calibration refused"));
        } else {
            EXPECT_TRUE(script.messages.empty());
            EXPECT_DOUBLE_EQ(d.magx, c.magx);
            EXPECT_DOUBLE_EQ(d.magy, c.magy);
            EXPECT_EQ(d.calibrated, 1);
            EXPECT_EQ(d.magname, "objective 10x");
            EXPECT_NE(d.magdate, 0);
            EXPECT_EQ(GetMagCount(), tableBefore + 1);
            EXPECT_TRUE(d.IsModified());
            // A success also records in the profile that calibration is on.
            EXPECT_EQ(theProfile.GetInt("settings", "calibrated", 0), 1);
        }
    }
}

TEST_F(ZBasicDocCalibration, CalibrateDialogStartsFromTheListAndCanStoreTheDefault) {
    doc.magx = 0.5;
    doc.magy = 2.0;
    doc.userunits = "mm";
    addLine(doc, CPoint(0, 0), CPoint(30, 40));
    CCalibrateDlg shown;
    script.answerDialog<CCalibrateDlg>([&](CCalibrateDlg& dlg) {
        shown = dlg;
        // Extents in the present scale: 30 pixels at 0.5 give 15 and 40 at 2.0 give 80, so
        // answering 80 keeps magy at 2.0, and the stored default carries that y scale with the new
        // name.
        dlg.m_lengthY = 80.0;
        dlg.m_name = "new";
        dlg.m_storeDefault = 1;
    });
    doc.OnCalibrate();
    // One line: its extents in the present calibration.
    EXPECT_EQ(shown.m_lineX, 1);
    EXPECT_EQ(shown.m_lineY, 1);
    EXPECT_DOUBLE_EQ(shown.m_lengthX, 15.0);
    EXPECT_DOUBLE_EQ(shown.m_lengthY, 80.0);
    EXPECT_EQ(shown.m_units, "mm");
    EXPECT_EQ(shown.m_name, "");
    EXPECT_EQ(shown.m_storeDefault, 0);
    EXPECT_DOUBLE_EQ(doc.magx, 0.5);
    EXPECT_DOUBLE_EQ(doc.magy, 2.0);
    double x = 0, y = 0;
    std::string name;
    unsigned date = 0;
    LoadDefaultMag(&x, &y, &name, &date);
    EXPECT_EQ(name, "new");
    EXPECT_DOUBLE_EQ(y, 2.0);

    // Two lines: their lengths in the present calibration.
    addLine(doc, CPoint(0, 0), CPoint(0, 10));
    script.answerDialog<CCalibrateDlg>([&](CCalibrateDlg& dlg) { shown = dlg; });
    doc.OnCalibrate();
    EXPECT_EQ(shown.m_lineY, 2);
    EXPECT_DOUBLE_EQ(shown.m_lengthX, std::hypot(15.0, 80.0));
    EXPECT_DOUBLE_EQ(shown.m_lengthY, 20.0);

    // Cancel changes nothing.
    doc.SetModifiedFlag(false);
    script.cancelDialog<CCalibrateDlg>();
    doc.OnCalibrate();
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(ZBasicDocCalibration, MagnificationAndUnits) {
    doc.userunits = "um";
    const int tableBefore = GetMagCount();
    script.answerDialog<CMagnificationDlg>([](CMagnificationDlg& dlg) {
        EXPECT_EQ(dlg.m_xunits, "um");
        EXPECT_EQ(dlg.m_yunits, "um");
        dlg.m_xscale = 1.25;
        dlg.m_yscale = 1.5;
        dlg.m_name = "typed";
        dlg.m_date = 1000;
    });
    // OK sets scale, name and date and marks the document calibrated, but unlike Calibrate it adds
    // no table entry and stores no default.
    EXPECT_TRUE(runs(doc, ID_SETTINGS_MAGNIFICATION));
    EXPECT_EQ(doc.magx, 1.25);
    EXPECT_EQ(doc.magy, 1.5);
    EXPECT_EQ(doc.magname, "typed");
    EXPECT_EQ(doc.magdate, 1000);
    EXPECT_EQ(doc.calibrated, 1);
    EXPECT_EQ(GetMagCount(), tableBefore) << "the dialog's OK adds no table entry";
    EXPECT_EQ(profile.text().find("magx"), std::string::npos) << "nor a default";
    double sx = 0, sy = 0;
    doc.GetCalibration(&sx, &sy);
    EXPECT_EQ(sx, 1.25);
    EXPECT_EQ(doc.GetUnits(), "um");

    // Pixels: measurements in pixels, the scale kept for later.
    script.answerDialog<CUnitsDlg>([](CUnitsDlg& dlg) {
        EXPECT_EQ(dlg.m_choice, CUnitsDlg::userDefined);
        dlg.m_choice = CUnitsDlg::pixels;
        dlg.m_units = "mm";
    });
    // Choosing pixels makes GetCalibration report 1, 1 and the units "pixel" while magx and magy
    // stay, and the settings keep the typed "mm" for the way back.
    EXPECT_TRUE(runs(doc, ID_SETTINGS_UNITS));
    doc.GetCalibration(&sx, &sy);
    EXPECT_EQ(sx, 1.0);
    EXPECT_EQ(sy, 1.0);
    EXPECT_EQ(doc.GetUnits(), "pixel");
    EXPECT_EQ(doc.magx, 1.25);
    EXPECT_EQ(theProfile.GetInt("settings", "calibrated", 1), 0);
    EXPECT_EQ(theProfile.GetString("settings", "userunits", ""), "mm");

    // Switching back to user units restores the kept scale, so sy is again 1.5.
    script.answerDialog<CUnitsDlg>([](CUnitsDlg& dlg) {
        EXPECT_EQ(dlg.m_choice, CUnitsDlg::pixels);
        EXPECT_EQ(dlg.m_units, "mm");
        dlg.m_choice = CUnitsDlg::userDefined;
    });
    doc.OnUnits();
    EXPECT_EQ(doc.GetUnits(), "mm");
    doc.GetCalibration(&sx, &sy);
    EXPECT_EQ(sy, 1.5);
}

TEST_F(ZBasicDocCalibration, CrosshairAndGridToggleWithTheirChecks) {
    doc.m_showTarget = 1;
    EXPECT_EQ(updated(doc, ID_VIEW_SHOW_CROSSHAIR).m_nCheck, 1);
    EXPECT_TRUE(runs(doc, ID_VIEW_SHOW_CROSSHAIR));
    EXPECT_EQ(doc.m_showTarget, 0);
    EXPECT_EQ(updated(doc, ID_VIEW_SHOW_CROSSHAIR).m_nCheck, 0);
    // The GetInt default differs from the expected value, so the check fails unless the toggle
    // wrote the key; the grid checks below use the same pattern.
    EXPECT_EQ(theProfile.GetInt("settings", "showtarget", 1), 0);

    doc.gridshow = 0;
    doc.SetModifiedFlag(false);
    // The grid toggle also marks the document modified.
    EXPECT_TRUE(runs(doc, ID_VIEW_GRID));
    EXPECT_EQ(doc.gridshow, 1);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(updated(doc, ID_VIEW_GRID).m_nCheck, 1);
    EXPECT_EQ(theProfile.GetInt("grid", "gridshow", 0), 1);
    doc.OnViewGrid();
    EXPECT_EQ(theProfile.GetInt("grid", "gridshow", 1), 0);
    EXPECT_EQ(updated(doc, ID_VIEW_GRID).m_nCheck, 0);
}

TEST_F(ZBasicDocCalibration, GridSettingsGoToTheDocumentAndTheSettings) {
    const std::string grid = dir.write("grid.wmf", std::string("not a metafile, but a name"));
    doc.userunits = "um";
    doc.gridshow = 0;
    // The queued answer is the file OnBrowse picks; the spec it asks with is kept in
    // openFileSpecs.
    script.openFileAnswers.push_back(grid);
    script.answerDialog<CGridSettingsDlg>([&](CGridSettingsDlg& dlg) {
        EXPECT_EQ(dlg.m_userUnits, "um");
        EXPECT_EQ(dlg.m_grid.gridcolour, 0x808080u);
        dlg.OnBrowse();
        dlg.m_grid.gridstyle = 3;
        dlg.m_grid.gridspacing = 12.5;
        dlg.m_grid.gridunits = 1;
        dlg.m_grid.gridcolour = 0x00FF00;
    });
    EXPECT_TRUE(runs(doc, ID_SETTINGS_GRID));
    ASSERT_EQ(script.openFileSpecs.size(), 1u);
    EXPECT_EQ(script.openFileSpecs[0].filter, "Windows Meta files (*.wmf)|*.wmf||");
    EXPECT_EQ(doc.gridstyle, 3);
    EXPECT_EQ(doc.gridunits, 1);
    EXPECT_EQ(doc.m_gridSpacing, 12.5);
    EXPECT_EQ(doc.m_gridColour, 0x00FF00u);
    EXPECT_EQ(doc.m_gridUserFile, grid);
    EXPECT_EQ(doc.gridshow, 1);
    EXPECT_TRUE(doc.IsModified());
    // The chosen name is kept though the file holds no metafile, and GetGridMetafile gives null
    // for it without a message.
    EXPECT_EQ(doc.GetGridMetafile(), nullptr) << "a file that is no metafile draws nothing";
    EXPECT_TRUE(script.messages.empty());

    // A second new document takes the grid values from the settings this dialog wrote.
    InContext<ZBasicDoc> next;
    ASSERT_TRUE(next.OnNewDocument());
    EXPECT_EQ(next.gridstyle, 3);
    EXPECT_EQ(next.gridunits, 1);
    EXPECT_EQ(next.m_gridSpacing, 12.5);
    EXPECT_EQ(next.m_gridColour, 0x00FF00u);
    EXPECT_EQ(next.m_gridUserFile, grid);

    // A spacing the view could not step by is refused by the dialog.
    CGridSettingsDlg bad;
    bad.m_grid.gridspacing = 0.0;
    EXPECT_TRUE(bad.validate());
}

TEST_F(ZBasicDocCalibration, PropertiesShowTheImageAndTakeBackNameAndNotes) {
    doc.SetImagePath("old.bmp");
    doc.m_notes = "Blur\r\n";
    // A capture time of 0 shows as an empty captured field; a real time shows as DateText formats
    // it.
    doc.m_captureTime = 0;
    doc.m_subjectId = "AB_1";
    doc.m_examId = 12;
    doc.m_result = "12 capillaries/mm";
    doc.m_captureSource = "camera";
    doc.SetModifiedFlag(false);
    script.answerDialog<CImagePropertiesDlg>([](CImagePropertiesDlg& dlg) {
        EXPECT_EQ(dlg.m_imagePath, "old.bmp");
        EXPECT_EQ(dlg.m_captured, "");
        EXPECT_EQ(dlg.m_subject, "Subject: AB_1");
        EXPECT_EQ(dlg.m_exam, "Exam:12");
        EXPECT_EQ(dlg.m_result, "12 capillaries/mm");
        EXPECT_EQ(dlg.m_source, "camera");
        EXPECT_EQ(dlg.m_notes, "Blur\r\n");
        dlg.m_imagePath = "new.bmp";
        dlg.m_notes = "Blur\r\nlooks fine\r\n";
        dlg.m_result = "ignored";
    });
    // Path and notes are taken back from the dialog; the result is only shown, so "ignored" is
    // dropped. A new path marks the pixels as needing writing.
    EXPECT_TRUE(runs(doc, ID_EDIT_NOTES));
    EXPECT_EQ(doc.m_imagePath, "new.bmp");
    EXPECT_EQ(doc.m_imageNeedsWriting, 1);
    EXPECT_EQ(doc.m_notes, "Blur\r\nlooks fine\r\n");
    EXPECT_EQ(doc.m_result, "12 capillaries/mm");
    EXPECT_TRUE(doc.IsModified());

    // The same name: the pixels need no writing for it.
    doc.m_imageNeedsWriting = 0;
    doc.m_captureTime = 1700000000;
    script.answerDialog<CImagePropertiesDlg>(
        [](CImagePropertiesDlg& dlg) { EXPECT_EQ(dlg.m_captured, CMagnificationDlg::DateText(1700000000)); });
    doc.OnEditNotes();
    EXPECT_EQ(doc.m_imageNeedsWriting, 0);
}

TEST_F(ZBasicDocCalibration, ListCommandsActOnTheCurrentListOnly) {
    doc.SetCurrentListIndex(1);
    addLine(doc, CPoint(0, 0), CPoint(10, 0));
    doc.SetCurrentListIndex(0);
    // Enabling follows the current list only: list 1 has a line, but empty list 0 disables Clear;
    // Trim also needs an ROI.
    EXPECT_FALSE(updated(doc, ID_EDIT_CLEAR_DIMENSIONS).m_bEnabled);
    EXPECT_FALSE(updated(doc, ID_EDIT_TRIM_TO_ROI).m_bEnabled);
    addLine(doc, CPoint(0, 0), CPoint(100, 0));
    addLine(doc, CPoint(200, 200), CPoint(300, 200));
    EXPECT_TRUE(updated(doc, ID_EDIT_CLEAR_DIMENSIONS).m_bEnabled);
    EXPECT_FALSE(updated(doc, ID_EDIT_TRIM_TO_ROI).m_bEnabled) << "no ROI";

    // Trim: the first line is cut at the ROI, the second lies outside it.
    doc.m_roi = CRect(10, -10, 50, 10);
    EXPECT_TRUE(updated(doc, ID_EDIT_TRIM_TO_ROI).m_bEnabled);
    doc.SetModifiedFlag(false);
    EXPECT_TRUE(runs(doc, ID_EDIT_TRIM_TO_ROI));
    ASSERT_EQ(doc.CurrentList().GetCount(), 1);
    EXPECT_NEAR(doc.CurrentList().GetLength(0, 1.0, 1.0), 40.0, 1.0);
    EXPECT_TRUE(doc.IsModified());

    EXPECT_EQ(updated(doc, ID_HIDE_DIMENSIONS).m_nCheck, 0);
    // Hide flips only the current list's flag, and its check mark follows.
    EXPECT_TRUE(runs(doc, ID_HIDE_DIMENSIONS));
    EXPECT_TRUE(doc.CurrentList().hidden);
    EXPECT_FALSE(doc.List(1).hidden);
    EXPECT_EQ(updated(doc, ID_HIDE_DIMENSIONS).m_nCheck, 1);
    doc.OnHideDimensions();
    EXPECT_FALSE(doc.CurrentList().hidden);

    EXPECT_TRUE(runs(doc, ID_EDIT_CLEAR_DIMENSIONS));
    EXPECT_TRUE(doc.CurrentList().IsEmpty());
    EXPECT_EQ(doc.List(1).GetCount(), 1) << "the other lists keep their dimensions";
}

TEST_F(ZBasicDocCalibration, ImportDimensionsReadsWhatTheFileHolds) {
    struct Case {
        const char* what;
        const char* text;
        std::vector<CPoint> points;
        bool warned;
    };
    // The file is a count then that many x, y pairs; values are truncated toward zero (-5.9 to -5,
    // 6e1 to 60) and extra pairs are ignored. A short, non-numeric or out-of-range pair stops the
    // read with one warning, keeping the pairs before it; a count of 0, a negative one or none
    // adds nothing and warns nothing.
    const Case cases[] = {
        {"three points, truncated toward zero",
         "3\n1 2\n3.7 4\n-5.9 6e1\n",
         {{1, 2}, {3, 4}, {-5, 60}},
         false},
        {"more points than the count", "1 7 8 9 10", {{7, 8}}, false},
        {"a count beyond the end of the file", "1000000000 1 2 3 4", {{1, 2}, {3, 4}}, true},
        {"a half pair at the end", "2 1 2 3", {{1, 2}}, true},
        {"text where a number belongs", "2 1 x 3 4", {}, true},
        {"a count of 0", "0 1 2", {}, false},
        {"a negative count", "-4 1 2", {}, false},
        {"no count", "", {}, false},
        {"a coordinate beyond 32 bits", "2 1 2 1e12 5", {{1, 2}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InContext<ZBasicDoc> d;
        d.m_bAutoDelete = false;
        ASSERT_TRUE(d.OnNewDocument());
        // Imports go to the current list, here list 2, labelled 1, 2, ... in file order; list 0
        // must stay empty.
        d.SetCurrentListIndex(2);
        script.messages.clear();
        script.openFileAnswers.push_back(dir.write("points.txt", std::string(c.text)));
        EXPECT_TRUE(runs(d, ID_FILE_IMPORT_DIMENSIONS));
        const CDimList& list = d.List(2);
        ASSERT_EQ(list.GetCount(), int32_t(c.points.size()));
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_EQ(list.GetAt(int32_t(i))->points, std::vector<CPoint>{c.points[i]});
            EXPECT_EQ(list.GetAt(int32_t(i))->label, std::to_string(i + 1));
        }
        EXPECT_EQ(script.messages.size(), c.warned ? 1u : 0u);
        EXPECT_TRUE(d.List(0).IsEmpty());
        EXPECT_TRUE(d.IsModified()) << "also when nothing was added";
    }
    ASSERT_FALSE(script.openFileSpecs.empty());
    // The open dialog for points is asked with no filter.
    EXPECT_EQ(script.openFileSpecs[0].filter, "");

    // A file that cannot be read adds nothing and says so.
    script.messages.clear();
    // This last import runs on the fixture's document and names a file never written.
    script.openFileAnswers.push_back(dir.file("gone.txt"));
    doc.OnImportDimensions();
    EXPECT_TRUE(doc.CurrentList().IsEmpty());
    EXPECT_EQ(script.messages.size(), 1u);
}
