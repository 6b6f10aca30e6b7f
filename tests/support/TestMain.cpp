// The main of every test program: before each test the program's state goes back to where
// the program started, so no test depends on the tests that ran before it.

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "platform/base/ProgramState.h"

namespace {

class ProgramStateReset : public ::testing::EmptyTestEventListener {
public:
    ProgramStateReset() : m_startFolder(std::filesystem::current_path()) {}

private:
    // Before the fixture is made, so its SetUp starts from the reset state. The program
    // moves into the folders it works in, which tests remove: each test starts where the
    // test program did.
    void OnTestStart(const ::testing::TestInfo&) override {
        std::error_code ec;
        std::filesystem::current_path(m_startFolder, ec);
        resetProgramState();
    }

    std::filesystem::path m_startFolder;
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProgramStateReset);
    return RUN_ALL_TESTS();
}
