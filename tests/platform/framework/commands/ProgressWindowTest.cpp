// The progress window holder: its states around Open, Message, Stop and Close.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/framework/ProgressWindow.h"
#include "support/ScriptedUi.h"

namespace {

// One window the holder opened, as the user sees it.
struct Window {
    std::string caption;
    std::vector<std::string> texts; // every message shown, in order
    bool stopPressed = false;
    int checks = 0; // times asked whether Stop was pressed
    int destroyed = 0;
};

class WindowProgress : public Progress {
public:
    explicit WindowProgress(std::shared_ptr<Window> w) : m_w(std::move(w)) {}
    ~WindowProgress() override { ++m_w->destroyed; }
    void SetRange(int, int) override {}
    void SetPos(int) override {}
    void SetText(const std::string& text) override { m_w->texts.push_back(text); }
    bool Stopped() override {
        ++m_w->checks;
        return m_w->stopPressed;
    }

private:
    std::shared_ptr<Window> m_w;
};

// The scripted user, with a Stop button the test can press on any window.
class StopButtonUi : public ScriptedUi {
public:
    std::vector<std::shared_ptr<Window>> windows;
    std::unique_ptr<Progress> OpenProgress(const std::string& caption) override {
        windows.push_back(std::make_shared<Window>());
        windows.back()->caption = caption;
        return std::make_unique<WindowProgress>(windows.back());
    }
};

class ProgressWindowTest : public ::testing::Test {
protected:
    StopButtonUi user;
    ScopedUi installed{user};
    CProgressWindow progress;
};

TEST_F(ProgressWindowTest, WithoutAWindowEverythingSaysStopped) {
    EXPECT_TRUE(progress.IsStopped());
    EXPECT_TRUE(progress.Message("step %d", 1));
    progress.Close();
    EXPECT_TRUE(progress.IsStopped());
    EXPECT_TRUE(user.windows.empty());
}

TEST_F(ProgressWindowTest, MessagesShowFormattedAndLetStopBeSeen) {
    progress.Open("Averaging");
    ASSERT_EQ(user.windows.size(), 1u);
    const Window& w = *user.windows[0];
    EXPECT_EQ(w.caption, "Averaging");
    EXPECT_TRUE(w.texts.empty());
    EXPECT_FALSE(progress.IsStopped());

    const int checksBefore = w.checks;
    EXPECT_FALSE(progress.Message("frame %d of %d (%s) %.2f%%", 3, 40, "base", 7.5));
    EXPECT_EQ(w.texts, std::vector<std::string>{"frame 3 of 40 (base) 7.50%"});
    // Asking is what lets the window handle a press of Stop.
    EXPECT_GT(w.checks, checksBefore);
}

TEST_F(ProgressWindowTest, SecondOpenKeepsTheFirstWindowAndCaption) {
    progress.Open("first");
    progress.Open("second");
    ASSERT_EQ(user.windows.size(), 1u);
    EXPECT_EQ(user.windows[0]->caption, "first");
    progress.Message("x");
    EXPECT_EQ(user.windows[0]->texts, std::vector<std::string>{"x"});
}

TEST_F(ProgressWindowTest, StopEndsTheWorkAndCloseDestroysOnce) {
    progress.Open("Processing");
    ASSERT_EQ(user.windows.size(), 1u);
    Window& w = *user.windows[0];
    EXPECT_FALSE(progress.Message("one"));

    w.stopPressed = true;
    EXPECT_TRUE(progress.IsStopped());
    EXPECT_TRUE(progress.Message("two"));
    EXPECT_EQ(w.texts, std::vector<std::string>{"one"}); // not shown after Stop
    EXPECT_EQ(w.destroyed, 0);                           // kept until Close

    // A stopped holder is still holding: Open does not start another window.
    progress.Open("again");
    EXPECT_EQ(user.windows.size(), 1u);

    progress.Close();
    EXPECT_EQ(w.destroyed, 1);
    progress.Close();
    EXPECT_EQ(w.destroyed, 1);
    EXPECT_TRUE(progress.IsStopped());

    // After Close a new run starts afresh.
    progress.Open("next run");
    ASSERT_EQ(user.windows.size(), 2u);
    EXPECT_FALSE(progress.IsStopped());
    EXPECT_EQ(user.windows[1]->caption, "next run");
}

TEST_F(ProgressWindowTest, CloseWithoutStopTakesTheWindowDown) {
    progress.Open("Processing");
    progress.Close();
    ASSERT_EQ(user.windows.size(), 1u);
    EXPECT_EQ(user.windows[0]->destroyed, 1);
    EXPECT_TRUE(progress.IsStopped());
    EXPECT_TRUE(progress.Message("late"));
    EXPECT_TRUE(user.windows[0]->texts.empty());
}

TEST_F(ProgressWindowTest, HolderGoingAwayTakesItsWindowWithIt) {
    std::shared_ptr<Window> w;
    {
        CProgressWindow local;
        local.Open("scoped");
        w = user.windows.at(0);
    }
    EXPECT_EQ(w->destroyed, 1);
}

TEST_F(ProgressWindowTest, LongMessageIsCutAt1023Characters) {
    progress.Open("Processing");
    const std::string longText(1500, 'x');
    progress.Message("%s-tail", longText.c_str());
    ASSERT_EQ(user.windows[0]->texts.size(), 1u);
    EXPECT_EQ(user.windows[0]->texts[0], std::string(1023, 'x'));
}

} // namespace
