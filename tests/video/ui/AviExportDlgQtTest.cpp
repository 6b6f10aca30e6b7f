// "Export as AVI" on Qt, run through QtUi as the document runs it: "Recalculate rate"
// divides the base rate by the step typed and shows it, refuses what is no step with
// its message, and OK hands back rate and step only when both lie between 1 and 60.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "support/ModalDialog.h"
#include "support/QtTestEnvironment.h"
#include "support/ScriptedUi.h"
#include "video/DynaCapDlgs.h"
#include "video/ui/DynamicViews.h"

namespace {

QLineEdit* edit(QDialog& d, const char* name) {
    return d.findChild<QLineEdit*>(QString::fromLatin1(name));
}

class AviExportDialog : public ::testing::Test {
protected:
    AviExportDialog() { registerDynamicViews(); }
    ScriptedUi user;
    ScopedUi installed{user};
};

TEST_F(AviExportDialog, RecalculateRateShowsTheBaseRateOverTheStepTyped) {
    CAviExportDlg data;
    data.m_rate = 30;
    const int code = runModalDialog(data, [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "Export as AVI");
        std::set<std::string> labels;
        for (auto* l : d.findChildren<QLabel*>())
            labels.insert(l->text().toStdString());
        for (const char* text : {"Playback rate", "images/second", "Save every:", "image"})
            EXPECT_TRUE(labels.count(text)) << text;
        QLineEdit* rate = edit(d, "rate");
        QLineEdit* step = edit(d, "step");
        auto* recalculate = d.findChild<QPushButton*>(QStringLiteral("recalculate"));
        ASSERT_TRUE(rate && step && recalculate);
        EXPECT_EQ(recalculate->text().toStdString(), "Recalculate rate");
        EXPECT_EQ(rate->text().toStdString(), "30");
        EXPECT_EQ(step->text().toStdString(), "1");

        struct Press {
            const char* step;
            const char* rateShown;
            const char* message; // empty: none
        };
        const Press presses[] = {
            {"3", "10", ""},
            {"2", "15", ""}, // the base rate stays 30
            {"two", "15", "Please enter an integer."},
            {"0", "15", "Please enter an integer between 1 and 60."},
            {"5", "6", ""},
        };
        for (const Press& p : presses) {
            user.messages.clear();
            step->setText(QString::fromLatin1(p.step));
            recalculate->click();
            EXPECT_EQ(rate->text().toStdString(), p.rateShown) << p.step;
            EXPECT_EQ(user.lastMessage(), p.message) << p.step;
        }
        EXPECT_EQ(data.m_rate, 30) << "pressing the button is no OK";

        step->setText(QStringLiteral("61"));
        d.accept();
        EXPECT_EQ(user.lastMessage(), "Please enter an integer between 1 and 60.");
        EXPECT_TRUE(d.isVisible());
        step->setText(QStringLiteral("5"));
        d.accept();
    });
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(data.m_rate, 6);
    EXPECT_EQ(data.m_step, 5);
}

} // namespace
