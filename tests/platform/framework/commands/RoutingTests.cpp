// How a command id travels: view, document, child frame, main frame,
// application; update state; disabled, posted and ranged commands; base maps.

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

// A target "handles" an id with a command entry and an update entry that
// checks the item with the target's number, so both routes can be seen.
#define HANDLES(id) ON_COMMAND_RANGE(id, id, onCommand) ON_UPDATE_COMMAND_UI_RANGE(id, id, onUpdate)

class RouteView : public CView {
public:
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
END_MESSAGE_MAP()

class RouteDoc : public CDocument {
public:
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
END_MESSAGE_MAP()

class Routing : public ::testing::Test {
protected:
    Routing() {
        doc.m_bAutoDelete = false; // lives on the stack here
        doc.AddView(&view);
        child.view = &view;
        main.child = &child;
        app.m_pMainWnd = &main;
        g_ran.clear();
    }

    RouteApp app;
    RouteDoc doc;
    RouteView view;
    RouteChild child;
    RouteMain main;
};

TEST_F(Routing, FirstTargetOnTheRouteRunsTheCommandAndGivesItsState) {
    struct Case {
        unsigned id;
        const char* runner;
        int check; // the runner's number: view 1, doc 2, child 3, main 4, app 5
    };
    const Case cases[] = {
        {ID_EVERYONE, "view", 1},    {ID_DOC_ON, "doc", 2},   {ID_CHILD_ON, "child", 3},
        {ID_MAIN_ON, "main", 4},     {ID_APP_ONLY, "app", 5}, {ID_VIEW_AND_APP, "view", 1},
        {ID_DOC_AND_MAIN, "doc", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runner + std::string(" for ") + std::to_string(c.id));
        g_ran.clear();
        EXPECT_TRUE(main.SendCommand(c.id));
        EXPECT_EQ(g_ran, std::vector<std::string>{entry(c.runner, c.id)});
        const CCmdUI state = main.QueryCommand(c.id);
        EXPECT_TRUE(state.m_bEnabled);
        EXPECT_EQ(state.m_nCheck, c.check);
    }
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
    for (unsigned id = ID_RANGE_FIRST; id <= ID_RANGE_LAST; ++id)
        EXPECT_TRUE(main.SendCommand(id)) << id;
    EXPECT_FALSE(main.SendCommand(ID_RANGE_LAST + 1));
    EXPECT_EQ(g_ran, (std::vector<std::string>{
                         entry("view-range", ID_RANGE_FIRST), entry("view-range", ID_RANGE_FIRST + 1),
                         entry("view-range", ID_RANGE_FIRST + 2), entry("view-range", ID_RANGE_LAST)}));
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

// Base-class tables are searched after the derived class's.
enum : unsigned { ID_OVERRIDDEN = 41200, ID_INHERITED, ID_DISABLED_IN_BASE };

class BaseDoc : public CDocument {
public:
    void baseOverridden() { ran("base", ID_OVERRIDDEN); }
    void baseInherited() { ran("base", ID_INHERITED); }
    void disable(CCmdUI* u) { u->Enable(false); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseDoc, CDocument)
ON_COMMAND(ID_OVERRIDDEN, baseOverridden)
ON_COMMAND(ID_INHERITED, baseInherited)
ON_UPDATE_COMMAND_UI(ID_DISABLED_IN_BASE, disable)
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

} // namespace
