// The machine's own sound card as the instrument input opens it: what ALSA and JACK say
// while PortAudio probes and opens stays off standard error, and the log says which
// device was taken and why the others were not.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/sound/Ctav1.h"
#include "platform/sound/PortAudioDevice.h"
#include "platform/sound/SyntheticDoppler.h"
#include "support/LogCapture.h"
#include "support/ScopedProfile.h"

using namespace sound;

TEST(SoundCard, ProbingAndOpeningWriteNothingToStandardErrorAndTheLogNamesTheChoice) {
    LogCapture log;
    ScopedProfile profile;
    bool cardInput = false;
    ::testing::internal::CaptureStderr();
    {
        // The start of an instrument input: the device chosen, then the capture opened on it.
        const std::unique_ptr<AudioDevice> device = openSoundDevice();
        Ctav1 tav(*device);
        tav.init(1);
        tav.exit();
        // The card itself, even where the synthetic source stands in for it.
        PortAudioDevice card;
        cardInput = card.hasDefaultInput();
        std::unique_ptr<AudioStream> stream;
        card.openDefaultInput(96000, 2, &stream);
    }
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(errors.empty()) << std::count(errors.begin(), errors.end(), '\n')
                                << " lines on standard error, the first: "
                                << errors.substr(0, errors.find('\n'));

    const std::string text = log.text();
    EXPECT_NE(text.find("sound: "), std::string::npos) << text;
    EXPECT_NE(text.find(" audio device"), std::string::npos) << "how many devices were found\n" << text;
    if (cardInput) {
        EXPECT_NE(text.find(": chosen: the default input\n"), std::string::npos) << text;
        EXPECT_NE(text.find("sound: using the sound card's default input\n"), std::string::npos) << text;
    } else {
        EXPECT_NE(text.find("no default input"), std::string::npos) << text;
        EXPECT_NE(text.find("sound: no sound card input"), std::string::npos) << text;
    }
    EXPECT_EQ(text.find("ALSA lib "), std::string::npos) << "one line a library, not its every complaint";
}
