// The files of passes, AVI exports and recordings: written beside the target, moved over it
// only when complete, never sharing a temporary, and named without writing over a file.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "imagecore/PassOutput.h"
#include "support/TempDir.h"

namespace {

void writeTemp(const CPassOutput& out, const std::string& text) {
    std::ofstream(out.temp(), std::ios::binary | std::ios::trunc) << text;
}

mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(PassOutput, OnlyACompleteOutputReplacesTheTarget) {
    enum class End { commit, discard, drop };
    struct Case {
        const char* what;
        End end;
        const char* after;
    };
    const Case cases[] = {
        {"committed", End::commit, "new"},
        {"discarded", End::discard, "old"},
        {"dropped unfinished", End::drop, "old"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string target = dir.write("out.mve", std::string("old"));
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        {
            CPassOutput out;
            ASSERT_TRUE(out.begin(target)) << out.error();
            EXPECT_EQ(out.temp().rfind(target + ".part", 0), 0u) << out.temp();
            EXPECT_EQ(dir.list().size(), 2u) << c.what;
            writeTemp(out, "new");
            EXPECT_EQ(*dir.read("out.mve"), "old") << c.what;
            if (c.end == End::commit) {
                EXPECT_TRUE(out.commit()) << out.error();
            }
            if (c.end == End::discard) out.discard();
        }
        EXPECT_EQ(*dir.read("out.mve"), c.after) << c.what;
        EXPECT_EQ(dir.list(), std::vector<std::string>{"out.mve"}) << c.what;
        // A replaced file keeps the rights the old one had.
        EXPECT_EQ(modeOf(target), mode_t(0640)) << c.what;
    }
}

TEST(PassOutput, TwoOutputsForOneTargetDoNotShareATemporary) {
    TempDir dir;
    const std::string target = dir.file("out.avi");
    CPassOutput first, second;
    ASSERT_TRUE(first.begin(target)) << first.error();
    ASSERT_TRUE(second.begin(target)) << second.error();
    EXPECT_NE(first.temp(), second.temp());
    writeTemp(first, "first");
    writeTemp(second, "second");
    EXPECT_TRUE(first.commit()) << first.error();
    second.discard();
    EXPECT_EQ(*dir.read("out.avi"), "first");
    EXPECT_EQ(dir.list(), std::vector<std::string>{"out.avi"});
}

TEST(PassOutput, AFreeNameTakesTheFirstLetterNoFileOfThatExtensionHas) {
    TempDir dir;
    for (char c = 'A'; c <= 'Z'; ++c)
        dir.write(std::string("m") + c + ".avi", std::string("x"));
    dir.write("mA.mve", std::string("x"));
    struct Case {
        std::string base, ext, want;
    };
    const Case cases[] = {
        {"m.mve", ".avi", "ma.avi"},     // every capital taken: the small letters follow
        {"m.avi", ".mve", "mB.mve"},     // the names of the other extension do not count
        {"m.x.mve", ".mve", "m.xA.mve"}, // only the last extension goes
    };
    for (const Case& c : cases) {
        NameClaim claim = CPassOutput::claimFreeName(dir.file(c.base), c.ext);
        ASSERT_TRUE(claim.claimed()) << c.base << " " << c.ext;
        EXPECT_EQ(claim.path(0), dir.file(c.want)) << c.base << " " << c.ext;
        claim.release();
    }
}

} // namespace
