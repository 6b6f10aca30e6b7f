// Capillary widths and nailfold loops through the image window: Tools > Find capillary
// width, the capillary width method and the measure-loops button reach the view over the
// main frame's command route, and the method dialog on Qt.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

#include "imagecore/ZZimage.h"
#include "imagedoc/CapillaryWidth.h"
#include "imagedoc/ZBasicDoc.h"
#include "imagedoc/ui/CapWidthMethodDlgQt.h"
#include "imagedoc/ui/ZBasicView.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/qt/ViewFactory.h"
#include "shell/AppContext.h"
#include "shell/MouseTool.h"
#include "shell/Neighbours.h"
#include "shell/ResultDoc.h"
#include "shell/ResultPromptDlg.h"
#include "shell/ui/ResultView.h"
#include "shell/ui/ResultsChildWnd.h"
#include "support/ImageWindowFixture.h"
#include "support/LiveChartDouble.h"
#include "support/ModalDialog.h"
#include "support/QtEventLoop.h"

namespace {

// A hairpin loop drawn dark on bright: limbs 8 pixels wide at x 60-67 and 132-139 below
// y 56, joined by an apex 8 pixels high at y 56-63.
std::unique_ptr<CZZimage> hairpinImage() {
    auto image = std::make_unique<CZZimage>(200, 200, -1, 0, ZZ_GREY);
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 200; ++x) {
            const bool limb = y >= 56 && ((x >= 60 && x < 68) || (x >= 132 && x < 140));
            const bool apex = y >= 56 && y < 64 && x >= 60 && x < 140;
            image->row(y)[x] = limb || apex ? 50 : 210;
        }
    return image;
}

// Dark vertical bands on bright, each a known number of pixels wide, centred kBandGap apart.
constexpr int32_t kBandGap = 80, kBandRows = 120;
std::unique_ptr<CZZimage> bandsImage(const std::vector<int32_t>& widths) {
    const int32_t w = kBandGap * int32_t(widths.size() + 1);
    auto image = std::make_unique<CZZimage>(w, kBandRows, -1, 0, ZZ_GREY);
    for (int32_t y = 0; y < kBandRows; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t v = 210;
            for (size_t b = 0; b < widths.size(); ++b) {
                const int32_t left = kBandGap * int32_t(b + 1) - widths[b] / 2;
                if (x >= left && x < left + widths[b]) v = 50;
            }
            image->row(y)[x] = v;
        }
    return image;
}

// Hairpin loops side by side, each with its limb width, apex height and the distance
// between its limbs' inner edges; the apex's top edge at kApexTop, the loop centred at cx.
struct Hairpin {
    int32_t cx, limb, apex, inner;
    int32_t outer() const { return inner + 2 * limb; }
};
constexpr int32_t kApexTop = 40, kHairpinRows = 200;
std::unique_ptr<CZZimage> hairpinsImage(const std::vector<Hairpin>& loops, int32_t width) {
    auto image = std::make_unique<CZZimage>(width, kHairpinRows, -1, 0, ZZ_GREY);
    for (int32_t y = 0; y < kHairpinRows; ++y)
        for (int32_t x = 0; x < width; ++x) {
            bool dark = false;
            for (const Hairpin& h : loops) {
                const int32_t left = h.cx - h.outer() / 2, right = left + h.outer();
                const bool inLoop = y >= kApexTop && x >= left && x < right;
                const bool limb = x < left + h.limb || x >= right - h.limb;
                dark = dark || (inLoop && (limb || y < kApexTop + h.apex));
            }
            image->row(y)[x] = dark ? 50 : 210;
        }
    return image;
}

class MeasureCommands : public ImageWindowFixture {
protected:
    void SetUp() override {
        ImageWindowFixture::SetUp();
        app->context().resultsTemplate = &results;
        app->context().resultsTemplate->setContext(&app->context());
        image = dynamic_cast<ZBasicDoc*>(app->context().imageTemplate->OpenDocumentFile(std::string()));
        ASSERT_NE(image, nullptr);
        image->m_image = hairpinImage();
        app->context().greyLevelChart = &profile;
        processFor(0);
    }
    void TearDown() override {
        for (CResultDoc** table : {&app->context().diameterResults, &app->context().loopResults})
            if (*table != nullptr) {
                (*table)->SetModifiedFlag(false);
                (*table)->OnCloseDocument();
            }
        app->context().resultsTemplate = nullptr;
        app->context().greyLevelChart = nullptr;
        ImageWindowFixture::TearDown();
    }
    // The command as the menu item or toolbar button carrying it sends it.
    void trigger(unsigned id) {
        QAction* action = frame->findCommandAction(id);
        ASSERT_NE(action, nullptr) << id;
        action->trigger();
    }
    int32_t addLine(CPoint a, CPoint b) {
        const int32_t i = image->AddDimension(a, CDimList::line);
        image->AddDimensionPoint(i, &b);
        return i;
    }
    ZBasicView& view() {
        auto* v = dynamic_cast<ZBasicView*>(image->views().front());
        EXPECT_NE(v, nullptr);
        return *v;
    }
    // The image window active with the focus in its view, as after a click on it.
    void focusView() {
        ZBasicView& v = view();
        // Keys go only to the active window.
        frame->activateWindow();
        ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == frame.get(); }));
        v.ActivateFrame();
        processFor(0);
        v.setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == &v; }));
    }
    // A key as the keyboard sends it to the focused view (the window's shortcuts see it first).
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
        QWidget* to = QApplication::focusWidget();
        ASSERT_NE(to, nullptr);
        QKeyEvent down(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(to, &down);
        QKeyEvent up(QEvent::KeyRelease, key, mods, text);
        QApplication::sendEvent(to, &up);
    }
    void click(CPoint imagePoint) {
        ZBasicView& v = view();
        v.ImageToClient(&imagePoint);
        const QPointF at(imagePoint.x, imagePoint.y);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, v.mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(&v, &event);
        }
    }
    // Lines drawn with the Dimension Lines tool, two clicks each; the tool stays chosen.
    void drawLines(const std::vector<std::pair<CPoint, CPoint>>& lines) {
        trigger(ID_TOOL_DIMENSION_LINES);
        ASSERT_EQ(app->context().imageTool, MouseTool::lines);
        for (const auto& [a, b] : lines) {
            click(a);
            click(b);
        }
        ASSERT_EQ(image->CurrentList().GetCount(), int32_t(lines.size()));
    }
    // The row's cell at a display position, as a number.
    static double cell(const CResultDoc* table, int row, int p) { return std::stod(table->CellText(row, p)); }

    CDocTemplate results{10023, LoadStringText(10023), RUNTIME_CLASS(CResultDoc)};
    ZBasicDoc* image = nullptr;
    LiveChartDouble profile; // the grey-level profile chart
};

TEST_F(MeasureCommands, FindCapillaryWidthMeasuresEveryLineOrTheCurrentOne) {
    addLine(CPoint(40, 100), CPoint(90, 100));   // across the left limb
    addLine(CPoint(110, 100), CPoint(160, 100)); // across the right limb
    image->CurrentList().current = -1;
    image->SetModifiedFlag(false);

    trigger(ID_FIND_CAPILLARY_WIDTH);
    EXPECT_TRUE(script.dialogsShown.empty());
    ASSERT_NE(app->context().diameterResults, nullptr);
    EXPECT_EQ(app->context().diameterResults->GetTitle(), "Diameter Calculation Results");
    ASSERT_EQ(app->context().diameterResults->ColumnCount(), 4);
    ASSERT_EQ(app->context().diameterResults->RowCount(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string label = image->CurrentList().GetAt(i)->label;
        ASSERT_EQ(label.substr(0, 2), "w=");
        EXPECT_NEAR(std::stod(label.substr(2)), 8.0, 1.0);
        EXPECT_EQ(label.substr(label.size() - 7), " pixel ");
    }
    EXPECT_TRUE(image->IsModified());
    EXPECT_EQ(image->CurrentList().current, -1);

    // The highlighted line alone, with the prompt: rejected, it keeps no label and adds no row.
    view().tools().currentDim = 1;
    script.dialogs.push_back([](DialogData& data) {
        EXPECT_NE(dynamic_cast<CResultPromptDlg*>(&data), nullptr);
        return CResultPromptDlg::IDREJECT;
    });
    frame->SendCommand(ID_FIND_CAPILLARY_WIDTH);
    EXPECT_EQ(script.dialogCount<CResultPromptDlg>(), 1);
    EXPECT_EQ(image->CurrentList().GetAt(1)->label, "");
    EXPECT_NE(image->CurrentList().GetAt(0)->label, "");
    EXPECT_EQ(app->context().diameterResults->RowCount(), 2);
    EXPECT_EQ(view().tools().currentDim, 1);
    EXPECT_EQ(image->CurrentList().current, -1);
}

TEST_F(MeasureCommands, AWidthIsReadFromTheProfileChartShownFromItsStartWithTheBandSelected) {
    const int32_t i = addLine(CPoint(40, 100), CPoint(90, 100)); // across the left limb: x 60-67
    ZBasicView* view = dynamic_cast<ZBasicView*>(image->views().front());
    ASSERT_NE(view, nullptr);
    std::string text;
    double width = 0.0;
    int32_t left = -1, right = -1;
    const int32_t n =
        view->MeasureCapillaryWidth(image->CurrentList().GetAt(i), &text, &width, true, &left, &right);
    EXPECT_NEAR(n, 8, 1);
    EXPECT_EQ(profile.sourceView(), view);
    ASSERT_NE(profile.GetTraceData(), nullptr);
    EXPECT_EQ(profile.GetTraceData()->count, 50u) << "the measured line's profile";
    EXPECT_EQ(profile.GetTraceData()->getValue(0), 210.0);
    EXPECT_EQ(profile.GetTraceData()->getValue(25), 50.0);
    EXPECT_GE(profile.scrolled, 1);
    EXPECT_GE(profile.autoScaled, 1);
    EXPECT_GE(profile.shown, 1);
    EXPECT_EQ(profile.selection, std::make_pair(left, right));
    EXPECT_NEAR(left, 20, 1);
    EXPECT_NEAR(right, 28, 1);

    // Without the chart nothing is measured.
    app->context().greyLevelChart = nullptr;
    ASSERT_EQ(app->context().profileTemplate, nullptr);
    text.clear();
    EXPECT_EQ(view->MeasureCapillaryWidth(image->CurrentList().GetAt(i), &text, &width, true), 0);
    EXPECT_EQ(text, "");
}

TEST_F(MeasureCommands, FindCapillaryWidthTakesTheLineTheViewHighlights) {
    const std::vector<int32_t> truth = {5, 8, 12, 16};
    image->m_image = bandsImage(truth);
    image->UpdateAllViews(nullptr);
    processFor(0);
    std::vector<std::pair<CPoint, CPoint>> lines;
    for (size_t b = 0; b < truth.size(); ++b) {
        const int32_t c = kBandGap * int32_t(b + 1);
        lines.push_back({CPoint(c - 30, 40 + 10 * int32_t(b)), CPoint(c + 30, 40 + 10 * int32_t(b))});
    }
    drawLines(lines);
    ZBasicView& v = view();
    EXPECT_EQ(v.tools().currentDim, 3) << "the line drawn last";
    ASSERT_NO_FATAL_FAILURE(focusView());

    // Each step of the selection, then Find capillary width: the prompt is for the line the
    // view highlights, and its row is that line's, with that band's width.
    struct Step {
        const char* keys;
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        int32_t highlighted;
    };
    const Step steps[] = {
        {"Tab past the last line", Qt::Key_Tab, Qt::NoModifier, "\t", 0},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, "\t", 1},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, "\t", 2},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, "", 1},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, "", 0},
        {"Shift+Tab before the first line", Qt::Key_Backtab, Qt::ShiftModifier, "", 3},
    };
    int rows = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.keys);
        press(step.key, step.mods, step.text);
        ASSERT_EQ(v.tools().currentDim, step.highlighted);
        const size_t shown = script.dialogsShown.size();
        script.acceptDialog<CResultPromptDlg>();
        trigger(ID_FIND_CAPILLARY_WIDTH);
        EXPECT_EQ(script.dialogsShown.size(), shown + 1) << "one prompt";
        ASSERT_NE(app->context().diameterResults, nullptr);
        ASSERT_EQ(app->context().diameterResults->RowCount(), ++rows);
        const int row = rows - 1;
        const double width = cell(app->context().diameterResults, row, 3);
        const double expected = truth[size_t(step.highlighted)];
        std::printf("%s: line %.0f measured %.1f px for a band of %.0f px (error %+.1f)\n", step.keys,
                    cell(app->context().diameterResults, row, 2), width, expected, width - expected);
        EXPECT_EQ(cell(app->context().diameterResults, row, 2), step.highlighted + 1);
        EXPECT_NEAR(width, expected, 1.0);
        EXPECT_EQ(v.tools().currentDim, step.highlighted) << "the highlight stays";
    }

    // A tool chosen (Tab left the line tool for selecting): nothing is highlighted, and every
    // line is measured without a prompt.
    trigger(ID_TOOL_DIMENSION_LINES);
    ASSERT_EQ(app->context().imageTool, MouseTool::lines);
    ASSERT_EQ(v.tools().currentDim, -1);
    ASSERT_EQ(image->CurrentList().current, 3) << "the list still names the line made last";
    const size_t shown = script.dialogsShown.size();
    trigger(ID_FIND_CAPILLARY_WIDTH);
    EXPECT_EQ(script.dialogsShown.size(), shown) << "quiet";
    ASSERT_EQ(app->context().diameterResults->RowCount(), rows + 4);
    double worst = 0.0;
    for (int32_t i = 0; i < 4; ++i) {
        const int row = rows + i;
        EXPECT_EQ(cell(app->context().diameterResults, row, 2), i + 1);
        const double error = cell(app->context().diameterResults, row, 3) - truth[size_t(i)];
        worst = std::max(worst, std::fabs(error));
        EXPECT_NEAR(error, 0.0, 1.0) << "line " << i + 1;
        EXPECT_EQ(image->CurrentList().GetAt(i)->label.substr(0, 2), "w=");
    }
    std::printf("no line highlighted: 4 lines measured quietly, worst error %.1f px\n", worst);
    EXPECT_EQ(v.tools().currentDim, -1);
    EXPECT_EQ(image->CurrentList().current, 3);
}

TEST_F(MeasureCommands, MeasureLoopsTakesTheLoopTheViewHighlights) {
    const std::vector<Hairpin> truth = {{100, 6, 6, 50}, {300, 12, 10, 60}};
    image->m_image = hairpinsImage(truth, 400);
    image->UpdateAllViews(nullptr);
    processFor(0);
    // From inside each loop straight up across its apex.
    drawLines({{CPoint(100, 110), CPoint(100, 20)}, {CPoint(300, 110), CPoint(300, 20)}});
    ZBasicView& v = view();
    ASSERT_NO_FATAL_FAILURE(focusView());
    const auto printRow = [&](const char* what, int row, const Hairpin& h) {
        std::printf(
            "%s: line %.0f apex %.1f (truth %i), limbs %.1f and %.1f (truth %i), loop %.1f (truth %i)\n",
            what, cell(app->context().loopResults, row, 2), cell(app->context().loopResults, row, 3), h.apex,
            cell(app->context().loopResults, row, 5), cell(app->context().loopResults, row, 6), h.limb,
            cell(app->context().loopResults, row, 4), h.outer());
        EXPECT_NEAR(cell(app->context().loopResults, row, 3), h.apex, 1.0);
        EXPECT_NEAR(cell(app->context().loopResults, row, 5), h.limb, 1.0);
        EXPECT_NEAR(cell(app->context().loopResults, row, 6), h.limb, 1.0);
        EXPECT_NEAR(cell(app->context().loopResults, row, 4), h.outer(), 2.0);
    };

    // Tab past the last line highlights the first: its three widths are asked for, and its
    // row is the first loop's.
    press(Qt::Key_Tab, Qt::NoModifier, "\t");
    ASSERT_EQ(v.tools().currentDim, 0);
    for (int i = 0; i < 3; ++i)
        script.acceptDialog<CResultPromptDlg>();
    trigger(ID_MEASURE_LOOPS);
    EXPECT_EQ(script.dialogCount<CResultPromptDlg>(), 3);
    ASSERT_NE(app->context().loopResults, nullptr);
    ASSERT_EQ(app->context().loopResults->RowCount(), 2) << "the loop's row and the summary";
    EXPECT_EQ(cell(app->context().loopResults, 0, 2), 1);
    printRow("Tab", 0, truth[0]);
    EXPECT_EQ(cell(app->context().loopResults, 1, 2), 1) << "one line measured";
    EXPECT_EQ(image->CurrentList().GetAt(1)->label, "");

    // Shift+Tab goes back round to the second loop.
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(v.tools().currentDim, 1);
    for (int i = 0; i < 3; ++i)
        script.acceptDialog<CResultPromptDlg>();
    trigger(ID_MEASURE_LOOPS);
    EXPECT_EQ(script.dialogCount<CResultPromptDlg>(), 6);
    ASSERT_EQ(app->context().loopResults->RowCount(), 4);
    EXPECT_EQ(cell(app->context().loopResults, 2, 2), 2);
    printRow("Shift+Tab", 2, truth[1]);

    // A tool chosen: no highlight, both loops quietly.
    trigger(ID_TOOL_DIMENSION_LINES);
    ASSERT_EQ(v.tools().currentDim, -1);
    trigger(ID_MEASURE_LOOPS);
    EXPECT_EQ(script.dialogCount<CResultPromptDlg>(), 6) << "quiet";
    ASSERT_EQ(app->context().loopResults->RowCount(), 7) << "two loops and the summary";
    printRow("no highlight, loop 1", 4, truth[0]);
    printRow("no highlight, loop 2", 5, truth[1]);
    EXPECT_EQ(cell(app->context().loopResults, 6, 2), 2) << "two lines measured";
    EXPECT_EQ(image->List(3).GetCount(), 4) << "two outlines, the position line and the fitted line";
    EXPECT_EQ(v.tools().currentDim, -1);
}

TEST_F(MeasureCommands, TheMethodCommandShowsAndStoresTheSettings) {
    theProfile.WriteInt("capwidth", "method", 0);
    theProfile.WriteString("capwidth", "pointonrise", "0.7");
    int32_t shown = -9;
    double level = -9;
    script.answerDialog<CCapWidthMethodDlg>([&](CCapWidthMethodDlg& d) {
        shown = d.m_method;
        level = d.m_level;
        d.m_method = 0;
        d.m_level = 0.3;
    });
    trigger(ID_CAP_WIDTH_METHOD);
    EXPECT_EQ(shown, 2); // 0 is outer edge detection
    EXPECT_EQ(level, 0.7);
    EXPECT_EQ(loadCapWidthSettings(), (CapWidthSettings{1, 0.3}));
    // Cancel stores nothing.
    script.cancelDialog<CCapWidthMethodDlg>();
    frame->SendCommand(ID_CAP_WIDTH_METHOD);
    EXPECT_EQ(loadCapWidthSettings(), (CapWidthSettings{1, 0.3}));
}

TEST_F(MeasureCommands, MeasureLoopsFillsTheNailfoldListAndTheTable) {
    // From inside the loop straight up across the apex.
    addLine(CPoint(100, 100), CPoint(100, 20));
    image->CurrentList().current = -1;
    trigger(ID_MEASURE_LOOPS);
    EXPECT_TRUE(script.dialogsShown.empty());
    ASSERT_NE(app->context().loopResults, nullptr);
    EXPECT_EQ(app->context().loopResults->GetTitle(), "Nailfold Capillary loop measurements");
    EXPECT_EQ(app->context().loopResults->ColumnCount(), 12);
    EXPECT_EQ(app->context().loopResults->RowCount(), 2);
    const std::string label = image->CurrentList().GetAt(0)->label;
    EXPECT_EQ(std::count(label.begin(), label.end(), '\n'), 2) << label;
    // The loop's outline and the line through its position; one loop has no fitted line.
    const CDimList& nailfold = image->List(3);
    ASSERT_EQ(nailfold.GetCount(), 2);
    const std::vector<CPoint>& outline = nailfold.GetAt(0)->points;
    ASSERT_EQ(outline.size(), 3u);
    EXPECT_NEAR(outline[0].y, 56, 2); // the apex's outer edge
    EXPECT_NEAR(outline[1].x, 140, 2);
    EXPECT_NEAR(outline[2].x, 60, 2);
    EXPECT_EQ(nailfold.GetAt(1)->pointCount(), 1);
    EXPECT_NEAR(nailfold.GetAt(1)->points[0].y, 60, 2);
    EXPECT_EQ(image->GetCurrentListIndex(), 0);

    // The highlighted line alone asks for each of its three widths.
    view().tools().currentDim = 0;
    for (int i = 0; i < 3; ++i)
        script.acceptDialog<CResultPromptDlg>();
    trigger(ID_MEASURE_LOOPS);
    EXPECT_EQ(script.dialogCount<CResultPromptDlg>(), 3);
    EXPECT_EQ(image->CurrentList().GetAt(0)->label, label);
    EXPECT_EQ(app->context().loopResults->RowCount(), 4);
    EXPECT_EQ(image->List(3).GetCount(), 2);
    EXPECT_EQ(view().tools().currentDim, 0);
    EXPECT_EQ(image->CurrentList().current, -1);

    // With the Nailfold list current the lines would be emptied away: refused.
    image->SetCurrentListIndex(3);
    frame->SendCommand(ID_MEASURE_LOOPS);
    EXPECT_TRUE(script.shown("Nailfold"));
    EXPECT_EQ(image->List(3).GetCount(), 2);
    EXPECT_EQ(app->context().loopResults->RowCount(), 4);
}

// The widths and the loops are written into their tables after each line brought its image
// forward: the table comes over the image at the end, restored and active, also when it was
// left minimised behind it.
TEST_F(MeasureCommands, TheTablesComeForwardOverTheImageMeasured) {
    setViewFactory(
        results, *frame,
        [](CDocument& doc) -> CViewQt* { return new CResultView(dynamic_cast<CResultDoc&>(doc)); },
        [] { return new CMDIResultsChildWnd; });
    addLine(CPoint(100, 100), CPoint(100, 20)); // from inside the loop up across the apex
    image->CurrentList().current = -1;
    auto* imageWindow = image->views().front()->GetParentFrame();
    struct Case {
        const char* what;
        unsigned command;
        CResultDoc* AppContext::*table;
    };
    for (const Case& c : {Case{"widths", ID_FIND_CAPILLARY_WIDTH, &AppContext::diameterResults},
                          Case{"loops", ID_MEASURE_LOOPS, &AppContext::loopResults}}) {
        for (bool minimised : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (minimised ? ", the table minimised" : ", a new table"));
            if (minimised) {
                CResultDoc* open = app->context().*c.table;
                ASSERT_NE(open, nullptr);
                dynamic_cast<QWidget*>(open->views().front()->GetParentFrame())->showMinimized();
            }
            imageWindow->ActivateFrame();
            processFor(0);
            ASSERT_EQ(frame->MDIGetActive(), imageWindow);
            trigger(c.command);
            processFor(0);
            CResultDoc* table = app->context().*c.table;
            ASSERT_NE(table, nullptr);
            ASSERT_GT(table->RowCount(), 0);
            ASSERT_FALSE(table->views().empty());
            CFrameWnd* tableFrame = table->views().front()->GetParentFrame();
            EXPECT_EQ(frame->MDIGetActive(), tableFrame);
            auto* tableWindow = dynamic_cast<QWidget*>(tableFrame);
            ASSERT_NE(tableWindow, nullptr);
            EXPECT_TRUE(tableWindow->isVisible());
            EXPECT_FALSE(tableWindow->isMinimized());
        }
    }
}

TEST_F(MeasureCommands, TheMethodDialogOnQt) {
    registerCapWidthMethodDialog();
    CCapWidthMethodDlg data;
    data.m_method = 1;
    data.m_level = 0.9;
    const int result = runModalDialog(data, [&](QDialog& dialog) {
        auto* edge = dialog.findChild<QRadioButton*>("method1");
        ASSERT_NE(edge, nullptr);
        EXPECT_TRUE(edge->isChecked());
        EXPECT_EQ(edge->text(), "edge detection");
        auto* level = dialog.findChild<QLineEdit*>("level");
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->text(), "0.9");
        // A level above 1 is refused and the dialog stays.
        level->setText("1.5");
        QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        ok->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(script.shown("between 0 and 1"));
        dialog.findChild<QRadioButton*>("method2")->click();
        level->setText("0.25");
        ok->click();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(data.m_method, 2);
    EXPECT_EQ(data.m_level, 0.25);
}

} // namespace
