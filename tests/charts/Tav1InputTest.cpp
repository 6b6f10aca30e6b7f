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
    Tav1Input tav1;
    AppContext context;
    context.tav1 = &tav1;
    ITav1Input* input = context.tav1;
    EXPECT_FALSE(input->isOpen());
    EXPECT_FALSE(input->deliverBlock()) << "nothing before init";
    ASSERT_TRUE(input->init(1));
    EXPECT_TRUE(input->isOpen());
    ASSERT_NE(tav1CaptureOf(context), nullptr);
    EXPECT_TRUE(tav1CaptureOf(context)->isSynthetic());
    EXPECT_DOUBLE_EQ(tav1CaptureOf(context)->blockRate, 23.4375);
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
    Tav1Input tav1;
    AppContext context;
    context.tav1 = &tav1;
    ITav1Input* input = context.tav1;
    input->sendcommand(7);
    EXPECT_FALSE(log.contains("B007"));
    ASSERT_TRUE(input->init(1));
    input->sendcommand(255);
    input->sendcommand(1);
    EXPECT_TRUE(log.contains("B255\r\nB001\r\n")) << log.text();
    input->exit();
}

// Each context reaches the input installed in it, and only that one: a test's double is no
// sound-card input, and a second program's input is its own.
TEST(Tav1Input, AContextReachesTheInputInstalledInIt) {
    ScopedProfile profile;
    theProfile.WriteString("synthetic doppler", "always", "1");
    Tav1Input first, second;
    AppContext one, other, none;
    one.tav1 = &first;
    other.tav1 = &second;
    EXPECT_EQ(tav1InputOf(one), &first);
    EXPECT_EQ(tav1InputOf(other), &second);
    EXPECT_EQ(tav1InputOf(none), nullptr);
    ASSERT_TRUE(first.init(1));
    EXPECT_NE(tav1CaptureOf(one), nullptr);
    EXPECT_EQ(tav1CaptureOf(other), nullptr) << "the other input was never opened";
    first.exit();
}
