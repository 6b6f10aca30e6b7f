/*
 * Checks CAtomMessagePoster::Post against a test listener bound to a socket named after the window
 * class, inside a runtime folder the fixture makes before each test. Each test reads the single
 * line the listener got ("name\tlParam\n", or with a third text field), the texts the poster
 * remembers (through begin/end and GetSize), and Post's result. Together the cases show that a
 * null text is posted but not remembered, that the length limit counts characters rather than
 * bytes, and that a missing window or an unregistrable message name posts nothing.
 */
#include <gtest/gtest.h>

#include "platform/ipc/AtomMessagePoster.h"
#include "support/IpcTestSupport.h"

using namespace ipctest;

namespace {

// Copies the poster's iterated range into a vector so that the whole remembered list can be
// checked with one EXPECT_EQ.
std::vector<std::string> remembered(const CAtomMessagePoster& poster) {
    return std::vector<std::string>(poster.begin(), poster.end());
}

// Concatenates s n times, e.g. repeat("ab", 3) is "ababab"; an n of zero or less gives an empty
// string.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

class AtomMessagePosterTest : public ::testing::Test {
protected:
    // The folder must exist before any TestListener can bind its socket in it.
    void SetUp() override { runtime.makeFolder(); }
    RuntimeDir runtime;
};

TEST_F(AtomMessagePosterTest, NullTextPostsWithoutAPathAndRemembersNothing) {
    TestListener homepage(runtime.socket("VOLBhomepage"));
    CAtomMessagePoster poster;
    // With a null text the line has only two fields, and GetSize below stays 0.
    EXPECT_TRUE(poster.Post("VOLBhomepage", "WM_SAVING", nullptr, 0));
    EXPECT_EQ(homepage.receive(), "WM_SAVING\t0\n");
    EXPECT_EQ(poster.GetSize(), 0);
}

TEST_F(AtomMessagePosterTest, EveryPostedTextIsRememberedInOrder) {
    TestListener homepage(runtime.socket("VOLBhomepage"));
    CAtomMessagePoster poster;
    EXPECT_TRUE(poster.Post("VOLBhomepage", "WM_SAVING", "/data/s1/img 1.zzi", 0));
    EXPECT_EQ(homepage.receive(), "WM_SAVING\t0\t/data/s1/img 1.zzi\n");
    // A negative lParam is written as signed decimal, and the second text joins the first in
    // posting order.
    EXPECT_TRUE(poster.Post("VOLBhomepage", "WM_SAVING", "/data/s1/img 2.zzi", -9));
    EXPECT_EQ(homepage.receive(), "WM_SAVING\t-9\t/data/s1/img 2.zzi\n");
    EXPECT_EQ(remembered(poster), (std::vector<std::string>{"/data/s1/img 1.zzi", "/data/s1/img 2.zzi"}));
}

TEST_F(AtomMessagePosterTest, TextsBeyondTheAtomLimitAreNotPosted) {
    TestListener homepage(runtime.socket("VOLBhomepage"));
    struct Case {
        const char* what;
        std::string text;
        bool posted;
    };
    // The first two cases put 255 and 256 characters right at the limit. The two-byte cases hold
    // the same character counts in about twice as many bytes, so Post must count characters, not
    // bytes.
    const Case cases[] = {
        {"255 ASCII characters", "/" + std::string(254, 'a'), true},
        {"256 ASCII characters", "/" + std::string(255, 'a'), false},
        {"255 two-byte characters", "/" + repeat("\xc3\xa9", 254), true}, // 509 bytes, still 255 characters
        {"256 two-byte characters", "/" + repeat("\xc3\xa9", 255), false},
        {"empty text", "", false},
        {"line end", "/a\nb", false},
    };
    // A fresh poster and log per case keep GetSize and the log to that case alone; the listener is
    // shared, so a posting case must read its line before the next case runs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        CAtomMessagePoster poster;
        EXPECT_EQ(poster.Post("VOLBhomepage", "WM_SAVING", c.text.c_str(), 0), c.posted);
        if (c.posted) {
            EXPECT_EQ(homepage.receive(), "WM_SAVING\t0\t" + c.text + "\n");
            EXPECT_EQ(remembered(poster), std::vector<std::string>{c.text});
        } else {
            // The window was looked for (an empty connection), but nothing was posted to it.
            EXPECT_EQ(homepage.receive(), "");
            EXPECT_EQ(poster.GetSize(), 0);
            EXPECT_TRUE(log.contains("not posted")) << log.text();
        }
    }
}

// Only VANTREL listens here, so Post to VOLBhomepage is false with or without a text, and VANTREL
// receives nothing within 20 ms.
TEST_F(AtomMessagePosterTest, NoWindowOfTheClassIsFalse) {
    TestListener vantrel(runtime.socket("VANTREL"));
    CAtomMessagePoster poster;
    EXPECT_FALSE(poster.Post("VOLBhomepage", "WM_SAVING", "/data/img.zzi", 0));
    EXPECT_FALSE(poster.Post("VOLBhomepage", "WM_SAVING", nullptr, 0));
    EXPECT_EQ(poster.GetSize(), 0);
    EXPECT_FALSE(vantrel.hasPending(20));
}

// Each name is refused with a "cannot register" log line; then a null class and a class with ".."
// are refused too, and no connection reaches the listener.
TEST_F(AtomMessagePosterTest, MessageThatCannotBeRegisteredIsNotPosted) {
    TestListener homepage(runtime.socket("VOLBhomepage"));
    CAtomMessagePoster poster;
    const char* names[] = {nullptr, "", "WM SAVING", "WM_SAVING\n"};
    for (const char* name : names) {
        LogCapture log;
        EXPECT_FALSE(poster.Post("VOLBhomepage", name, "/data/img.zzi", 0)) << (name ? name : "(null)");
        EXPECT_TRUE(log.contains("cannot register")) << log.text();
    }
    EXPECT_FALSE(poster.Post(nullptr, "WM_SAVING", "/data/img.zzi", 0));
    EXPECT_FALSE(poster.Post("../VOLBhomepage", "WM_SAVING", "/data/img.zzi", 0));
    EXPECT_FALSE(homepage.hasPending(20));
    EXPECT_EQ(poster.GetSize(), 0);
}

} // namespace
