// The real program started with the instrument switched on writes no more to standard
// error than a start without it: what the audio libraries say while the sound input is
// probed goes to the log in one line, beside the device taken.

#include <gtest/gtest.h>

#include <string>

#include "support/AviExportTestSupport.h"
#include "support/BatchProgramFixture.h"
#include "support/InContext.h"
#include "video/DynaCapDoc.h"

namespace {

class BatchStartStderr : public BatchProgramFixture {};

TEST_F(BatchStartStderr, TheInstrumentsSoundProbingStaysOffStandardError) {
    const std::string program = prepareProgram();
    if (program.empty()) GTEST_SKIP() << "the program is not built beside this test";
    {
        InContext<CDynaCapDoc> doc;
        ASSERT_TRUE(doc.OnNewDocument());
        fillSequence(*doc.Movie(), 3, 16, 8);
        doc.UpdateCurrentImage();
        doc.m_fps = 25.0;
        ASSERT_TRUE(doc.OnSaveDocument(dir.file("data/seq.dvt")));
    }
    const std::string settings = dir.read("prog/vantrel.ini").value_or("");
    ASSERT_NE(settings.find("tavEN=0\n"), std::string::npos);

    // A short start that ends by itself, without the instrument and then with it.
    std::string errors[2], programLog;
    for (int tav : {0, 1}) {
        std::string s = settings;
        s.replace(s.find("tavEN=0\n"), 8, "tavEN=" + std::to_string(tav) + "\n");
        dir.write("prog/vantrel.ini", s);
        dir.write("prog/vantrel.log", "");
        const process::RunResult run = runBatch(program, {"/a", dir.file("data/seq.dvt")});
        ASSERT_TRUE(run.started) << run.error;
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0) << "tavEN=" << tav;
        errors[tav] = dir.read("err.txt").value_or("");
        programLog = dir.read("prog/vantrel.log").value_or("");
    }
    EXPECT_EQ(errors[1], errors[0]) << "what the start with the instrument added to standard error";
    EXPECT_NE(programLog.find("TAV1::init()"), std::string::npos) << "the sound input was opened\n"
                                                                  << programLog;
    EXPECT_NE(programLog.find(" audio device"), std::string::npos) << "the devices found\n" << programLog;
    EXPECT_TRUE(programLog.find("sound: using the sound card's default input\n") != std::string::npos ||
                programLog.find("sound: no sound card input") != std::string::npos)
        << "the choice\n"
        << programLog;
}

} // namespace
