// Names for new files in a folder other writers share: a name is claimed by making its
// files anew, the next one is tried when any of them is there, and a claimant writes over
// or removes only its own files.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/FileReplacement.h"
#include "platform/base/NameClaim.h"
#include "support/TempDir.h"

namespace {

std::function<std::string(int)> numbered(const std::string& stem) {
    return [stem](int n) { return n == 0 ? stem : stem + "-" + std::to_string(n); };
}

// A save's way of writing: beside the name, then renamed over it.
bool replaceWith(const std::string& path, const std::string& text, std::string* error = nullptr) {
    FileReplacement file(path);
    const bool ok = file.create() && file.write(text.data(), text.size()) && file.commit();
    if (error != nullptr) *error = file.error();
    return ok;
}

// Another writer's file put under name without looking at claims.
void putOver(const TempDir& dir, const std::string& name, const std::string& text) {
    const std::string beside = dir.write(name + ".theirs", text);
    ASSERT_EQ(::rename(beside.c_str(), dir.file(name).c_str()), 0) << std::strerror(errno);
}

const std::vector<std::string> kImageFiles{".vt1", ".bmp"};

} // namespace

TEST(NameClaim, EachClaimOfOneStemGetsNamesOfItsOwn) {
    TempDir dir;
    NameClaim first = NameClaim::firstFree(numbered(dir.file("img")), 5, kImageFiles);
    NameClaim second = NameClaim::firstFree(numbered(dir.file("img")), 5, kImageFiles);
    ASSERT_TRUE(first.claimed());
    ASSERT_TRUE(second.claimed());
    EXPECT_EQ(first.stem(), dir.file("img"));
    EXPECT_EQ(first.number(), 0);
    EXPECT_EQ(second.stem(), dir.file("img-1"));
    EXPECT_EQ(second.number(), 1);
    EXPECT_EQ(second.path(1), dir.file("img-1.bmp"));
    // The claims are files, there for every other writer to find.
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"img-1.bmp", "img-1.vt1", "img.bmp", "img.vt1"}));
    EXPECT_EQ(dir.read("img.vt1"), "");
    // A claim moved to another owner is still one claim.
    NameClaim moved = std::move(first);
    EXPECT_FALSE(first.claimed());
    EXPECT_EQ(moved.stem(), dir.file("img"));
    EXPECT_EQ(NameClaim::firstFree(numbered(dir.file("img")), 5, kImageFiles).number(), 2);
}

TEST(NameClaim, WhatIsThereAlreadyTakesTheStem) {
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> make;
        NameClaim::Taken taken;
        const char* want;
    };
    const Case cases[] = {
        {"a file of the second name", [](const TempDir& d) { d.write("s.bmp", "x"); },
         NameClaim::Taken::claimedNames, "s-1"},
        {"a broken link",
         [](const TempDir& d) { ASSERT_EQ(::symlink("nowhere", d.file("s.vt1").c_str()), 0); },
         NameClaim::Taken::claimedNames, "s-1"},
        {"a folder", [](const TempDir& d) { ASSERT_EQ(::mkdir(d.file("s.vt1").c_str(), 0755), 0); },
         NameClaim::Taken::claimedNames, "s-1"},
        {"a file of another extension", [](const TempDir& d) { d.write("s.tif", "x"); },
         NameClaim::Taken::anyExtension, "s-1"},
        {"a save's temporary", [](const TempDir& d) { d.write("s.vt1.tmp12-0", "x"); },
         NameClaim::Taken::anyExtension, "s-1"},
        {"a file of another extension, only the claimed names counting",
         [](const TempDir& d) { d.write("s.tif", "x"); }, NameClaim::Taken::claimedNames, "s"},
        {"a longer stem", [](const TempDir& d) { d.write("s-x.vt1", "x"); }, NameClaim::Taken::anyExtension,
         "s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.make(dir);
        std::vector<std::string> before = dir.list();
        NameClaim claim = NameClaim::firstFree(numbered(dir.file("s")), 3, kImageFiles, c.taken);
        ASSERT_TRUE(claim.claimed()) << claim.error();
        EXPECT_EQ(claim.stem(), dir.file(c.want));
        claim.release();
        // What was there stays, and nothing of the stem passed over was left claimed.
        EXPECT_EQ(dir.list(), before);
    }
}

TEST(NameClaim, WithoutAFreeNameOrAFolderNothingIsClaimed) {
    TempDir dir;
    dir.write("a.vt1", "x");
    dir.write("a-1.bmp", "x");
    NameClaim taken = NameClaim::firstFree(numbered(dir.file("a")), 2, kImageFiles);
    EXPECT_FALSE(taken.claimed());
    EXPECT_TRUE(taken.exhausted());
    EXPECT_EQ(taken.error(), "");
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"a-1.bmp", "a.vt1"}));

    NameClaim nowhere = NameClaim::firstFree(numbered(dir.file("gone/a")), 2, kImageFiles);
    EXPECT_FALSE(nowhere.claimed());
    EXPECT_FALSE(nowhere.exhausted());
    EXPECT_EQ(nowhere.error(), std::strerror(ENOENT));
}

// A save puts its file over its own claim, and again over what it put there; never over a
// file someone else put where the claim was.
TEST(NameClaim, AWriterReplacesOnlyItsOwnClaim) {
    TempDir dir;
    NameClaim claim = NameClaim::firstFree(numbered(dir.file("a")), 1, kImageFiles);
    ASSERT_TRUE(claim.claimed());
    std::string error;
    EXPECT_TRUE(replaceWith(claim.path(0), "mine", &error)) << error;
    EXPECT_TRUE(replaceWith(claim.path(0), "mine again", &error)) << error;
    EXPECT_EQ(dir.read("a.vt1"), "mine again");

    putOver(dir, "a.bmp", "theirs");
    for (const std::string& spelled : {claim.path(1), dir.path() + "/./a.bmp"}) {
        SCOPED_TRACE(spelled);
        EXPECT_FALSE(replaceWith(spelled, "mine", &error));
        EXPECT_NE(error.find("another file is there"), std::string::npos) << error;
        EXPECT_EQ(dir.read("a.bmp"), "theirs");
    }
    // Giving up removes what this claim wrote, and theirs stays.
    claim.release();
    EXPECT_EQ(dir.list(), std::vector<std::string>{"a.bmp"});
    EXPECT_EQ(dir.read("a.bmp"), "theirs");
    // A released name is an ordinary file again.
    EXPECT_TRUE(replaceWith(dir.file("a.bmp"), "anyone's", &error)) << error;
}

// Done writing: a file written over its claim or into it stays, a claim nobody wrote goes.
TEST(NameClaim, KeepingLeavesWhatWasWrittenAndRemovesUnusedClaims) {
    TempDir dir;
    {
        NameClaim claim = NameClaim::firstFree(numbered(dir.file("a")), 1, {".vt1", ".mve", ".bmp"});
        ASSERT_TRUE(claim.claimed());
        ASSERT_TRUE(replaceWith(claim.path(0), "document"));
        std::ofstream(claim.path(1), std::ios::binary | std::ios::app) << "movie"; // written where it is
        claim.keep();
        EXPECT_FALSE(claim.claimed());
        EXPECT_EQ(dir.list(), (std::vector<std::string>{"a.mve", "a.vt1"}));
        EXPECT_EQ(dir.read("a.mve"), "movie");
        // Kept files are no longer claims: anything may replace them, as any file.
        EXPECT_TRUE(replaceWith(dir.file("a.vt1"), "edited"));
        putOver(dir, "a.mve", "another movie");
        EXPECT_TRUE(replaceWith(dir.file("a.mve"), "edited"));
    }
    // A claim that goes without a word keeps what was written too.
    {
        NameClaim claim = NameClaim::firstFree(numbered(dir.file("b")), 1, kImageFiles);
        ASSERT_TRUE(replaceWith(claim.path(1), "image"));
    }
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"a.mve", "a.vt1", "b.bmp"}));
}
