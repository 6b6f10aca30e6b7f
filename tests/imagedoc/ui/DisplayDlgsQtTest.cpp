// The display settings on screen: the "RGB weighting" dialog run through QtUi as the
// document runs it, and an image view repainting in the new palette, zero-as-black and
// levels when the commands come to it from the menu.

#include <gtest/gtest.h>

#include <functional>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>

#include "imagecore/ZZimage.h"
#include "imagedoc/RgbWeightingDlg.h"
#include "imagedoc/ZBasicDoc.h"
#include "imagedoc/ui/DisplayDlgsQt.h"
#include "imagedoc/ui/ZBasicView.h"
#include "shell/AppContext.h"
#include "shell/res/commands.h"
#include "support/ModalDialog.h"
#include "support/QtEventLoop.h"
#include "support/QtTestEnvironment.h"
#include "support/ScriptedUi.h"
#include "support/ZBasicDocTestSupport.h"

namespace {

QLineEdit* editOf(QDialog& d, const char* name) {
    auto* e = d.findChild<QLineEdit*>(QString::fromLatin1(name));
    EXPECT_NE(e, nullptr) << name;
    return e;
}

} // namespace

TEST(DisplayDlgsQt, RgbWeightingShowsTheWeightsRefusesNoNumberAndTakesThemAsTyped) {
    registerDisplayDialogs();
    ScriptedUi user;
    ScopedUi installed{user};
    CRgbWeightingDlg data;
    data.m_red = 0.299;
    data.m_green = 0.587;
    data.m_blue = 0.114;

    const int cancelled = runModalDialog(data, [](QDialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "RGB weighting");
        QStringList labels;
        for (auto* l : d.findChildren<QLabel*>())
            labels << l->text();
        for (const char* text : {"&Red weighting", "&Green weighting", "&Blue weighting"})
            EXPECT_TRUE(labels.contains(QString::fromLatin1(text))) << text;
        EXPECT_EQ(editOf(d, "red")->text().toStdString(), "0.299");
        EXPECT_EQ(editOf(d, "green")->text().toStdString(), "0.587");
        EXPECT_EQ(editOf(d, "blue")->text().toStdString(), "0.114");
        editOf(d, "red")->setText(QStringLiteral("1"));
        d.reject();
    });
    EXPECT_EQ(cancelled, IDCANCEL);
    EXPECT_DOUBLE_EQ(data.m_red, 0.299);

    const int accepted = runModalDialog(data, [&](QDialog& d) {
        editOf(d, "red")->setText(QStringLiteral("1.5"));
        editOf(d, "green")->setText(QStringLiteral("lots"));
        d.accept();
        EXPECT_EQ(user.lastMessage(), "Please enter a number.");
        EXPECT_TRUE(d.isVisible());
        EXPECT_DOUBLE_EQ(data.m_red, 0.299) << "a refused field takes nothing";
        editOf(d, "green")->setText(QStringLiteral("-0.5"));
        d.accept();
    });
    EXPECT_EQ(accepted, IDOK);
    EXPECT_DOUBLE_EQ(data.m_red, 1.5);
    EXPECT_DOUBLE_EQ(data.m_green, -0.5);
    EXPECT_DOUBLE_EQ(data.m_blue, 0.114);
    EXPECT_EQ(user.messages.size(), 1u);
}

// The commands reach the document through the view, and the view paints the result.
TEST(DisplayDlgsQt, TheViewRepaintsInThePaletteAndLevelsTheCommandsChoose) {
    ScopedProfile profile;
    ScriptedUi script;
    ScopedUi installed{script};
    AppContext context;
    context.displayContrast.autoContrast = false;
    ZBasicDoc doc;
    doc.SetContext(&context);
    doc.m_bAutoDelete = false;
    doc.m_image = patternImage(40, 30);
    doc.m_image->row(5)[5] = 0;
    doc.m_image->row(6)[6] = 200;
    {
        ZBasicView view(doc);
        doc.AddView(&view); // as the window's frame attaches it
        view.resize(41, 31);
        view.show();
        processFor(0);
        auto shot = [&] { return view.grab().toImage().convertToFormat(QImage::Format_RGB32); };
        ASSERT_EQ(shot().pixel(6, 6), qRgb(200, 200, 200));

        ASSERT_TRUE(view.OnCmdMsg(ID_PALETTE_RED, nullptr));
        EXPECT_EQ(shot().pixel(6, 6), qRgb(200, 0, 0));

        // The colour palette starts in blue; zero as black hides that for grey 0 only.
        view.OnCmdMsg(ID_PALETTE_COLOUR, nullptr);
        const QRgb one = shot().pixel(5, 5);
        EXPECT_EQ(one, qRgb(0, 0, 0));
        view.OnCmdMsg(ID_PALETTE_ZERO_BLACK, nullptr);
        EXPECT_EQ(shot().pixel(5, 5), qRgb(0, 0, 255));

        // Back to grey with the stretch on: the bright level moves what grey 200 shows.
        view.OnCmdMsg(ID_PREVIOUS_PALETTE, nullptr);
        ASSERT_EQ(doc.m_paletteIndex, 0);
        view.OnCmdMsg(ID_VIEW_AUTO_ADJUST, nullptr);
        ASSERT_TRUE(context.displayContrast.autoContrast);
        const QRgb stretched = shot().pixel(6, 6);
        for (int i = 0; i < 40; ++i)
            view.OnCmdMsg(ID_DISPLAY_BRIGHTNESS_DOWN, nullptr);
        EXPECT_LT(qGreen(shot().pixel(6, 6)), qGreen(stretched));
    }
}

// The switch and the levels are the program's: a window of another image shows a change
// made through the first one when it next paints, without a command of its own.
TEST(DisplayDlgsQt, AnotherImagesWindowPaintsTheContrastChangedInTheFirst) {
    ScopedProfile profile;
    ScriptedUi script;
    ScopedUi installed{script};
    AppContext context;
    ZBasicDoc first, second;
    for (ZBasicDoc* doc : {&first, &second}) {
        doc->SetContext(&context);
        doc->m_bAutoDelete = false;
        doc->m_image = patternImage(40, 30);
        doc->m_image->row(6)[6] = 100;
    }
    {
        ZBasicView one(first), other(second);
        first.AddView(&one);
        second.AddView(&other);
        for (ZBasicView* view : {&one, &other}) {
            view->resize(41, 31);
            view->show();
        }
        processFor(0);
        auto pixel = [](ZBasicView& view) {
            return view.grab().toImage().convertToFormat(QImage::Format_RGB32).pixel(6, 6);
        };
        auto shot = [&] { return pixel(other); };
        const QRgb stretched = shot();
        ASSERT_NE(stretched, qRgb(100, 100, 100)); // the pattern's levels are stretched

        ASSERT_TRUE(one.OnCmdMsg(ID_VIEW_AUTO_ADJUST, nullptr));
        EXPECT_EQ(shot(), qRgb(100, 100, 100)); // the plain ramp

        ASSERT_TRUE(one.OnCmdMsg(ID_VIEW_AUTO_ADJUST, nullptr));
        EXPECT_EQ(shot(), stretched);
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(one.OnCmdMsg(ID_DISPLAY_DARKNESS_UP, nullptr));
        EXPECT_NE(shot(), stretched); // the moved level reaches it too
        EXPECT_EQ(shot(), pixel(one));
    }
}
