// What the user sees while messages from another program are handled: a box
// that only informs once per kind of message in a burst, everything else as it is.

#include <gtest/gtest.h>

#include "platform/ipc/PeerMessageUi.h"
#include "support/LogCapture.h"
#include "support/ScriptedUi.h"

namespace {

// What a waiting sender is told, and how many boxes had been shown when it was.
struct Refusal {
    std::string text;
    std::size_t boxesBefore;
    bool operator==(const Refusal&) const = default;
};

void PrintTo(const Refusal& r, std::ostream* os) {
    *os << "\"" << r.text << "\" after " << r.boxesBefore << " boxes";
}

class PeerMessageUiTest : public ::testing::Test {
protected:
    // Handles one message whose handler opens these boxes; the answers they got.
    std::vector<int> handle(const std::string& message, const std::vector<unsigned>& boxes) {
        const ipc::PeerMessageUi::Handling handling(peerUi, message, [this](const std::string& text) {
            // The sender hears it before the box is up.
            refusals.push_back({text, script.messages.size()});
        });
        EXPECT_EQ(&ui(), &peerUi);
        std::vector<int> answers;
        for (unsigned flags : boxes)
            answers.push_back(ui().MessageBox(message + " refused", flags));
        return answers;
    }
    std::vector<std::string> shown() const {
        std::vector<std::string> texts;
        for (const auto& m : script.messages)
            texts.push_back(m.text);
        return texts;
    }

    ScriptedUi script;
    ScopedUi installed{script};
    LogCapture log;
    ipc::PeerMessageUi peerUi;
    std::vector<Refusal> refusals;
};

TEST_F(PeerMessageUiTest, AnInformingBoxIsShownOncePerKindInABurstAndLoggedEveryTime) {
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(handle("WM_FREEZE_SAVE", {MB_OK | MB_ICONEXCLAMATION}), std::vector<int>{IDOK});
    EXPECT_EQ(&ui(), &script) << "the Ui is put back";
    handle("WM_AUTO_LOAD", {MB_OK, MB_OK});
    EXPECT_EQ(shown(), (std::vector<std::string>{"WM_FREEZE_SAVE refused", "WM_AUTO_LOAD refused"}));
    EXPECT_EQ(peerUi.suppressed(), 5u);
    EXPECT_TRUE(log.contains("ipc: WM_FREEZE_SAVE: shown: WM_FREEZE_SAVE refused\n"));
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = log.text().find("not shown again: ", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines, 5u) << log.text();

    // A new burst: news again.
    peerUi.endBurst();
    handle("WM_FREEZE_SAVE", {MB_OK});
    EXPECT_EQ(shown().size(), 3u);
}

TEST_F(PeerMessageUiTest, QuestionsAreAskedUntilTheUserCancels) {
    handle("WM_AUTO_LOAD", {MB_OK, MB_OK});
    script.answers = {IDNO, IDCANCEL, IDYES};
    EXPECT_EQ(handle("WM_AUTO_LOAD", {MB_YESNOCANCEL, MB_YESNOCANCEL, MB_YESNO}),
              (std::vector<int>{IDNO, IDCANCEL, IDYES}));
    EXPECT_EQ(script.messages.size(), 4u);

    // After a Cancel the rest of the burst's questions of that kind are cancelled unasked;
    // another kind is still asked, and so is the next burst.
    EXPECT_EQ(handle("WM_AUTO_LOAD", {MB_YESNOCANCEL, MB_OKCANCEL}), (std::vector<int>{IDCANCEL, IDCANCEL}));
    script.answers = {IDYES};
    EXPECT_EQ(handle("WM_FREEZE_SAVE", {MB_YESNOCANCEL}), std::vector<int>{IDYES});
    EXPECT_EQ(script.messages.size(), 5u);
    EXPECT_TRUE(log.contains("ipc: WM_AUTO_LOAD: cancelled as before: WM_AUTO_LOAD refused\n"));
    peerUi.endBurst();
    script.answers = {IDNO};
    EXPECT_EQ(handle("WM_AUTO_LOAD", {MB_YESNOCANCEL}), std::vector<int>{IDNO});
    EXPECT_EQ(script.messages.size(), 6u);
}

// Work that opens a box while the user reads ours is not the peer's: it shows.
class NestingUi : public ScriptedUi {
public:
    using ScriptedUi::MessageBox;
    int MessageBox(const std::string& text, unsigned flags, const std::string& caption) override {
        const int answer = ScriptedUi::MessageBox(text, flags, caption);
        if (text == "first") {
            ui().MessageBox("the camera stopped");
            ui().MessageBox("the camera stopped");
        }
        return answer;
    }
};

TEST(PeerMessageUiNesting, BoxesOfOtherWorkWhileOursIsUpAreShown) {
    NestingUi nesting;
    ScopedUi installed(nesting);
    LogCapture log;
    ipc::PeerMessageUi peerUi;
    {
        const ipc::PeerMessageUi::Handling handling(peerUi, "WM_FREEZE_SAVE");
        ui().MessageBox("first");
        ui().MessageBox("second");
    }
    std::vector<std::string> texts;
    for (const auto& m : nesting.messages)
        texts.push_back(m.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"first", "the camera stopped", "the camera stopped"}));
    EXPECT_TRUE(log.contains("not shown again: second"));
}

TEST_F(PeerMessageUiTest, TheSenderHearsTheRefusalBeforeTheBoxAndOnceAMessage) {
    // Refused by a box: told before it shows, also when a burst no longer shows it.
    handle("WM_FREEZE_SAVE", {MB_OK | MB_ICONEXCLAMATION, MB_OK});
    handle("WM_FREEZE_SAVE", {MB_OK});
    EXPECT_EQ(refusals, (std::vector<Refusal>{{"WM_FREEZE_SAVE refused", 0}, {"WM_FREEZE_SAVE refused", 1}}));
    EXPECT_EQ(script.messages.size(), 1u);

    // A note on work done refuses nothing; a question answered other than Cancel neither.
    refusals.clear();
    script.answers = {IDOK, IDNO, IDYES};
    handle("WM_AUTO_LOAD", {MB_OK | MB_ICONINFORMATION | MB_NOTE, MB_YESNOCANCEL, MB_YESNO});
    EXPECT_TRUE(refusals.empty());
    EXPECT_EQ(script.messages.size(), 4u) << "the note is shown as before";

    // Cancel: the user refused it, and the rest of the burst is refused alike without asking.
    script.answers = {IDCANCEL};
    handle("WM_AUTO_LOAD", {MB_YESNOCANCEL});
    handle("WM_AUTO_LOAD", {MB_YESNOCANCEL});
    EXPECT_EQ(refusals, (std::vector<Refusal>{{"cancelled by the user", 5}, {"cancelled by the user", 5}}));

    // The handler's own word, when no box said it.
    refusals.clear();
    {
        ipc::PeerMessageUi::Handling handling(peerUi, "WM_SAVING", [this](const std::string& text) {
            refusals.push_back({text, 0});
        });
        EXPECT_FALSE(handling.refused());
        handling.refuse("not taken");
        handling.refuse("said twice");
        EXPECT_TRUE(handling.refused());
    }
    EXPECT_EQ(refusals, (std::vector<Refusal>{{"not taken", 0}}));
}

} // namespace
