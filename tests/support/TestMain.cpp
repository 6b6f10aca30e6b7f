// The main of every test program: before each test the program's state goes back to where
// the program started, so no test depends on the tests that ran before it.

#include <gtest/gtest.h>

#include "platform/base/ProgramState.h"

namespace {

class ProgramStateReset : public ::testing::EmptyTestEventListener {
    // Before the fixture is made, so its SetUp starts from the reset state.
    void OnTestStart(const ::testing::TestInfo&) override { resetProgramState(); }
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProgramStateReset);
    return RUN_ALL_TESTS();
}
