// The registry of state resets and the one call that runs them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/ProgramState.h"

namespace {

std::vector<std::string>& ran() {
    static std::vector<std::string> calls;
    return calls;
}

bool registered(const std::string& library) {
    const std::vector<std::string> names = registeredStateResets();
    return std::find(names.begin(), names.end(), library) != names.end();
}

} // namespace

TEST(ProgramState, ALibraryNobodyCallsStillHasItsResetRegistered) {
    // This program calls nothing of the file that holds the base library's reset.
    EXPECT_TRUE(registered("base"));
}

TEST(ProgramState, EveryResetRunsInTheOrderOfTheLibrariesNames) {
    registerStateReset("zz-second", [] { ran().push_back("second"); });
    registerStateReset("zz-first", [] { ran().push_back("first"); });
    ran().clear();
    resetProgramState();
    EXPECT_EQ(ran(), (std::vector<std::string>{"first", "second"}));
    const std::vector<std::string> names = registeredStateResets();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

    // A library registered again keeps one reset, the later.
    registerStateReset("zz-first", [] { ran().push_back("first again"); });
    ran().clear();
    resetProgramState();
    EXPECT_EQ(ran(), (std::vector<std::string>{"first again", "second"}));
}

TEST(ProgramState, TheLogGoesBackToItsNameAndOff) {
    theLogFileName = "/tmp/elsewhere.log";
    theLogEnabled = true;
    resetProgramState();
    EXPECT_EQ(theLogFileName, "zz.log");
    EXPECT_FALSE(theLogEnabled);
}
