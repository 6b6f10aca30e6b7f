// A peer that floods the main window with requests it refuses: every refusal is
// logged, the user sees one box at a time and not one per message, and the
// window goes on answering.

#include <unistd.h>

#include <algorithm>
#include <string>

#include "MainFrameTestSupport.h"
#include "platform/base/Log.h"
#include "platform/ipc/Send.h"
#include "platform/ipc/qt/MessageServer.h"
#include "shell/AppContext.h"
#include "support/LogCapture.h"
#include "support/ScopedRuntimeDir.h"

namespace {

// The live view as it refuses a freeze-save it cannot do: a log line and a box.
class RefusingLiveView : public FakeLiveView {
public:
    int refusals = 0;
    intptr_t OnFreezeSaveMessage(const std::string* path, intptr_t) override {
        ++refusals;
        LogPrintf("live view: refused %s\n", path != nullptr ? path->c_str() : "(default)");
        ui().MessageBox("The image was not saved: the recording folder is full.", MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
};

// A person in front of the screen: a box runs an event loop, as a real one does, until
// dismissed() says it was clicked away.
class PersonUi : public NullUi {
public:
    using NullUi::MessageBox;
    int MessageBox(const std::string& text, unsigned, const std::string&) override {
        texts.push_back(text);
        maxDepth = std::max(maxDepth, ++depth);
        // Only the first box waits for the user: a box inside it, or a second one, is the fault.
        if (dismissed && depth == 1 && texts.size() == 1) {
            waitFor(dismissed);
            processFor(20); // and reads on a moment
        }
        --depth;
        return IDOK;
    }
    std::vector<std::string> texts;
    int depth = 0, maxDepth = 0;
    std::function<bool()> dismissed;
};

std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size())
        ++n;
    return n;
}

TEST_F(MainFrameTest, AThousandRefusedMessagesShowOneBoxAndAreAllLogged) {
    ScopedRuntimeDir runtime(dir.path());
    LogCapture log;
    makeFrame();
    const std::string windowClass = "vantrel-flood-" + std::to_string(::getpid());
    ASSERT_TRUE(frame->ListenForMessages(windowClass));
    auto* server = frame->findChild<ipc::MessageServer*>();
    ASSERT_NE(server, nullptr);
    int dropped = 0;
    std::vector<std::string> reasons;
    QObject::connect(server, &ipc::MessageServer::refused, frame.get(), [&](const QString& why) {
        ++dropped;
        reasons.push_back(why.toStdString());
    });
    RefusingLiveView live;
    app->context().liveView = &live;
    PersonUi person;
    ScopedUi installed(person);

    constexpr int kMessages = 1000;
    // The user reads the first box until every message has come in.
    person.dismissed = [&] { return live.refusals + int(server->queuedMessages()) + dropped >= kMessages; };
    for (int i = 0; i < kMessages; ++i) {
        const std::string name = "img" + std::to_string(i);
        ASSERT_TRUE(ipc::sendMessage(windowClass, "WM_FREEZE_SAVE", &name, 0)) << i;
    }
    ASSERT_TRUE(waitFor([&] { return live.refusals + dropped == kMessages; }, 60000))
        << live.refusals << " refused, " << dropped << " dropped";
    processFor(20);

    EXPECT_EQ(person.maxDepth, 1) << "a box opened inside another";
    EXPECT_EQ(person.texts.size(), 1u) << "one box for the whole burst";
    EXPECT_EQ(live.refusals + dropped, kMessages);
    const std::string text = log.text();
    EXPECT_EQ(countOf(text, "live view: refused img"), std::size_t(live.refusals));
    EXPECT_EQ(countOf(text, "WM_FREEZE_SAVE: not shown again: The image was not saved"),
              std::size_t(live.refusals - 1));
    EXPECT_EQ(countOf(text, "WM_FREEZE_SAVE dropped"), std::size_t(dropped));
    for (const std::string& why : reasons)
        EXPECT_EQ(why, "WM_FREEZE_SAVE dropped, 256 messages wait already");

    // The burst is over: the window still answers, and a new refusal is news again.
    person.dismissed = nullptr;
    const std::string later = "later";
    ASSERT_TRUE(ipc::sendMessage(windowClass, "WM_FREEZE_SAVE", &later, 0));
    ASSERT_TRUE(waitFor([&] { return person.texts.size() == 2; }));
    EXPECT_EQ(person.maxDepth, 1);
    EXPECT_TRUE(log.contains("live view: refused later"));
}

} // namespace
