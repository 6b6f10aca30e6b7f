// The batch runs "/m path" (movement correction without display) and "/P path" (the
// panoramic run) of the real program over a jittered sequence of the synthetic camera:
// each corrects every frame to its known offset within a pixel, saves the video and
// ends by itself; a video that is not there ends the run with a failure, unattended.

#include <gtest/gtest.h>

#include <string>

#include "support/BatchProgramFixture.h"
#include "support/InContext.h"
#include "support/JitteredSequence.h"
#include "video/DynaCapDoc.h"

namespace {

class BatchAmc : public BatchProgramFixture {
protected:
    void saveJittered(const std::string& name) {
        InContext<CDynaCapDoc> doc;
        ASSERT_TRUE(doc.OnNewDocument());
        truth = fillJitteredMovie(*doc.Movie(), 16, 1024, 768, 8.0);
        doc.UpdateCurrentImage();
        ASSERT_TRUE(doc.OnSaveDocument(dir.file(name)));
    }
    // Runs the program with the switch over a saved jittered sequence and checks the video
    // it saved.
    void correctsSavesAndEnds(const char* sw) {
        const std::string program = prepareProgram();
        if (program.empty()) GTEST_SKIP() << "the program is not built beside this test";
        saveJittered("data/seq.dvt");

        const process::RunResult run = runBatch(program, {sw, dir.file("data/seq.dvt")});

        const std::string programLog = dir.read("prog/vantrel.log").value_or("");
        ASSERT_TRUE(run.started) << run.error;
        EXPECT_FALSE(run.timedOut) << "the program did not end by itself\n" << programLog;
        EXPECT_EQ(run.signal, 0) << dir.read("err.txt").value_or("");
        EXPECT_EQ(run.exitCode, 0) << dir.read("err.txt").value_or("");
        EXPECT_NE(programLog.find(" initAMC done\n"), std::string::npos) << programLog;

        InContext<CDynaCapDoc> saved;
        ASSERT_TRUE(saved.OnOpenDocument(dir.file("data/seq.dvt")));
        EXPECT_LE(largestOffsetError(storedOffsets(*saved.Movie()), truth), 1);
    }
    std::vector<CPoint> truth;
};

TEST_F(BatchAmc, WithoutDisplayCorrectsSavesAndEnds) {
    correctsSavesAndEnds("/m");
}

TEST_F(BatchAmc, PanoramicCorrectsSavesAndEnds) {
    correctsSavesAndEnds("/P");
}

TEST_F(BatchAmc, AMissingVideoEndsTheRunWithAFailure) {
    const std::string program = prepareProgram();
    if (program.empty()) GTEST_SKIP() << "the program is not built beside this test";
    for (const char* sw : {"/m", "/P"}) {
        const process::RunResult run = runBatch(program, {sw, dir.file("data/none.dvt")});
        const std::string errors = dir.read("err.txt").value_or("");
        ASSERT_TRUE(run.started) << run.error;
        EXPECT_FALSE(run.timedOut) << sw << ": the program waited\n"
                                   << dir.read("prog/vantrel.log").value_or("");
        EXPECT_EQ(run.signal, 0) << errors;
        EXPECT_NE(run.exitCode, 0) << sw;
        EXPECT_NE(errors.find("none.dvt"), std::string::npos) << errors;
    }
}

} // namespace
