// The Magnification dialog's data and handlers over the table in the settings file: rows,
// the current default, and what each button does with and without a selected row.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "imagedoc/MagTable.h"
#include "imagedoc/MagnificationDlg.h"
#include "support/ScopedProfile.h"
#include "support/ScriptedUi.h"

namespace {

// Local time is UTC for the life of the object.
class ScopedUtc {
public:
    // Keeps any TZ value, then sets UTC and calls tzset so that DateText's expected strings hold
    // on any machine.
    ScopedUtc() {
        if (const char* tz = std::getenv("TZ")) m_saved = tz;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    // Puts back the saved TZ, or unsets it when there was none, and calls tzset again so the
    // change takes effect.
    ~ScopedUtc() {
        if (m_saved)
            ::setenv("TZ", m_saved->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was unset, which the destructor must tell apart from a set but empty value.
    std::optional<std::string> m_saved;
};

// dlg is declared after the installed UI, so it is built with the scripted UI already in place.
class MagnificationDlgTest : public ::testing::Test {
protected:
    // Current seconds since the epoch as unsigned, used to bracket the dates the dialog stamps.
    unsigned now() const { return unsigned(std::time(nullptr)); }

    ScopedProfile profile;
    ScriptedUi user;
    ScopedUi installed{user};
    CMagnificationDlg dlg;
};

TEST_F(MagnificationDlgTest, RowsAreColumnsOfScalesNameAndDate) {
    ScopedUtc utc;
    // The long form: weekday and month in words, the day without a leading zero.
    EXPECT_EQ(CMagnificationDlg::DateText(0), "Thursday, January 1, 1970, 00:00:00");
    EXPECT_EQ(CMagnificationDlg::DateText(1700000000), "Tuesday, November 14, 2023, 22:13:20");
    EXPECT_EQ(CMagnificationDlg::Row(1.5, 22.25, "x10", 86400),
              "   1.500   22.250 x10                       Friday, January 2, 1970, 00:00:00");
    EXPECT_EQ(CMagnificationDlg::Row(-1234.5678, 0.0004, std::string(30, 'n'), 0),
              "-1234.568    0.000 " + std::string(30, 'n') + " Thursday, January 1, 1970, 00:00:00");
}

// With no entries and no saved default, init gives no rows and a default row of 1, 1, "default",
// 0. The date text comes from the m_date set before init.
TEST_F(MagnificationDlgTest, EmptyTableShowsNoRowsAndTheDefaultsOfTheDefault) {
    dlg.m_date = 86400;
    EXPECT_TRUE(dlg.OnInitDialog());
    EXPECT_TRUE(dlg.m_rows.empty());
    EXPECT_EQ(dlg.m_defaultRow.rfind("   1.000    1.000 default                   ", 0), 0u)
        << dlg.m_defaultRow;
    EXPECT_EQ(dlg.m_defaultRow, CMagnificationDlg::Row(1, 1, "default", 0));
    EXPECT_EQ(dlg.m_dateText, CMagnificationDlg::DateText(86400));
}

// Init lists only live entries in table order, shows the saved default, and starts with no row
// selected (-1).
TEST_F(MagnificationDlgTest, InitListsTheTableInOrder) {
    AddMag(1, 2, "first", 10);
    AddMag(3, 4, "second", 20);
    AddMag(5, 6, "third", 30);
    RemoveMag(1);
    SaveDefaultMag(7, 8, "standard", 40);
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.m_rows, (std::vector<std::string>{CMagnificationDlg::Row(1, 2, "first", 10),
                                                    CMagnificationDlg::Row(5, 6, "third", 30)}));
    EXPECT_EQ(dlg.m_defaultRow, CMagnificationDlg::Row(7, 8, "standard", 40));
    EXPECT_EQ(dlg.m_selected, -1);
}

// Editing the x scale restamps m_date with the current time and refreshes its text. Reading the
// clock before and after the call bounds the stamp.
TEST_F(MagnificationDlgTest, EditingTheXScaleDatesTheSetNow) {
    dlg.m_date = 5;
    dlg.OnInitDialog();
    const unsigned before = now();
    dlg.OnChangeXScale();
    EXPECT_GE(dlg.m_date, before);
    EXPECT_LE(dlg.m_date, now());
    EXPECT_EQ(dlg.m_dateText, CMagnificationDlg::DateText(dlg.m_date));
}

// OnAdd stores the fields as a new entry dated now, then rebuilds m_rows from the table.
TEST_F(MagnificationDlgTest, AddStoresTheFieldsDatedNowAndRefillsTheList) {
    dlg.OnInitDialog();
    dlg.m_xscale = 0.75;
    dlg.m_yscale = 0.5;
    dlg.m_name = "Objective 20x";
    const unsigned before = now();
    dlg.OnAdd();
    EXPECT_GE(dlg.m_date, before);
    EXPECT_LE(dlg.m_date, now());
    EXPECT_EQ(dlg.m_dateText, CMagnificationDlg::DateText(dlg.m_date));
    ASSERT_EQ(dlg.m_rows.size(), 1u);
    EXPECT_EQ(dlg.m_rows[0], CMagnificationDlg::Row(0.75, 0.5, "Objective 20x", dlg.m_date));
    double x = 0, y = 0;
    std::string name;
    unsigned date = 0;
    ASSERT_TRUE(GetMag(0, &x, &y, &name, &date));
    EXPECT_EQ(x, 0.75);
    EXPECT_EQ(name, "Objective 20x");
    EXPECT_EQ(date, dlg.m_date);
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(MagnificationDlgTest, AddRefusesScalesNoImageCouldUse) {
    dlg.OnInitDialog();
    // Zero, negative and NaN x scales each add nothing, make validate return a reason and show one
    // message, so three messages in all.
    for (double bad : {0.0, -1.0, std::nan("")}) {
        dlg.m_xscale = bad;
        dlg.OnAdd();
        EXPECT_EQ(GetMagCount(), 0) << bad;
        EXPECT_TRUE(dlg.validate().has_value()) << bad;
    }
    EXPECT_EQ(user.messages.size(), 3u);
    dlg.m_xscale = 2;
    EXPECT_FALSE(dlg.validate().has_value());
}

// Each button does nothing without a selected row; with one it acts on that table position.
TEST_F(MagnificationDlgTest, ButtonsActOnTheSelectedRow) {
    AddMag(1, 2, "first", 10);
    AddMag(3, 4, "second", 20);
    // These values stand for the image's own fields, so the checks show which buttons overwrite
    // them.
    dlg.m_xscale = 9;
    dlg.m_yscale = 9;
    dlg.m_name = "image";
    dlg.m_date = 99;
    dlg.OnInitDialog();
    const std::string defaultRow = dlg.m_defaultRow;
    const std::string file = profile.text();

    // After init m_selected is -1, so select, set default and remove change neither the fields,
    // the default row, the rows nor the file.
    dlg.OnSelect();
    dlg.OnSetDefault();
    dlg.OnRemove();
    EXPECT_EQ(dlg.m_xscale, 9.0);
    EXPECT_EQ(dlg.m_name, "image");
    EXPECT_EQ(dlg.m_defaultRow, defaultRow);
    EXPECT_EQ(dlg.m_rows.size(), 2u);
    EXPECT_EQ(profile.text(), file);

    // Index 1 is the second live entry, "second".
    dlg.m_selected = 1;
    dlg.OnSetDefault();
    EXPECT_EQ(dlg.m_defaultRow, CMagnificationDlg::Row(3, 4, "second", 20));
    EXPECT_EQ(dlg.m_name, "image") << "the image's own fields stay";

    // OnSelect copies the selected entry into every field, including the date and its text.
    dlg.OnSelect();
    EXPECT_EQ(dlg.m_xscale, 3.0);
    EXPECT_EQ(dlg.m_yscale, 4.0);
    EXPECT_EQ(dlg.m_name, "second");
    EXPECT_EQ(dlg.m_date, 20u);
    EXPECT_EQ(dlg.m_dateText, CMagnificationDlg::DateText(20));

    dlg.m_selected = 0;
    // Removing index 0 rebuilds the rows from the table and sets the selection back to -1.
    dlg.OnRemove();
    EXPECT_EQ(dlg.m_rows, std::vector<std::string>{CMagnificationDlg::Row(3, 4, "second", 20)});
    EXPECT_EQ(dlg.m_selected, -1);
    EXPECT_EQ(GetMagCount(), 1);
    EXPECT_TRUE(user.messages.empty());
}

} // namespace
