// The folder prompt: its instruction, the folder it opens on, trailing separators and cancel.
// The line naming the folder on standard output is the Qt dialog's (FolderDialogQtTest).

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/framework/Ui.h"
#include "support/ScriptedUi.h"

namespace {

// Answers the folder dialog with a fixed choice and notes what it was asked.
class FolderUi : public NullUi {
public:
    std::optional<std::string> answer;
    std::string title, start;
    int calls = 0;

    std::optional<std::string> BrowseFolder(const std::string& t, const std::string& s) override {
        ++calls;
        title = t;
        start = s;
        return answer;
    }
};

class BrowseForFolderTest : public ::testing::Test {
protected:
    FolderUi fake;
    ScopedUi installed{fake};
};

TEST_F(BrowseForFolderTest, ChosenFolderWithoutTrailingSeparator) {
    fake.answer = "/data/records/";
    std::string path = "/data/old";
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(BrowseForFolder("Select Recording folder", &path));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "")
        << "no dialog shown, no line on standard output (a benchmark's output is its report)";
    EXPECT_EQ(fake.title, "Select Recording folder\ncurrently /data/old");
    EXPECT_EQ(fake.start, "/data/old");
    EXPECT_EQ(path, "/data/records");
}

// The instruction always ends in "currently " and the folder, also without one (a first
// start), where it ends in "currently ".
TEST_F(BrowseForFolderTest, InstructionEndsWithTheCurrentFolderEvenWhenThereIsNone) {
    struct Case {
        const char* title;
        std::string current, instruction;
    };
    for (const Case& c :
         {Case{"Open or create a new data folder", "", "Open or create a new data folder\ncurrently "},
          Case{"Select Recording folder", "/rec", "Select Recording folder\ncurrently /rec"},
          Case{nullptr, "", "\ncurrently "}}) {
        SCOPED_TRACE(c.instruction);
        EXPECT_EQ(folderInstruction(c.title, c.current), c.instruction);
        std::string path = c.current;
        fake.answer.reset();
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(BrowseForFolder(c.title, &path));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(fake.title, c.instruction);
        EXPECT_EQ(fake.start, c.current);
    }
}

TEST_F(BrowseForFolderTest, RootStaysRoot) {
    fake.answer = "/";
    std::string path = "/x";
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(BrowseForFolder("t", &path));
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(path, "/");
}

TEST_F(BrowseForFolderTest, CancelLeavesPath) {
    for (std::optional<std::string> answer : {std::optional<std::string>(), std::optional<std::string>("")}) {
        fake.answer = answer;
        std::string path = "/data/old";
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(BrowseForFolder("t", &path));
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(path, "/data/old");
    }
    EXPECT_EQ(fake.calls, 2);
}

} // namespace
