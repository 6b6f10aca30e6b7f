#include "charts/Tav1Input.h"

#include <gtest/gtest.h>

#include "platform/sound/Ctav1.h"
#include "shell/AppContext.h"
#include "shell/Neighbours.h"
#include "support/LogCapture.h"
#include "support/ScopedProfile.h"

// The shell's input opens the device the settings choose at its init, and says which.
TEST(Tav1Input, TheSettingsCanAskForTheSyntheticSource) {
    LogCapture log;
    ScopedProfile profile;
    theProfile.WriteString("synthetic doppler", "always", "1");
    AppContext context;
    installTav1Input(context);
    ITav1Input* input = context.tav1;
    ASSERT_NE(input, nullptr);
    EXPECT_FALSE(input->isOpen());
    EXPECT_FALSE(input->deliverBlock()) << "nothing before init";
    ASSERT_TRUE(input->init(1));
    EXPECT_TRUE(input->isOpen());
    ASSERT_NE(tav1Capture(), nullptr);
    EXPECT_TRUE(tav1Capture()->isSynthetic());
    EXPECT_DOUBLE_EQ(tav1Capture()->blockRate, 23.4375);
    EXPECT_TRUE(log.contains("sound: the settings ask for the synthetic Doppler signal"));
    EXPECT_TRUE(log.contains("TAV1::init() [SC]\n"));
    EXPECT_TRUE(input->exit());
    EXPECT_FALSE(input->isOpen()) << "closed after exit";
}

// A command to the instrument is written to the log as the instrument would be sent it, once
// the input is made; before that there is nothing to send it to.
TEST(Tav1Input, CommandsGoToTheLogOnceTheInputIsMade) {
    LogCapture log;
    ScopedProfile profile;
    theProfile.WriteString("synthetic doppler", "always", "1");
    closeTav1Input();
    AppContext context;
    installTav1Input(context);
    ITav1Input* input = context.tav1;
    input->sendcommand(7);
    EXPECT_FALSE(log.contains("B007"));
    ASSERT_TRUE(input->init(1));
    input->sendcommand(255);
    input->sendcommand(1);
    EXPECT_TRUE(log.contains("B255\r\nB001\r\n")) << log.text();
    input->exit();
}
