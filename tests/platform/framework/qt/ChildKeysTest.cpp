// The keys of a document type's own table: they work while the focus is
// inside one of its windows, come before the main window's keys there, and
// go down the command route like any other command.

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>

#include "QtTestDoubles.h"
#include "platform/framework/qt/ChildFrameQt.h"

namespace {

// Keys go only to the active window.
bool activate(QWidget* window) {
    window->activateWindow();
    return waitFor([window] { return QApplication::activeWindow() == window; });
}

QWidget* focusableIn(QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setFocusPolicy(Qt::StrongFocus);
    w->resize(10, 10);
    w->show();
    return w;
}

bool focusOn(QWidget* w) {
    // Focus given inside an inactive MDI child goes back to where it was once
    // the child has become active: activate it first.
    for (QWidget* p = w; p != nullptr; p = p->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(p)) {
            sub->mdiArea()->setActiveSubWindow(sub);
            if (!waitFor([sub] { return sub->isAncestorOf(QApplication::focusWidget()); })) return false;
            break;
        }
    }
    w->setFocus(Qt::OtherFocusReason);
    return waitFor([w] { return QApplication::focusWidget() == w; });
}

// Sent as a program sends keys: Qt offers them to the shortcuts first.
void press(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &up);
}

class ChildKeysTest : public FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        ASSERT_TRUE(activate(frame.get()));
        keyed = openDocument();
        plain = openDocument(plainTmpl.get());
        ASSERT_TRUE(keyed != nullptr && plain != nullptr);
        inKeyed = focusableIn(keyed->view());
        inPlain = focusableIn(plain->view());
        // A field of a bar of the main window, as the record bar has.
        auto* bar = new QToolBar(frame.get());
        frame->addToolBar(bar);
        barEdit = new QLineEdit;
        bar->addWidget(barEdit);
    }

    CChildFrameQt* keyed = nullptr;
    CChildFrameQt* plain = nullptr;
    QWidget* inKeyed = nullptr;
    QWidget* inPlain = nullptr;
    QLineEdit* barEdit = nullptr;
};

TEST_F(ChildKeysTest, KeysWorkOnlyWhileTheFocusIsInsideTheirWindow) {
    struct Case {
        const char* where;
        QWidget* focus;
        int key;
        std::vector<std::string> ran;
    };
    // Both views handle both commands, so a key that fires in the wrong place shows.
    const Case cases[] = {
        {"own window", inKeyed, Qt::Key_F8, {"view:40003"}},
        {"own window, a key of the main window's too", inKeyed, Qt::Key_F4, {"view:40001"}},
        {"another document's window", inPlain, Qt::Key_F8, {}},
        {"another document's window", inPlain, Qt::Key_F4, {"frame:40002"}},
        {"own window again", inKeyed, Qt::Key_F4, {"view:40001"}},
        {"field of a bar", barEdit, Qt::Key_F8, {}},
        {"field of a bar", barEdit, Qt::Key_F4, {"frame:40002"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(focusOn(c.focus)) << c.where;
        handlerLog().clear();
        press(c.focus, c.key);
        EXPECT_EQ(handlerLog(), c.ran) << c.where << ", key " << QKeySequence(c.key).toString().toStdString();
    }
}

TEST_F(ChildKeysTest, DisabledCommandDoesNotRun) {
    ASSERT_TRUE(focusOn(inKeyed));
    auto* view = dynamic_cast<TestView*>(keyed->view());
    ASSERT_NE(view, nullptr);
    view->viewOnlyEnabled = false;
    press(inKeyed, Qt::Key_F8);
    EXPECT_TRUE(handlerLog().empty());
    view->viewOnlyEnabled = true;
    press(inKeyed, Qt::Key_F8);
    EXPECT_EQ(handlerLog(), (std::vector<std::string>{"view:40003"}));
}

TEST_F(ChildKeysTest, ClosingTheWindowWithTheFocusGivesTheMainWindowItsKeyBack) {
    ASSERT_TRUE(focusOn(inKeyed));
    EXPECT_FALSE(frame->commandAction(kCmdFrameOnly)->shortcuts().contains(QKeySequence(Qt::Key_F4)));
    closeChild(keyed);
    EXPECT_TRUE(frame->commandAction(kCmdFrameOnly)->shortcuts().contains(QKeySequence(Qt::Key_F4)));
    ASSERT_TRUE(focusOn(barEdit));
    handlerLog().clear();
    press(barEdit, Qt::Key_F4);
    EXPECT_EQ(handlerLog(), (std::vector<std::string>{"frame:40002"}));
}

TEST_F(ChildKeysTest, KeysArriveAsTheKeyboardSendsThem) {
    static const Accelerator keys[] = {
        {"Tab", 45001}, {"Shift+Tab", 45002}, {"Esc", 45003},           {"=", 45004},        {"}", 45005},
        {"C", 45006},   {"Shift+C", 45007},   {"Alt+Backspace", 45008}, {"Ctrl+Ins", 45009},
    };
    registerAccelerators(60300, keys);
    EXPECT_FALSE(frame->LoadChildAccelerators(keyed, 60301));
    EXPECT_FALSE(frame->LoadChildAccelerators(nullptr, 60300));
    ASSERT_TRUE(frame->LoadChildAccelerators(keyed, 60300));
    std::vector<unsigned> fired;
    for (QAction* a : keyed->actions()) {
        const unsigned id = a->data().toUInt();
        QObject::connect(a, &QAction::triggered, [&fired, id] { fired.push_back(id); });
    }
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        const char* text;
        unsigned id;
    };
    const Case cases[] = {
        {Qt::Key_Tab, Qt::NoModifier, "\t", 45001},
        {Qt::Key_Backtab, Qt::ShiftModifier, "", 45002}, // what Shift+Tab sends
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", 45003},
        {Qt::Key_Equal, Qt::NoModifier, "=", 45004},
        {Qt::Key_BraceRight, Qt::NoModifier, "}", 45005}, // as the key mapper offers Shift+]
        {Qt::Key_C, Qt::NoModifier, "c", 45006},
        {Qt::Key_C, Qt::ShiftModifier, "C", 45007},
        {Qt::Key_Backspace, Qt::AltModifier, "", 45008},
        {Qt::Key_Insert, Qt::ControlModifier, "", 45009},
        {Qt::Key_F8, Qt::NoModifier, "", 0}, // the template's table is replaced
    };
    ASSERT_TRUE(focusOn(inKeyed));
    for (const Case& c : cases) {
        fired.clear();
        handlerLog().clear();
        press(inKeyed, c.key, c.mods, QString::fromLatin1(c.text));
        EXPECT_EQ(fired, c.id != 0 ? std::vector<unsigned>{c.id} : std::vector<unsigned>{})
            << QKeySequence(c.key | c.mods).toString().toStdString();
        EXPECT_TRUE(handlerLog().empty());
        // Tab is a key of the window, not a move to the next field.
        EXPECT_EQ(QApplication::focusWidget(), inKeyed);
    }
}

} // namespace
