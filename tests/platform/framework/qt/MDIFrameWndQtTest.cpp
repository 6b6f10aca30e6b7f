// The Qt main frame: menus, keys and toolbars from tables, the command route
// through the active child, menu state on opening, the menu of the active
// document type, posted commands and closing children.

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <vector>

#include "QtTestDoubles.h"
#include "platform/framework/WinApp.h"
#include "platform/framework/qt/ChildFrameQt.h"
#include "shell/res/commands.h"

namespace {

// Builds one string per action in menu order, with "--" for each separator, so a whole menu can be
// compared as a single list.
QStringList texts(const QList<QAction*>& actions) {
    QStringList out;
    for (QAction* a : actions)
        out << (a->isSeparator() ? QStringLiteral("--") : a->text());
    return out;
}

// Reads the command id each action carries in its data, giving 0 for actions without one, such as
// separators and the entries that open sub-menus.
QList<unsigned> ids(const QList<QAction*>& actions) {
    QList<unsigned> out;
    for (QAction* a : actions)
        out << (a->data().isValid() ? a->data().toUInt() : 0u);
    return out;
}

// Matches the full text, mnemonic ampersand included, and only actions that own a sub-menu;
// returns nullptr when none matches, so callers check the result before using it.
QMenu* popupNamed(const QList<QAction*>& actions, const QString& title) {
    for (QAction* a : actions) {
        if (a->menu() != nullptr && a->text() == title) return a->menu();
    }
    return nullptr;
}

// Items with no data never match; nullptr means the menu holds no item for that id.
QAction* itemWithId(QMenu* menu, unsigned id) {
    for (QAction* a : menu->actions()) {
        if (a->data().isValid() && a->data().toUInt() == id) return a;
    }
    return nullptr;
}

// Opens and closes a pop-up as the user would, so it asks for its state.
void openAndClose(QMenu* menu) {
    // Showing the pop-up is what makes it ask for its state, and hiding it at once leaves no menu
    // open for the next step of a test.
    menu->popup(QPoint(0, 0));
    menu->hide();
}

using FrameTest = FrameFixture;

// The main menu table gives two top pop-ups; each item shows its key text after a tab, and only
// the first key of a command appears there, as kCmdFrameOnly shows with F4 shown while Shift+F5 is
// only a shortcut.
TEST_F(FrameTest, MenuBarHoldsThePopUpsItemsAndKeysOfTheTables) {
    EXPECT_EQ(texts(frame->menuBar()->actions()), (QStringList{"&Test", "&Window"}));
    QMenu* test = popupNamed(frame->menuBar()->actions(), "&Test");
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(texts(test->actions()),
              (QStringList{"&Shared\tCtrl+Shift+S", "&Frame only\tF4", "--", "&More"}));
    EXPECT_EQ(ids(test->actions()), (QList<unsigned>{kCmdShared, kCmdFrameOnly, 0, 0}));
    QMenu* more = popupNamed(test->actions(), "&More");
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(ids(more->actions()), (QList<unsigned>{kCmdChecked, kCmdNobody, kCmdViewOnly}));

    // One action per command: the menu item is the action that carries the keys.
    EXPECT_EQ(test->actions()[0], frame->commandAction(kCmdShared));
    EXPECT_EQ(frame->commandAction(kCmdShared)->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}));
    EXPECT_EQ(frame->commandAction(kCmdFrameOnly)->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::Key_F4), QKeySequence(Qt::SHIFT | Qt::Key_F5)}));
    // Keys work whatever menu shows: the window itself holds the actions.
    EXPECT_TRUE(frame->actions().contains(frame->commandAction(kCmdFrameOnly)));
    // Ids offset from the registered ones name no table, and both loads report that by returning
    // false.
    EXPECT_FALSE(frame->LoadAccelTable(kMainKeysId + 1000));
    EXPECT_FALSE(frame->LoadFrameMenu(kMainMenuId + 1000));
}

// With no child the frame is the only handler; with one, the view is asked first and passes on
// what it does not handle. After the child closes, a view-only command reaches nobody and leaves
// no log entry.
TEST_F(FrameTest, TriggeredActionGoesToTheActiveViewBeforeTheFrame) {
    QAction* shared = frame->commandAction(kCmdShared);
    shared->trigger();
    EXPECT_EQ(handlerLog(), (std::vector<std::string>{"frame:40001"}));

    CChildFrameQt* child = openDocument();
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(frame->MDIGetActive(), child);
    // Clearing after the open means the next check sees only what the two triggers caused.
    handlerLog().clear();
    shared->trigger();
    frame->commandAction(kCmdFrameOnly)->trigger(); // the view passes what it does not handle
    EXPECT_EQ(handlerLog(), (std::vector<std::string>{"view:40001", "frame:40002"}));

    closeChild(child);
    handlerLog().clear();
    shared->trigger();
    frame->commandAction(kCmdViewOnly)->trigger(); // nobody left to run it
    EXPECT_EQ(handlerLog(), (std::vector<std::string>{"frame:40001"}));
}

// Enable and check states are set only when the pop-up opens, so after each change in the view the
// menu is opened again before its items are read.
TEST_F(FrameTest, PopUpAsksTheRouteForEnableAndCheckWhenItOpens) {
    QMenu* more = popupNamed(popupNamed(frame->menuBar()->actions(), "&Test")->actions(), "&More");
    ASSERT_NE(more, nullptr);
    openAndClose(more);
    // Without a child only the frame can answer, and it handles neither command, so both items are
    // disabled.
    EXPECT_FALSE(itemWithId(more, kCmdChecked)->isEnabled()); // no child: no handler
    EXPECT_FALSE(itemWithId(more, kCmdViewOnly)->isEnabled());

    ASSERT_NE(openDocument(), nullptr);
    TestView* view = activeView();
    ASSERT_NE(view, nullptr);
    view->checked = true;
    openAndClose(more);
    QAction* checked = itemWithId(more, kCmdChecked);
    EXPECT_TRUE(checked->isEnabled());
    EXPECT_TRUE(checked->isChecked());
    EXPECT_TRUE(itemWithId(more, kCmdViewOnly)->isEnabled());
    // No handler on the route takes kCmdNobody, so it stays disabled even with a view active.
    EXPECT_FALSE(itemWithId(more, kCmdNobody)->isEnabled());

    view->checked = false;
    openAndClose(more);
    // The item is the same QAction across openings, so the pointer taken earlier sees the check
    // cleared.
    EXPECT_FALSE(checked->isChecked());
}

// The menu bar tracks the active child: a document type with its own menu shows that menu, a type
// without one falls back to the main menu, and closing every child returns to the main menu.
TEST_F(FrameTest, MenuBarFollowsTheDocumentTypeOfTheActiveChild) {
    EXPECT_EQ(frame->currentMenuId(), kMainMenuId);

    CChildFrameQt* own = openDocument();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(frame->currentMenuId(), kTemplateId);
    EXPECT_EQ(texts(frame->menuBar()->actions()), (QStringList{"&Document"}));
    // The same command under another name gets its own item, routed the same way.
    QMenu* docMenu = popupNamed(frame->menuBar()->actions(), "&Document");
    // kCmdShared appears in this menu under another text as its own item, yet triggering it
    // reaches the active view just as the main menu's item does.
    QAction* renamed = itemWithId(docMenu, kCmdShared);
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed->text(), "Shared, named otherwise");
    handlerLog().clear();
    renamed->trigger();
    EXPECT_EQ(handlerLog(), (std::vector<std::string>{"view:40001"}));

    // plainTmpl's document type has no menu, so activating its child brings back the main menu.
    CChildFrameQt* plain = openDocument(plainTmpl.get()); // its type has no menu
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(frame->currentMenuId(), kMainMenuId);
    // Activating the first child again restores its type's menu, so the bar follows activation and
    // not only opening.
    frame->MDIActivate(own);
    EXPECT_EQ(frame->currentMenuId(), kTemplateId);

    closeChild(own);
    closeChild(plain);
    EXPECT_EQ(frame->currentMenuId(), kMainMenuId);
    EXPECT_EQ(texts(frame->menuBar()->actions()), (QStringList{"&Test", "&Window"}));
}

// A view records true when its child becomes active and false when it stops being active: opening
// the second child appends false to the first view, and switching back reverses both.
TEST_F(FrameTest, ActivationIsReportedToTheViews) {
    CChildFrameQt* first = openDocument();
    ASSERT_NE(first, nullptr);
    auto* firstView = dynamic_cast<TestView*>(first->GetActiveView());
    CChildFrameQt* second = openDocument();
    ASSERT_NE(second, nullptr);
    auto* secondView = dynamic_cast<TestView*>(second->GetActiveView());
    EXPECT_EQ(firstView->activations, (std::vector<bool>{true, false}));
    EXPECT_EQ(secondView->activations, (std::vector<bool>{true}));
    frame->MDIActivate(first);
    EXPECT_EQ(firstView->activations, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(secondView->activations, (std::vector<bool>{true, false}));
}

// A group id with no table adds nothing and returns false. The registered group puts the very
// actions the menus use on the bar, so tool tip and icon text are set on that shared action.
TEST_F(FrameTest, ToolbarShowsItsGroupAndHidesButtonsWithoutTouchingMenus) {
    QToolBar* bar = frame->CreateToolBar(10000, Qt::LeftToolBarArea);
    EXPECT_FALSE(frame->AddToolbarGroup(bar, kGroupId + 1000));
    EXPECT_TRUE(bar->actions().isEmpty());
    ASSERT_TRUE(frame->AddToolbarGroup(bar, kGroupId));
    EXPECT_EQ(ids(bar->actions()), (QList<unsigned>{kCmdShared, kCmdChecked, kCmdNobody}));
    EXPECT_EQ(bar->actions()[0], frame->commandAction(kCmdShared));
    EXPECT_EQ(frame->commandAction(kCmdShared)->toolTip(), "shared tip");
    EXPECT_EQ(frame->commandAction(kCmdShared)->iconText(), "shared tip");
    // No tooltip of its own: the button shows the menu text without mnemonic or key.
    EXPECT_EQ(frame->commandAction(kCmdNobody)->iconText(), "Nobody");

    // A button shown again takes its place in the group order, between kCmdChecked and kCmdNobody,
    // not the end of the bar.
    frame->ShowButton(kCmdHidden, true);
    EXPECT_EQ(ids(bar->actions()), (QList<unsigned>{kCmdShared, kCmdChecked, kCmdHidden, kCmdNobody}));
    // Hiding removes the button from the bar only; the action stays in the Test menu and stays
    // visible, since menu and bar share it.
    frame->ShowButton(kCmdShared, false);
    EXPECT_EQ(ids(bar->actions()), (QList<unsigned>{kCmdChecked, kCmdHidden, kCmdNobody}));
    EXPECT_FALSE(frame->IsButtonShown(kCmdShared));
    QMenu* test = popupNamed(frame->menuBar()->actions(), "&Test");
    EXPECT_TRUE(test->actions().contains(frame->commandAction(kCmdShared)));
    EXPECT_TRUE(frame->commandAction(kCmdShared)->isVisible());
    frame->ShowButton(kCmdShared, true);
    EXPECT_EQ(ids(bar->actions()), (QList<unsigned>{kCmdShared, kCmdChecked, kCmdHidden, kCmdNobody}));

    // A check button stays down after a click.
    ASSERT_NE(openDocument(), nullptr);
    // The open view handles kCmdChecked, so triggering it leaves the button checked.
    frame->commandAction(kCmdChecked)->trigger();
    EXPECT_TRUE(frame->IsButtonChecked(kCmdChecked));
}

// updateToolbars asks the route for each toolbar action's state without any pop-up opening:
// kCmdShared is enabled by the frame alone, kCmdChecked only once a view handles it and reports it
// checked.
TEST_F(FrameTest, IdlePassSetsTheToolbarButtonsFromTheRoute) {
    QToolBar* bar = frame->CreateToolBar(10000, Qt::TopToolBarArea);
    ASSERT_TRUE(frame->AddToolbarGroup(bar, kGroupId));
    frame->updateToolbars();
    EXPECT_TRUE(frame->commandAction(kCmdShared)->isEnabled()); // the frame handles it
    EXPECT_FALSE(frame->commandAction(kCmdChecked)->isEnabled());
    EXPECT_FALSE(frame->commandAction(kCmdNobody)->isEnabled());

    ASSERT_NE(openDocument(), nullptr);
    activeView()->checked = true;
    frame->updateToolbars();
    EXPECT_TRUE(frame->commandAction(kCmdChecked)->isEnabled());
    EXPECT_TRUE(frame->commandAction(kCmdChecked)->isChecked());
    EXPECT_FALSE(frame->commandAction(kCmdNobody)->isEnabled());
}

// PostCommand only queues: nothing runs until the loop turns, then the commands run in the order
// posted, and the further 20 ms wait shows each ran once only.
TEST_F(FrameTest, PostedCommandsRunInOrderOnTheNextPassOfTheLoop) {
    frame->PostCommand(kCmdFrameOnly);
    frame->PostCommand(kCmdShared);
    EXPECT_TRUE(handlerLog().empty());
    ASSERT_TRUE(waitFor([] { return handlerLog().size() == 2; }));
    EXPECT_EQ(handlerLog(), (std::vector<std::string>{"frame:40002", "frame:40001"}));
    processFor(20);
    EXPECT_EQ(handlerLog().size(), 2u);
}

// A title set straight on the window survives the idle pass until SetWindowText gives a base text.
// After that each pass writes the base, followed by " - " and the active document's title while a
// child is open.
TEST_F(FrameTest, IdlePassPutsTheActiveDocumentInTheTitle) {
    frame->setWindowTitle("Set directly");
    frame->OnIdleUpdateCmdUI();
    EXPECT_EQ(frame->windowTitle(), "Set directly");

    frame->SetWindowText("Vantrel");
    frame->OnIdleUpdateCmdUI();
    EXPECT_EQ(frame->windowTitle(), "Vantrel");
    CChildFrameQt* child = openDocument();
    ASSERT_NE(child, nullptr);
    frame->OnIdleUpdateCmdUI();
    EXPECT_EQ(frame->windowTitle(), "Vantrel - Test1");
    closeChild(child);
    frame->OnIdleUpdateCmdUI();
    EXPECT_EQ(frame->windowTitle(), "Vantrel");
}

// One key text as a table holds it, with the key sequence it should turn into.
struct KeyCase {
    const char* text;
    QKeySequence key;
};

// Each key text gets its own command id counting up from 45000, so a failing parse names the text
// through the streamed message. "Ctrl+Nonsense" must give no shortcut at all rather than a partial
// one.
TEST_F(FrameTest, KeyTextsOfTheTablesBecomeShortcuts) {
    static const KeyCase cases[] = {
        {"Ctrl+N", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"F10", QKeySequence(Qt::Key_F10)},
        {"Shift+F1", QKeySequence(Qt::SHIFT | Qt::Key_F1)},
        {"Del", QKeySequence(Qt::Key_Delete)},
        {"Space", QKeySequence(Qt::Key_Space)},
        {"#", QKeySequence(Qt::Key_NumberSign)},
        {"Esc", QKeySequence(Qt::Key_Escape)},
        {"Ctrl+Shift+F8", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F8)},
    };
    // Being static, the table stays alive after the test returns, and clearing it on entry keeps a
    // repeated run from doubling it.
    static std::vector<Accelerator> keys;
    keys.clear();
    for (size_t i = 0; i < std::size(cases); ++i)
        keys.push_back({cases[i].text, unsigned(45000 + i)});
    keys.push_back({"Ctrl+Nonsense", 45100});
    registerAccelerators(60100, keys);
    ASSERT_TRUE(frame->LoadAccelTable(60100));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(frame->commandAction(unsigned(45000 + i))->shortcuts(), QList<QKeySequence>{cases[i].key})
            << cases[i].text;
    // An unreadable key text leaves its command without a shortcut while the load as a whole still
    // succeeds.
    EXPECT_TRUE(frame->commandAction(45100)->shortcuts().isEmpty());
    // The keys of the table loaded before are gone.
    EXPECT_TRUE(frame->commandAction(kCmdFrameOnly)->shortcuts().isEmpty());
}

// The Window menu adds a separator and one numbered item per child after its own items, and the
// item of the active child, here the last one opened, is the one checked.
TEST_F(FrameTest, WindowMenuListsTheChildrenAndActivatesTheOneChosen) {
    // Of the type without a menu of its own, so the frame's menu stays.
    CChildFrameQt* first = openDocument(plainTmpl.get());
    CChildFrameQt* second = openDocument(plainTmpl.get());
    ASSERT_TRUE(first != nullptr && second != nullptr);
    QMenu* window = popupNamed(frame->menuBar()->actions(), "&Window");
    ASSERT_NE(window, nullptr);
    for (int pass = 0; pass < 2; ++pass) { // opening again does not add the list twice
        openAndClose(window);
        EXPECT_EQ(texts(window->actions()),
                  (QStringList{"&Duplicate Window", "&Cascade", "--", "&1 Plain1", "&2 Plain2"}));
    }
    EXPECT_FALSE(window->actions()[3]->isChecked());
    EXPECT_TRUE(window->actions()[4]->isChecked());
    // Triggering a numbered item makes its child the active one.
    window->actions()[3]->trigger();
    EXPECT_EQ(frame->MDIGetActive(), first);
}

// Beyond nine windows the menu ends in "More Windows...", a list of every window in which
// the one chosen (OK or a double click) becomes active; Cancel leaves the active one.
TEST_F(FrameTest, WindowMenuReachesEveryWindowBeyondNineThroughAList) {
    // Twelve children are more than the nine numbered items, so the menu shows items 1 to 9 and
    // then the list entry in place of a tenth.
    std::vector<CChildFrameQt*> children;
    for (int i = 0; i < 12; ++i) {
        children.push_back(openDocument(plainTmpl.get()));
        ASSERT_NE(children.back(), nullptr);
    }
    QMenu* window = popupNamed(frame->menuBar()->actions(), "&Window");
    ASSERT_NE(window, nullptr);
    openAndClose(window);
    QStringList expected{"&Duplicate Window", "&Cascade", "--"};
    for (int i = 1; i <= 9; ++i)
        expected << QStringLiteral("&%1 Plain%1").arg(i);
    expected << "&More Windows...";
    EXPECT_EQ(texts(window->actions()), expected);
    QAction* more = window->actions().back();

    // Answers the list when it is up: what it showed, then a choice.
    struct Shown {
        QStringList titles;
        int current = -1;
    };
    // The list dialog runs modally inside trigger(), so the answer is queued on a zero timer and
    // runs inside the dialog's own loop. It finds the list by its object name "windows", records
    // the titles and the current row, and leaves closing to choose; if no modal dialog or no list
    // is found, the test fails and rejects any dialog so that trigger() can return.
    const auto answer = [](Shown* shown, const std::function<void(QDialog&, QListWidget&)>& choose) {
        QTimer::singleShot(0, [shown, choose] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            auto* list = dialog != nullptr ? dialog->findChild<QListWidget*>("windows") : nullptr;
            if (list == nullptr) {
                ADD_FAILURE() << "no window list";
                if (dialog != nullptr) dialog->reject();
                return;
            }
            for (int i = 0; i < list->count(); ++i)
                shown->titles << list->item(i)->text();
            shown->current = list->currentRow();
            choose(*dialog, *list);
        });
    };

    Shown shown;
    answer(&shown, [](QDialog& dialog, QListWidget& list) {
        // Row 9 is the tenth window, Plain10, so children[9] should become active; the dialog
        // opened on row 11, the active child opened last.
        list.setCurrentRow(9);
        dialog.accept();
    });
    more->trigger();
    QStringList all;
    for (int i = 1; i <= 12; ++i)
        all << QStringLiteral("Plain%1").arg(i);
    EXPECT_EQ(shown.titles, all);
    EXPECT_EQ(shown.current, 11) << "the active window is the one selected";
    EXPECT_EQ(frame->MDIGetActive(), children[9]);

    answer(&shown, [](QDialog& dialog, QListWidget& list) {
        // Moving the selection and then cancelling must leave children[9] active.
        list.setCurrentRow(2);
        dialog.reject();
    });
    more->trigger();
    EXPECT_EQ(frame->MDIGetActive(), children[9]) << "Cancel changes nothing";

    // A double click chooses too; a minimised window comes back.
    children[10]->showMinimized();
    // Emitting itemActivated on row 10 acts as the double click and chooses children[10].
    answer(&shown, [](QDialog&, QListWidget& list) { emit list.itemActivated(list.item(10)); });
    more->trigger();
    EXPECT_EQ(frame->MDIGetActive(), children[10]);
    EXPECT_FALSE(children[10]->isMinimized());
}

// The recent-file entry of a menu table is a placeholder: with no recent files it shows its own
// text, disabled, and once files are added, numbered items with consecutive ids from
// ID_FILE_MRU_FILE1 take its place, most recent first.
TEST_F(FrameTest, RecentFilesTakeThePlaceOfTheirEntry) {
    static const MenuEntry fileMenu[] = {
        menu::popup("&File"), menu::item(ID_FILE_MRU_FILE1, "Recent File"),
        menu::separator(),    menu::item(ID_APP_EXIT, "E&xit"),
        menu::end(),
    };
    ASSERT_TRUE(registerMenu(60200, fileMenu));
    QMenu* file = popupNamed(frame->menuFor(60200)->actions(), "&File");
    ASSERT_NE(file, nullptr);
    CWinApp app;
    openAndClose(file);
    EXPECT_EQ(texts(file->actions()), (QStringList{"Recent File", "--", "E&xit"}));
    EXPECT_FALSE(file->actions()[0]->isEnabled());

    app.AddToRecentFileList(dir.file("b.tst"));
    app.AddToRecentFileList(dir.file("a.tst"));
    openAndClose(file);
    QStringList shown;
    // Items that are not visible are left out, so only what the user sees is compared.
    for (QAction* a : file->actions())
        if (a->isVisible()) shown << (a->isSeparator() ? "--" : a->text());
    // b.tst was added first and a.tst last, so a.tst is numbered 1 and b.tst 2.
    EXPECT_EQ(shown, (QStringList{QString::fromStdString("&1 " + dir.file("a.tst")),
                                  QString::fromStdString("&2 " + dir.file("b.tst")), "--", "E&xit"}));
    EXPECT_EQ(ids(file->actions()).mid(0, 2), (QList<unsigned>{ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE1 + 1}));
}

// Closing the frame asks to save the modified document. Cancel keeps the window and the document,
// and close() returns false; No lets close() succeed, and the document is gone once the loop has
// turned.
TEST_F(FrameTest, ClosingTheMainWindowAsksToSaveAndClosesTheDocuments) {
    CWinApp app;
    app.m_pMainWnd = frame.get();
    app.AddDocTemplate(tmpl.get());
    CChildFrameQt* child = openDocument();
    ASSERT_NE(child, nullptr);
    child->GetActiveDocument()->SetModifiedFlag(true);
    const int before = TestDoc::alive;

    // Each entry answers one save question, in order.
    user.answers = {IDCANCEL};
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(TestDoc::alive, before);

    user.answers = {IDNO};
    EXPECT_TRUE(frame->close());
    processFor(0);
    EXPECT_EQ(TestDoc::alive, before - 1);
    EXPECT_TRUE(frame->childFrames().empty());
    app.docManager().RemoveDocTemplate(tmpl.get());
    app.m_pMainWnd = nullptr;
}

// One close of a document's only window: whether the document is modified, the replies given to
// the save question, and whether the window should end up closed.
struct CloseCase {
    const char* name;
    bool modified;
    std::vector<int> answers; // to "save changes?"
    bool closes;
};

class ChildCloseTest : public FrameFixture, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ChildCloseTest, ClosingTheLastWindowAsksTheDocument) {
    const CloseCase& c = GetParam();
    CChildFrameQt* child = openDocument();
    ASSERT_NE(child, nullptr);
    const int before = TestDoc::alive;
    child->GetActiveDocument()->SetModifiedFlag(c.modified);
    user.answers.assign(c.answers.begin(), c.answers.end());
    closeChild(child);
    EXPECT_EQ(frame->childFrames().size(), c.closes ? 0u : 1u);
    EXPECT_EQ(TestDoc::alive, c.closes ? before - 1 : before);
    // One message per reply shows the question is asked only for a modified document, and once.
    EXPECT_EQ(user.messages.size(), c.answers.size());
    // A window still open is marked unmodified so that nothing is left to ask about when it closes
    // later.
    if (!c.closes) frame->childFrames().front()->GetActiveDocument()->SetModifiedFlag(false);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChildCloseTest,
                         ::testing::Values(CloseCase{"unmodified", false, {}, true},
                                           CloseCase{"cancelled", true, {IDCANCEL}, false},
                                           CloseCase{"notSaved", true, {IDNO}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ID_WINDOW_NEW opens a second view of the same document; while two windows show it their titles
// end in ":1" and ":2", and the one left drops the suffix. Closing a window that is not the last
// closes no document and asks nothing, even when it is modified.
TEST_F(FrameTest, DocumentWithTwoWindowsClosesWithTheLastOne) {
    CChildFrameQt* first = openDocument();
    ASSERT_NE(first, nullptr);
    CDocument* doc = first->GetActiveDocument();
    doc->SetModifiedFlag(true); // closing a window that is not the last asks nothing
    const int before = TestDoc::alive;
    ASSERT_TRUE(frame->SendCommand(ID_WINDOW_NEW));
    ASSERT_EQ(frame->childFrames().size(), 2u);
    EXPECT_EQ(doc->views().size(), 2u);
    EXPECT_EQ(first->windowTitle(), "Test1:1");
    CChildFrameQt* second = frame->childFrames()[1];
    EXPECT_EQ(second->windowTitle(), "Test1:2");

    closeChild(first);
    EXPECT_EQ(TestDoc::alive, before);
    EXPECT_TRUE(user.messages.empty());
    EXPECT_EQ(second->windowTitle(), "Test1");

    // Cleared so that closing the last window ends the document with no save question.
    doc->SetModifiedFlag(false);
    closeChild(second);
    EXPECT_EQ(TestDoc::alive, before - 1);
    EXPECT_TRUE(frame->childFrames().empty());
}

// ID_FILE_CLOSE closes every window of the document together with the document itself, and both
// are gone only after the loop has turned once.
TEST_F(FrameTest, ClosingTheDocumentClosesItsWindows) {
    CChildFrameQt* child = openDocument();
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(frame->SendCommand(ID_WINDOW_NEW));
    const int before = TestDoc::alive;
    ASSERT_TRUE(frame->SendCommand(ID_FILE_CLOSE));
    processFor(0);
    EXPECT_TRUE(frame->childFrames().empty());
    EXPECT_EQ(TestDoc::alive, before - 1);
}

} // namespace
