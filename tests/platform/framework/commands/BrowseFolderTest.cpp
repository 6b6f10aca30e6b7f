// The folder prompt: its instruction, trailing separators and cancel.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/framework/Ui.h"

namespace {

// Answers the folder dialog with a fixed choice and notes what it was asked.
class FolderUi : public Ui {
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
    int MessageBox(const std::string&, unsigned, const std::string&) override { return IDOK; }
    int DoModal(DialogData&) override { return IDCANCEL; }
    std::optional<std::string> OpenFile(const FileDialogSpec&) override { return std::nullopt; }
    std::vector<std::string> OpenFiles(const FileDialogSpec&) override { return {}; }
    std::optional<std::string> SaveFile(const FileDialogSpec&) override { return std::nullopt; }
    void Beep() override {}
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    std::unique_ptr<Progress> OpenProgress(const std::string&) override { return nullptr; }
    void SetClipboard(const std::string&, const std::vector<uint8_t>&) override {}
    std::optional<std::vector<uint8_t>> GetClipboard(const std::string&) override { return std::nullopt; }
    bool OpenWithDesktop(const std::string&) override { return false; }
};

class BrowseForFolderTest : public ::testing::Test {
protected:
    void SetUp() override { setUi(&fake); }
    void TearDown() override { setUi(nullptr); }
    FolderUi fake;
};

TEST_F(BrowseForFolderTest, ChosenFolderWithoutTrailingSeparator) {
    fake.answer = "/data/records/";
    std::string path = "/data/old";
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(BrowseForFolder("Select Recording folder", &path));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "path: /data/old\n");
    EXPECT_EQ(fake.title, "Select Recording folder\ncurrently /data/old");
    EXPECT_EQ(fake.start, "/data/old");
    EXPECT_EQ(path, "/data/records");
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

}  // namespace
