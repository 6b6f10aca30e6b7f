// The tortuosity thresholds in the settings file.

#include <gtest/gtest.h>

#include "imagedoc/DimSettings.h"
#include "support/ScopedProfile.h"

TEST(DimSettings, MissingKeysGiveDefaultsAndValuesRoundTrip) {
    ScopedProfile profile;
    TortuositySettings s;
    // A value that differs from the default shows that loading replaces a field whose key is
    // missing rather than keeping it.
    s.minlength = 3.0;
    loadSettings(tortuositySettingsTable(), s);
    EXPECT_EQ(s, TortuositySettings{});

    theProfile.WriteString("tortuosity", "minangle", "7.5");
    theProfile.WriteInt("tortuosity", "log", 1);
    loadSettings(tortuositySettingsTable(), s);
    EXPECT_DOUBLE_EQ(s.minangle, 7.5);
    EXPECT_TRUE(s.log);

    s.mincurvelength = 12.25;
    // Saving writes every field, so a fresh struct loaded afterwards must equal s in full.
    ASSERT_TRUE(saveSettings(tortuositySettingsTable(), s));
    TortuositySettings back;
    loadSettings(tortuositySettingsTable(), back);
    EXPECT_EQ(back, s);
}
