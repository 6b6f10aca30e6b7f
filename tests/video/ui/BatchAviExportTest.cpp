// The batch run "/a path" of the real program: started offscreen over a video document
// with settings, home and runtime folders of its own, it exports the movie as an
// uncompressed AVI beside it and ends by itself.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/AviExportTestSupport.h"
#include "support/BatchProgramFixture.h"
#include "support/InContext.h"
#include "video/DynaCapDoc.h"

namespace {

constexpr int kWidth = 64, kHeight = 48, kFrames = 30;

class BatchAviExport : public BatchProgramFixture {
protected:
    // A sequence saved as the program saves it: its movie beside the ".dvt".
    void saveSequence(const std::string& name) {
        InContext<CDynaCapDoc> doc;
        ASSERT_TRUE(doc.OnNewDocument());
        fillSequence(*doc.Movie(), kFrames, kWidth, kHeight);
        doc.UpdateCurrentImage();
        doc.m_fps = 12.5;
        ASSERT_TRUE(doc.OnSaveDocument(dir.file(name)));
    }
};

TEST_F(BatchAviExport, ExportsTheMovieBesideItAndEnds) {
    const std::string program = prepareProgram();
    if (program.empty()) GTEST_SKIP() << "the program is not built beside this test";
    saveSequence("data/seq.dvt");
    ASSERT_TRUE(dir.exists("data/seq.mve"));

    const process::RunResult run = runBatch(program, {"/a", dir.file("data/seq.dvt")});

    const std::string programLog = dir.read("prog/vantrel.log").value_or("");
    ASSERT_TRUE(run.started) << run.error;
    EXPECT_FALSE(run.timedOut) << "the program did not end by itself\n" << programLog;
    EXPECT_EQ(run.signal, 0) << dir.read("err.txt").value_or("");
    EXPECT_EQ(run.exitCode, 0) << dir.read("err.txt").value_or("");
    EXPECT_NE(programLog.find("converting " + dir.file("data/seq.mve") + "\n"), std::string::npos)
        << programLog;

    expectSequenceFrames(dir.file("data/seq.mve-export.avi"), everyStep(0, kFrames, 1), kWidth, kHeight);
    const AviVideoHeader header =
        aviVideoHeader(dir.readBytes("data/seq.mve-export.avi").value_or(std::vector<uint8_t>{}));
    EXPECT_EQ(header.rate, 25u);
    EXPECT_EQ(header.scale, 2u) << "12.5 frames a second, as recorded";
    EXPECT_EQ(header.length, unsigned(kFrames));
}

// A batch export of a video whose movie is gone waits for nobody (no message box, no file
// dialog) and ends with a failing status.
TEST_F(BatchAviExport, AMissingMovieEndsTheRunUnattendedWithAFailure) {
    const std::string program = prepareProgram();
    if (program.empty()) GTEST_SKIP() << "the program is not built beside this test";
    saveSequence("data/seq.dvt");
    ASSERT_EQ(::unlink(dir.file("data/seq.mve").c_str()), 0);

    const process::RunResult run = runBatch(program, {"/a", dir.file("data/seq.dvt")});

    const std::string programLog = dir.read("prog/vantrel.log").value_or("");
    const std::string errors = dir.read("err.txt").value_or("");
    ASSERT_TRUE(run.started) << run.error;
    EXPECT_FALSE(run.timedOut) << "the program waited\n" << programLog;
    EXPECT_EQ(run.signal, 0) << errors;
    EXPECT_NE(run.exitCode, 0) << errors;
    EXPECT_NE(errors.find(dir.file("data/seq.mve")), std::string::npos) << errors;
    EXPECT_FALSE(dir.exists("data/seq.mve-export.avi"));
}

} // namespace
