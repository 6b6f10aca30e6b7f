// How a command id travels: view, document, child frame, main frame,
// application; update state; disabled, posted and ranged commands; base maps;
// command families, whose entries count as their owner's own.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/framework/Document.h"
#include "platform/framework/Frame.h"
#include "platform/framework/WinApp.h"
#include "shell/res/commands.h"

namespace {

std::vector<std::string> g_ran;

void ran(const char* who, unsigned id) {
    g_ran.push_back(std::string(who) + ":" + std::to_string(id));
}
std::string entry(const char* who, unsigned id) {
    return std::string(who) + ":" + std::to_string(id);
}

enum : unsigned {
    ID_EVERYONE = 41000, // every target handles it
    ID_DOC_ON,           // document, child, main, app
    ID_CHILD_ON,         // child, main, app
    ID_MAIN_ON,          // main, app
    ID_APP_ONLY,
    ID_VIEW_AND_APP,
    ID_DOC_AND_MAIN,
    ID_NOBODY,
    ID_DISABLED_BY_VIEW, // the view's update handler disables; the app would run it
    ID_PASSED_ON,        // the view's update handler continues routing; the document answers
    ID_CHECK_ONLY,       // an update handler that sets no enable state, and no command handler
    ID_POSTS_ANOTHER,    // the main frame's handler posts ID_APP_ONLY
    ID_RANGE_FIRST = 41100,
    ID_RANGE_LAST = 41103,
};

// The view's and the document's command families.
enum : unsigned {
    ID_FAMILY_ONLY = 41300, // the view's family; the main frame too
    ID_OWNER_ABOVE,         // the view above its family line, and the family
    ID_OWNER_BELOW,         // the view below its family line, and the family
    ID_FAMILY_DISABLES,     // the family disables; the application would run it
    ID_FAMILY_PASSES_ON,    // the family continues routing; the document answers
    ID_FAMILY_CHECKS_ONLY,  // the family checks, nobody runs it
    ID_OWNER_UPDATES,       // the view's update handler disables its family's command
    ID_FAMILY_UPDATES,      // the family's update handler checks the view's command
    ID_DOC_FAMILY,          // the document's family; the child frame too
    ID_FAMILY_RANGE_FIRST = 41310,
    ID_FAMILY_RANGE_LAST = 41312,
};

// A target "handles" an id with a command entry and an update entry that
// checks the item with the target's number, so both routes can be seen.
#define HANDLES(id) ON_COMMAND_RANGE(id, id, onCommand) ON_UPDATE_COMMAND_UI_RANGE(id, id, onUpdate)

class ViewFamily : public CCmdTarget {
public:
    void onCommand(unsigned id) { ran("view-family", id); }
    void onUpdate(CCmdUI* u) { u->SetCheck(11); }
    void disable(CCmdUI* u) { u->Enable(false); }
    void passOn(CCmdUI* u) {
        u->SetCheck(9);
        u->ContinueRouting();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ViewFamily, CCmdTarget)
HANDLES(ID_FAMILY_ONLY)
HANDLES(ID_OWNER_ABOVE)
HANDLES(ID_OWNER_BELOW)
ON_COMMAND_RANGE(ID_FAMILY_DISABLES, ID_FAMILY_DISABLES, onCommand)
ON_UPDATE_COMMAND_UI(ID_FAMILY_DISABLES, disable)
ON_UPDATE_COMMAND_UI(ID_FAMILY_PASSES_ON, passOn)
ON_UPDATE_COMMAND_UI_RANGE(ID_FAMILY_CHECKS_ONLY, ID_FAMILY_CHECKS_ONLY, onUpdate)
ON_COMMAND_RANGE(ID_OWNER_UPDATES, ID_OWNER_UPDATES, onCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_FAMILY_UPDATES, ID_FAMILY_UPDATES, onUpdate)
ON_COMMAND_RANGE(ID_FAMILY_RANGE_FIRST, ID_FAMILY_RANGE_LAST, onCommand)
END_MESSAGE_MAP()

class RouteView : public CView {
public:
    ViewFamily family;
    void OnUpdate(CView*, intptr_t, CObject*) override {}
    void onCommand(unsigned id) { ran("view", id); }
    void onUpdate(CCmdUI* u) { u->SetCheck(1); }
    void onRange(unsigned id) { ran("view-range", id); }
    void disable(CCmdUI* u) { u->Enable(false); }
    void passOn(CCmdUI* u) {
        u->SetCheck(9);
        u->ContinueRouting();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RouteView, CView)
HANDLES(ID_EVERYONE)
HANDLES(ID_VIEW_AND_APP)
ON_UPDATE_COMMAND_UI(ID_DISABLED_BY_VIEW, disable)
ON_UPDATE_COMMAND_UI(ID_PASSED_ON, passOn)
ON_COMMAND_RANGE(ID_RANGE_FIRST, ID_RANGE_LAST, onRange)
HANDLES(ID_OWNER_ABOVE)
ON_UPDATE_COMMAND_UI(ID_OWNER_UPDATES, disable)
ON_COMMAND_RANGE(ID_FAMILY_UPDATES, ID_FAMILY_UPDATES, onCommand)
ON_COMMAND_FAMILY(family)
HANDLES(ID_OWNER_BELOW)
END_MESSAGE_MAP()

// Another view of the document, without a family.
class PlainView : public CView {
public:
    void OnUpdate(CView*, intptr_t, CObject*) override {}
};

class DocFamily : public CCmdTarget {
public:
    void onCommand(unsigned id) { ran("doc-family", id); }
    void onUpdate(CCmdUI* u) { u->SetCheck(12); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DocFamily, CCmdTarget)
HANDLES(ID_DOC_FAMILY)
END_MESSAGE_MAP()

class RouteDoc : public CDocument {
public:
    DocFamily family;
    void onCommand(unsigned id) { ran("doc", id); }
    void onUpdate(CCmdUI* u) { u->SetCheck(2); }
    void checkOnly(CCmdUI* u) { u->SetCheck(1); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RouteDoc, CDocument)
HANDLES(ID_EVERYONE)
HANDLES(ID_DOC_ON)
HANDLES(ID_DOC_AND_MAIN)
HANDLES(ID_PASSED_ON)
ON_UPDATE_COMMAND_UI(ID_CHECK_ONLY, checkOnly)
HANDLES(ID_FAMILY_PASSES_ON)
ON_COMMAND_FAMILY(family)
END_MESSAGE_MAP()

class RouteChild : public CMDIChildWnd {
public:
    CView* view = nullptr;
    CView* GetActiveView() const override { return view; }
    void onCommand(unsigned id) { ran("child", id); }
    void onUpdate(CCmdUI* u) { u->SetCheck(3); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RouteChild, CMDIChildWnd)
HANDLES(ID_EVERYONE)
HANDLES(ID_DOC_ON)
HANDLES(ID_CHILD_ON)
HANDLES(ID_DOC_FAMILY)
END_MESSAGE_MAP()

class RouteMain : public CMDIFrameWnd {
public:
    CMDIChildWnd* child = nullptr;
    int postNotices = 0;
    CMDIChildWnd* MDIGetActive() const override { return child; }
    void OnCommandPosted() override { ++postNotices; }
    void onCommand(unsigned id) { ran("main", id); }
    void onUpdate(CCmdUI* u) { u->SetCheck(4); }
    void postAnother() {
        ran("main", ID_POSTS_ANOTHER);
        PostCommand(ID_APP_ONLY);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RouteMain, CMDIFrameWnd)
HANDLES(ID_EVERYONE)
HANDLES(ID_DOC_ON)
HANDLES(ID_CHILD_ON)
HANDLES(ID_MAIN_ON)
HANDLES(ID_DOC_AND_MAIN)
HANDLES(ID_FAMILY_ONLY)
ON_COMMAND(ID_POSTS_ANOTHER, postAnother)
END_MESSAGE_MAP()

class RouteApp : public CWinApp {
public:
    void onCommand(unsigned id) { ran("app", id); }
    void onUpdate(CCmdUI* u) { u->SetCheck(5); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RouteApp, CWinApp)
HANDLES(ID_EVERYONE)
HANDLES(ID_DOC_ON)
HANDLES(ID_CHILD_ON)
HANDLES(ID_MAIN_ON)
HANDLES(ID_APP_ONLY)
HANDLES(ID_VIEW_AND_APP)
ON_COMMAND_RANGE(ID_DISABLED_BY_VIEW, ID_DISABLED_BY_VIEW, onCommand)
ON_COMMAND_RANGE(ID_FAMILY_DISABLES, ID_FAMILY_DISABLES, onCommand)
END_MESSAGE_MAP()

class Routing : public ::testing::Test {
protected:
    Routing() {
        doc.m_bAutoDelete = false; // lives on the stack here
        doc.AddView(&view);
        doc.AddView(&plain);
        child.view = &view;
        main.child = &child;
        app.m_pMainWnd = &main;
        g_ran.clear();
    }

    RouteApp app;
    RouteDoc doc;
    RouteView view;
    PlainView plain;
    RouteChild child;
    RouteMain main;

    // The command runs on runner alone, enabled, with the check state the
    // update handler numbered check gives.
    struct RunnerCase {
        unsigned id;
        const char* runner;
        int check;
    };
    void expectRunner(const RunnerCase& c) {
        SCOPED_TRACE(c.runner + std::string(" for ") + std::to_string(c.id));
        g_ran.clear();
        EXPECT_TRUE(main.SendCommand(c.id));
        EXPECT_EQ(g_ran, std::vector<std::string>{entry(c.runner, c.id)});
        const CCmdUI state = main.QueryCommand(c.id);
        EXPECT_TRUE(state.m_bEnabled);
        EXPECT_EQ(state.m_nCheck, c.check);
    }
    // Sends every id of [first, last + 1]: the range's handler runs them and only them.
    void expectRangeRunsOnly(unsigned first, unsigned last, const char* runner) {
        g_ran.clear();
        std::vector<std::string> expected;
        for (unsigned id = first; id <= last; ++id) {
            EXPECT_TRUE(main.SendCommand(id)) << id;
            expected.push_back(entry(runner, id));
        }
        EXPECT_FALSE(main.SendCommand(last + 1));
        EXPECT_EQ(g_ran, expected);
    }
};

TEST_F(Routing, FirstTargetOnTheRouteRunsTheCommandAndGivesItsState) {
    // The runner's number: view 1, doc 2, child 3, main 4, app 5.
    const RunnerCase cases[] = {
        {ID_EVERYONE, "view", 1},    {ID_DOC_ON, "doc", 2},   {ID_CHILD_ON, "child", 3},
        {ID_MAIN_ON, "main", 4},     {ID_APP_ONLY, "app", 5}, {ID_VIEW_AND_APP, "view", 1},
        {ID_DOC_AND_MAIN, "doc", 2},
    };
    for (const RunnerCase& c : cases)
        expectRunner(c);
}

TEST_F(Routing, WithoutAnActiveChildTheMainFrameAndApplicationStillAnswer) {
    main.child = nullptr;
    EXPECT_TRUE(main.SendCommand(ID_EVERYONE));
    EXPECT_TRUE(main.SendCommand(ID_VIEW_AND_APP));
    EXPECT_TRUE(main.SendCommand(ID_DOC_AND_MAIN));
    EXPECT_EQ(g_ran, (std::vector<std::string>{entry("main", ID_EVERYONE), entry("app", ID_VIEW_AND_APP),
                                               entry("main", ID_DOC_AND_MAIN)}));
}

TEST_F(Routing, ACommandNobodyHandlesIsDisabledAndDoesNothing) {
    EXPECT_FALSE(main.QueryCommand(ID_NOBODY).m_bEnabled);
    EXPECT_FALSE(main.SendCommand(ID_NOBODY));
    EXPECT_TRUE(g_ran.empty());
}

TEST_F(Routing, ADisabledCommandIsNotRun) {
    EXPECT_FALSE(main.QueryCommand(ID_DISABLED_BY_VIEW).m_bEnabled);
    EXPECT_FALSE(main.SendCommand(ID_DISABLED_BY_VIEW));
    EXPECT_TRUE(g_ran.empty());
    // Only the update state stopped it: the route itself would reach the application.
    EXPECT_TRUE(main.OnCmdMsg(ID_DISABLED_BY_VIEW, nullptr));
    EXPECT_EQ(g_ran, std::vector<std::string>{entry("app", ID_DISABLED_BY_VIEW)});
}

TEST_F(Routing, AnUpdateHandlerThatContinuesRoutingLeavesTheStateToTheNextTarget) {
    const CCmdUI state = main.QueryCommand(ID_PASSED_ON);
    EXPECT_EQ(state.m_nCheck, 2);
    EXPECT_TRUE(state.m_bEnabled);
    EXPECT_FALSE(state.m_bContinueRouting);
}

TEST_F(Routing, AnUpdateHandlerWithoutEnableLeavesACommandNobodyRunsDisabled) {
    const CCmdUI state = main.QueryCommand(ID_CHECK_ONLY);
    EXPECT_EQ(state.m_nCheck, 1);
    EXPECT_FALSE(state.m_bEnabled);
}

TEST_F(Routing, ACommandRangeTakesEveryIdInsideItAndNoOther) {
    expectRangeRunsOnly(ID_RANGE_FIRST, ID_RANGE_LAST, "view-range");
}

TEST_F(Routing, PostedCommandsRunInOrderOnTheNextPass) {
    main.PostCommand(ID_MAIN_ON);
    main.PostCommand(ID_CHILD_ON);
    main.PostCommand(ID_NOBODY); // skipped, as a disabled command
    main.PostCommand(ID_EVERYONE);
    EXPECT_TRUE(g_ran.empty());
    EXPECT_EQ(main.postNotices, 1); // the frame schedules one pass

    main.RunPostedCommands();
    EXPECT_EQ(g_ran, (std::vector<std::string>{entry("main", ID_MAIN_ON), entry("child", ID_CHILD_ON),
                                               entry("view", ID_EVERYONE)}));
    EXPECT_FALSE(main.HasPostedCommands());
}

TEST_F(Routing, ACommandPostedWhileThePostedOnesRunWaitsForTheNextPass) {
    main.PostCommand(ID_POSTS_ANOTHER);
    main.PostCommand(ID_MAIN_ON);
    main.RunPostedCommands();
    EXPECT_EQ(g_ran, (std::vector<std::string>{entry("main", ID_POSTS_ANOTHER), entry("main", ID_MAIN_ON)}));
    ASSERT_TRUE(main.HasPostedCommands());
    EXPECT_EQ(main.postNotices, 2); // asked again for the command left over

    main.RunPostedCommands();
    EXPECT_EQ(g_ran.back(), entry("app", ID_APP_ONLY));
    EXPECT_FALSE(main.HasPostedCommands());
}

TEST_F(Routing, AFamilyRunsAndAnswersAtItsOwnersPlaceOnTheRoute) {
    // The view's family checks with 11, the document's with 12.
    const RunnerCase cases[] = {
        // The view's family before the main frame, which handles it too.
        {ID_FAMILY_ONLY, "view-family", 11},
        // An entry above the family line is the owner's; one below loses to the family.
        {ID_OWNER_ABOVE, "view", 1},
        {ID_OWNER_BELOW, "view-family", 11},
        // The view's command, its family's update handler.
        {ID_FAMILY_UPDATES, "view", 11},
        // The document's family after the view and before the child frame.
        {ID_DOC_FAMILY, "doc-family", 12},
    };
    for (const RunnerCase& c : cases)
        expectRunner(c);
    expectRangeRunsOnly(ID_FAMILY_RANGE_FIRST, ID_FAMILY_RANGE_LAST, "view-family");
}

TEST_F(Routing, AFamilysUpdateHandlersGovernAsTheOwnersOwn) {
    // A family's disabled command is not run, though the application would run it.
    EXPECT_FALSE(main.QueryCommand(ID_FAMILY_DISABLES).m_bEnabled);
    EXPECT_FALSE(main.SendCommand(ID_FAMILY_DISABLES));
    // The owner's update handler disables its family's command.
    EXPECT_FALSE(main.QueryCommand(ID_OWNER_UPDATES).m_bEnabled);
    EXPECT_FALSE(main.SendCommand(ID_OWNER_UPDATES));
    EXPECT_TRUE(g_ran.empty());

    // Continuing from the family reaches the next target: the document answers.
    const CCmdUI passed = main.QueryCommand(ID_FAMILY_PASSES_ON);
    EXPECT_EQ(passed.m_nCheck, 2);
    EXPECT_TRUE(passed.m_bEnabled);
    EXPECT_TRUE(main.SendCommand(ID_FAMILY_PASSES_ON));
    EXPECT_EQ(g_ran, std::vector<std::string>{entry("doc", ID_FAMILY_PASSES_ON)});

    // A check without a handler to run: the item stays disabled.
    const CCmdUI checked = main.QueryCommand(ID_FAMILY_CHECKS_ONLY);
    EXPECT_EQ(checked.m_nCheck, 11);
    EXPECT_FALSE(checked.m_bEnabled);
}

TEST_F(Routing, TheHandlerProbeFindsAFamilysCommandsAndNoOther) {
    auto probe = [&](unsigned id) {
        CCmdUI p(id);
        p.m_bProbe = true;
        return view.OnCmdMsg(id, &p);
    };
    EXPECT_TRUE(probe(ID_FAMILY_ONLY));
    EXPECT_TRUE(probe(ID_FAMILY_RANGE_LAST));
    EXPECT_TRUE(probe(ID_DOC_FAMILY)) << "the document's family, through the view";
    EXPECT_FALSE(probe(ID_FAMILY_CHECKS_ONLY)) << "an update entry is no handler";
    EXPECT_FALSE(probe(ID_NOBODY));
    EXPECT_TRUE(g_ran.empty()) << "a probe runs nothing";
}

TEST_F(Routing, AFamilyLeavesTheRouteWithItsOwner) {
    // Another view of the same document is active: the view's family is off the
    // route, the document's is not.
    child.view = &plain;
    EXPECT_TRUE(main.SendCommand(ID_FAMILY_ONLY));
    EXPECT_FALSE(main.QueryCommand(ID_OWNER_BELOW).m_bEnabled);
    EXPECT_FALSE(main.SendCommand(ID_OWNER_BELOW));
    EXPECT_TRUE(main.SendCommand(ID_DOC_FAMILY));
    EXPECT_EQ(g_ran,
              (std::vector<std::string>{entry("main", ID_FAMILY_ONLY), entry("doc-family", ID_DOC_FAMILY)}));

    // No active child: the child frame is off the route too, so nobody runs the
    // document family's command.
    g_ran.clear();
    main.child = nullptr;
    EXPECT_FALSE(main.QueryCommand(ID_DOC_FAMILY).m_bEnabled);
    EXPECT_FALSE(main.SendCommand(ID_DOC_FAMILY));
    EXPECT_TRUE(main.SendCommand(ID_FAMILY_ONLY));
    EXPECT_EQ(g_ran, std::vector<std::string>{entry("main", ID_FAMILY_ONLY)});
}

// Base-class tables are searched after the derived class's.
enum : unsigned { ID_OVERRIDDEN = 41200, ID_INHERITED, ID_DISABLED_IN_BASE, ID_IN_BASE_FAMILY };

class BaseFamily : public CCmdTarget {
public:
    void onCommand(unsigned id) { ran("base-family", id); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseFamily, CCmdTarget)
ON_COMMAND_RANGE(ID_OVERRIDDEN, ID_OVERRIDDEN, onCommand)
ON_COMMAND_RANGE(ID_IN_BASE_FAMILY, ID_IN_BASE_FAMILY, onCommand)
ON_COMMAND_RANGE(ID_FILE_CLOSE, ID_FILE_CLOSE, onCommand)
END_MESSAGE_MAP()

class BaseDoc : public CDocument {
public:
    BaseFamily family;
    void baseOverridden() { ran("base", ID_OVERRIDDEN); }
    void baseInherited() { ran("base", ID_INHERITED); }
    void disable(CCmdUI* u) { u->Enable(false); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseDoc, CDocument)
ON_COMMAND(ID_OVERRIDDEN, baseOverridden)
ON_COMMAND(ID_INHERITED, baseInherited)
ON_UPDATE_COMMAND_UI(ID_DISABLED_IN_BASE, disable)
ON_COMMAND_FAMILY(family)
END_MESSAGE_MAP()

class DerivedDoc : public BaseDoc {
public:
    void derivedOverridden() { ran("derived", ID_OVERRIDDEN); }
    void derivedDisabled() { ran("derived", ID_DISABLED_IN_BASE); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DerivedDoc, BaseDoc)
ON_COMMAND(ID_OVERRIDDEN, derivedOverridden)
ON_COMMAND(ID_DISABLED_IN_BASE, derivedDisabled)
END_MESSAGE_MAP()

TEST(MessageMaps, BaseClassTablesAreSearchedAfterTheDerivedClass) {
    DerivedDoc doc;
    g_ran.clear();
    EXPECT_TRUE(doc.OnCmdMsg(ID_OVERRIDDEN, nullptr));
    EXPECT_TRUE(doc.OnCmdMsg(ID_INHERITED, nullptr));
    EXPECT_EQ(g_ran,
              (std::vector<std::string>{entry("derived", ID_OVERRIDDEN), entry("base", ID_INHERITED)}));

    // The base's update handler governs the derived class's command.
    CCmdUI state(ID_DISABLED_IN_BASE);
    EXPECT_TRUE(doc.OnCmdMsg(ID_DISABLED_IN_BASE, &state));
    EXPECT_FALSE(state.m_bEnabled);

    // The framework's own document table is at the bottom of the chain.
    CCmdUI save(ID_FILE_SAVE);
    EXPECT_TRUE(doc.OnCmdMsg(ID_FILE_SAVE, &save));
    EXPECT_TRUE(save.m_bEnabled);
}

TEST(MessageMaps, AFamilyStandsAtItsOwnersPlaceInTheClassChain) {
    DerivedDoc doc;
    doc.m_bAutoDelete = false; // File/Close must not reach the framework's handler
    g_ran.clear();
    // The derived class's entry before the base's family; the family before the
    // framework's document table under the base.
    EXPECT_TRUE(doc.OnCmdMsg(ID_OVERRIDDEN, nullptr));
    EXPECT_TRUE(doc.OnCmdMsg(ID_IN_BASE_FAMILY, nullptr));
    EXPECT_TRUE(doc.OnCmdMsg(ID_FILE_CLOSE, nullptr));
    EXPECT_EQ(g_ran, (std::vector<std::string>{entry("derived", ID_OVERRIDDEN),
                                               entry("base-family", ID_IN_BASE_FAMILY),
                                               entry("base-family", ID_FILE_CLOSE)}));
}

TEST(MessageMaps, HandlersOfListsEveryEntryForAnIdInRouteOrder) {
    DerivedDoc doc;
    CCmdTarget* family = &doc.family;
    using Targets = std::vector<CCmdTarget*>;
    // The derived entry first, then the base's, then the base's family: the first runs.
    EXPECT_EQ(doc.HandlersOf(ID_OVERRIDDEN, false), (Targets{&doc, &doc, family}));
    // The family's File/Close hides the framework's document table under the base.
    EXPECT_EQ(doc.HandlersOf(ID_FILE_CLOSE, false), (Targets{family, &doc}));
    EXPECT_EQ(doc.HandlersOf(ID_IN_BASE_FAMILY, false), Targets{family});
    // Update entries are asked apart from command entries.
    EXPECT_EQ(doc.HandlersOf(ID_DISABLED_IN_BASE, true), Targets{&doc});
    EXPECT_EQ(doc.HandlersOf(ID_DISABLED_IN_BASE, false), Targets{&doc});
    EXPECT_TRUE(doc.HandlersOf(ID_IN_BASE_FAMILY, true).empty());
    g_ran.clear();
    doc.HandlersOf(ID_OVERRIDDEN, false);
    EXPECT_TRUE(g_ran.empty()) << "asking runs nothing";
}

// A document that makes its family, and a derived one that goes without it.
enum : unsigned { ID_AFTER_OPTIONAL_FAMILY = 41220 };

class WithFamilyDoc : public CDocument {
public:
    WithFamilyDoc() : m_family(std::make_unique<BaseFamily>()) {}
    void after() { ran("owner", ID_AFTER_OPTIONAL_FAMILY); }
    DECLARE_MESSAGE_MAP()

protected:
    struct Without {};
    explicit WithFamilyDoc(Without) {}

private:
    std::unique_ptr<BaseFamily> m_family;
};

BEGIN_MESSAGE_MAP(WithFamilyDoc, CDocument)
ON_OPTIONAL_COMMAND_FAMILY(m_family.get())
ON_COMMAND(ID_AFTER_OPTIONAL_FAMILY, after)
END_MESSAGE_MAP()

class WithoutFamilyDoc : public WithFamilyDoc {
public:
    WithoutFamilyDoc() : WithFamilyDoc(Without{}) {}
};

TEST(MessageMaps, AnOwnerWithoutItsOptionalFamilyHasNoneOfItsCommands) {
    auto probe = [](CCmdTarget& t, unsigned id) {
        CCmdUI p(id);
        p.m_bProbe = true;
        return t.OnCmdMsg(id, &p);
    };
    WithFamilyDoc with;
    WithoutFamilyDoc without;
    g_ran.clear();
    EXPECT_TRUE(probe(with, ID_IN_BASE_FAMILY));
    EXPECT_TRUE(with.OnCmdMsg(ID_IN_BASE_FAMILY, nullptr));

    // No handler at all: the probe finds none, the state is nobody's, nothing runs.
    EXPECT_FALSE(probe(without, ID_IN_BASE_FAMILY));
    CCmdUI state(ID_IN_BASE_FAMILY);
    EXPECT_FALSE(without.OnCmdMsg(ID_IN_BASE_FAMILY, &state));
    EXPECT_FALSE(without.OnCmdMsg(ID_IN_BASE_FAMILY, nullptr));
    // The entries after the missing family still answer.
    EXPECT_TRUE(without.OnCmdMsg(ID_AFTER_OPTIONAL_FAMILY, nullptr));
    EXPECT_EQ(g_ran, (std::vector<std::string>{entry("base-family", ID_IN_BASE_FAMILY),
                                               entry("owner", ID_AFTER_OPTIONAL_FAMILY)}));
}

} // namespace
