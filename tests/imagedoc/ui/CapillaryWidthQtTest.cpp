// Capillary widths and nailfold loops through the image window: Tools > Find capillary
// width, the capillary width method and the measure-loops button reach the view over the
// main frame's command route, and the method dialog on Qt.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "imagecore/ZZimage.h"
#include "imagedoc/CapillaryWidth.h"
#include "imagedoc/ZBasicDoc.h"
#include "imagedoc/ui/CapWidthMethodDlgQt.h"
#include "imagedoc/ui/ZBasicView.h"
#include "platform/framework/StringTable.h"
#include "shell/Neighbours.h"
#include "shell/ResultDoc.h"
#include "shell/ResultOpeners.h"
#include "shell/ResultPromptDlg.h"
#include "support/ImageWindowFixture.h"
#include "support/LiveChartDouble.h"
#include "support/ModalDialog.h"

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

class MeasureCommands : public ImageWindowFixture {
protected:
    void SetUp() override {
        ImageWindowFixture::SetUp();
        theResultsTemplate = &results;
        image = dynamic_cast<ZBasicDoc*>(theImageTemplate->OpenDocumentFile(std::string()));
        ASSERT_NE(image, nullptr);
        image->m_image = hairpinImage();
        theGreyLevelDoc = &profile;
        processFor(0);
    }
    void TearDown() override {
        for (CResultDoc** table : {&theDiameterResults, &theLoopResults})
            if (*table != nullptr) {
                (*table)->SetModifiedFlag(false);
                (*table)->OnCloseDocument();
            }
        theResultsTemplate = nullptr;
        theGreyLevelDoc = nullptr;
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
    ASSERT_NE(theDiameterResults, nullptr);
    EXPECT_EQ(theDiameterResults->GetTitle(), "Diameter Calculation Results");
    ASSERT_EQ(theDiameterResults->ColumnCount(), 4);
    ASSERT_EQ(theDiameterResults->RowCount(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string label = image->CurrentList().GetAt(i)->label;
        ASSERT_EQ(label.substr(0, 2), "w=");
        EXPECT_NEAR(std::stod(label.substr(2)), 8.0, 1.0);
        EXPECT_EQ(label.substr(label.size() - 7), " pixel ");
    }
    EXPECT_TRUE(image->IsModified());
    EXPECT_EQ(image->CurrentList().current, -1);

    // The current line alone, with the prompt: rejected, it keeps no label and adds no row.
    image->CurrentList().current = 1;
    script.dialogs.push_back([](DialogData& data) {
        EXPECT_NE(dynamic_cast<CResultPromptDlg*>(&data), nullptr);
        return CResultPromptDlg::IDREJECT;
    });
    frame->SendCommand(ID_FIND_CAPILLARY_WIDTH);
    EXPECT_EQ(script.dialogCount<CResultPromptDlg>(), 1);
    EXPECT_EQ(image->CurrentList().GetAt(1)->label, "");
    EXPECT_NE(image->CurrentList().GetAt(0)->label, "");
    EXPECT_EQ(theDiameterResults->RowCount(), 2);
    EXPECT_EQ(image->CurrentList().current, 1);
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
    theGreyLevelDoc = nullptr;
    ASSERT_EQ(theProfileTemplate, nullptr);
    text.clear();
    EXPECT_EQ(view->MeasureCapillaryWidth(image->CurrentList().GetAt(i), &text, &width, true), 0);
    EXPECT_EQ(text, "");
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
    ASSERT_NE(theLoopResults, nullptr);
    EXPECT_EQ(theLoopResults->GetTitle(), "Nailfold Capillary loop measurements");
    EXPECT_EQ(theLoopResults->ColumnCount(), 12);
    EXPECT_EQ(theLoopResults->RowCount(), 2);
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

    // The current line alone asks for each of its three widths.
    image->CurrentList().current = 0;
    for (int i = 0; i < 3; ++i)
        script.acceptDialog<CResultPromptDlg>();
    trigger(ID_MEASURE_LOOPS);
    EXPECT_EQ(script.dialogCount<CResultPromptDlg>(), 3);
    EXPECT_EQ(image->CurrentList().GetAt(0)->label, label);
    EXPECT_EQ(theLoopResults->RowCount(), 4);
    EXPECT_EQ(image->List(3).GetCount(), 2);
    EXPECT_EQ(image->CurrentList().current, 0);

    // With the Nailfold list current the lines would be emptied away: refused.
    image->SetCurrentListIndex(3);
    frame->SendCommand(ID_MEASURE_LOOPS);
    EXPECT_TRUE(script.shown("Nailfold"));
    EXPECT_EQ(image->List(3).GetCount(), 2);
    EXPECT_EQ(theLoopResults->RowCount(), 4);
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
