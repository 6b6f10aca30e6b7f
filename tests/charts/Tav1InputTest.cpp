#include "charts/Tav1Input.h"

#include <gtest/gtest.h>

#include "platform/sound/Ctav1.h"
#include "shell/Neighbours.h"
#include "support/LogCapture.h"
#include "support/ScopedProfile.h"

// The shell's input opens the device the settings choose at its init, and says which.
TEST(Tav1Input, TheSettingsCanAskForTheSyntheticSource) {
    LogCapture log;
    ScopedProfile profile;
    theProfile.WriteString("synthetic doppler", "always", "1");
    installTav1Input();
    ASSERT_NE(theTav1, nullptr);
    EXPECT_FALSE(theTav1->isOpen());
    EXPECT_FALSE(theTav1->deliverBlock()) << "nothing before init";
    ASSERT_TRUE(theTav1->init(1));
    EXPECT_TRUE(theTav1->isOpen());
    ASSERT_NE(tav1Capture(), nullptr);
    EXPECT_TRUE(tav1Capture()->isSynthetic());
    EXPECT_DOUBLE_EQ(tav1Capture()->blockRate, 23.4375);
    EXPECT_TRUE(log.contains("sound: the settings ask for the synthetic Doppler signal"));
    EXPECT_TRUE(log.contains("TAV1::init() [SC]\n"));
    EXPECT_TRUE(theTav1->exit());
    EXPECT_FALSE(theTav1->isOpen()) << "closed after exit";
}

// A command to the instrument is written to the log as the instrument would be sent it, once
// the input is made; before that there is nothing to send it to.
TEST(Tav1Input, CommandsGoToTheLogOnceTheInputIsMade) {
    LogCapture log;
    ScopedProfile profile;
    theProfile.WriteString("synthetic doppler", "always", "1");
    closeTav1Input();
    installTav1Input();
    theTav1->sendcommand(7);
    EXPECT_FALSE(log.contains("B007"));
    ASSERT_TRUE(theTav1->init(1));
    theTav1->sendcommand(255);
    theTav1->sendcommand(1);
    EXPECT_TRUE(log.contains("B255\r\nB001\r\n")) << log.text();
    theTav1->exit();
}
