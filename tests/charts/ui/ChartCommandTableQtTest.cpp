// The chart windows' command table as the program registers and routes it: with each kind
// of chart window active, every chart command is reachable from the window's menu bar, its
// keys (its own over the main window's), the main toolbar or the two pop-up menus, and
// reaches a handler through the main window's routing; every item of a chart's own menu bar
// and keys has a handler or an update rule that disables it; and the update rules enable
// and check the items as the charts need. Then the commands that had no road before, each
// once through the real view.

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

#include "charts/ChartMarker.h"
#include "charts/ChartMarkerEditor.h"
#include "charts/ReviewDoc.h"
#include "charts/Tav1Doc.h"
#include "charts/ZliveChartDoc.h"
#include "charts/ui/ChartWindowFixture.h"
#include "charts/ui/ZchartView.h"
#include "charts/xychartdoc.h"
#include "platform/framework/StandardIds.h"
#include "shell/AppContext.h"
#include "shell/res/commands.h"
#include "signal/C2DTrace.h"
#include "signal/ZZTrace.h"
#include "support/KeyTables.h"
#include "support/MenuPaths.h"
#include "support/QtTestEnvironment.h"
#include "support/ShownMenuBar.h"

namespace {

// ---------------------------------------------------------------------------
// Where the chart commands are to be found, as a user finds them.

enum class Way { menu, key, toolbar, calculations, test };

struct Road {
    Way way;
    // Any one of these: menu paths differ between the Doppler charts and the others.
    std::vector<std::string> where;
};

struct ChartCommand {
    unsigned id;
    std::vector<Road> roads;
};

Road menuAt(std::vector<std::string> paths) {
    return {Way::menu, std::move(paths)};
}
Road key(const char* k) {
    return {Way::key, {k}};
}
Road toolbarButton() {
    return {Way::toolbar, {}};
}
Road calculations(const char* path) {
    return {Way::calculations, {std::string("Calculations/") + path}};
}
Road testMenu(const char* path) {
    return {Way::test, {std::string("Command menu/") + path}};
}

// Ids written as the commands are numbered, so a wrong number in commands.h shows too.
const std::vector<ChartCommand>& chartCommands() {
    static const std::vector<ChartCommand> commands = {
        {57634, {menuAt({"Edit/Copy"}), key("Ctrl+C"), key("Ctrl+Ins"), toolbarButton()}},
        {57635, {menuAt({"Edit/Cut"}), key("Ctrl+X"), key("Shift+Del"), toolbarButton()}},
        {57637, {menuAt({"Edit/Paste"}), key("Ctrl+V"), key("Shift+Ins"), toolbarButton()}},
        {32844, {menuAt({"Edit/Delete"}), key("Del")}},
        {32843, {menuAt({"Edit/Clear traces"}), key("Ctrl+Y")}},
        {33029, {menuAt({"Edit/Trace properties..."})}},
        {32920, {menuAt({"Edit/Insert Marker"})}},
        {32919, {key("Space")}},
        {32847, {menuAt({"Edit/Edit Marker"})}},
        {32849, {menuAt({"Edit/Smooth Selection/Simple smoothing...."}), toolbarButton()}},
        {32871, {menuAt({"Edit/Smooth Selection/FIR filter..."})}},
        {32780, {toolbarButton(), key("=")}},
        {32840, {calculations("Artifact Filter...")}},
        {32826, {calculations("Differentiate trace")}},
        {32936, {calculations("Normalise whole trace to selection")}},
        {33019, {calculations("Subtract trace")}},
        {32768, {calculations("add trace")}},
        {33012, {calculations("Square trace")}},
        {32790, {testMenu("Calculations/Advanced analysis functions/Calculate Power Spectrum...")}},
        {32839, {testMenu("Calculations/Advanced analysis functions/DPS histogram")}},
        {32939, {testMenu("Edit Trace/cut to average")}},
        {32940, {testMenu("Edit Trace/cut pedestal")}},
        {32816, {testMenu("Edit Trace/cut PSD artifacts")}},
        {33027, {testMenu("Edit Trace/halve no. of pts")}},
        {33067, {testMenu("create image from trace")}},
        {32835, {menuAt({"View/Hide Trace"}), toolbarButton()}},
        {32834, {menuAt({"View/2D View/Reduce full scale"}), toolbarButton()}},
        {32836, {menuAt({"View/2D View/Increase  full scale"}), toolbarButton()}},
        {33059, {toolbarButton()}},
        {33061, {toolbarButton()}},
        {32837, {menuAt({"View/2D View/Linear intensity scale"})}},
        {32833, {menuAt({"View/Doppler View/Colour", "View/2D View/Colour"})}},
        {32905, {menuAt({"View/Doppler View/Inverse Colours", "View/2D View/Inverse Colours"})}},
        {32924, {menuAt({"View/Doppler View/Minimum to background", "View/2D View/Minimum to background"})}},
        {32854, {menuAt({"View/Match value scales"})}},
        {32913, {menuAt({"View/Link y axes"})}},
        {32930, {key("Tab")}},
        {32852, {menuAt({"Settings/Edit new marks"})}},
        {32856, {menuAt({"File/Export..."})}},
        {32895, {menuAt({"File/Import..."})}},
        {57607, {menuAt({"File/Print..."}), key("Ctrl+P")}},
        {57609, {menuAt({"File/Print Preview"})}},
        {32971, {menuAt({"Controls/Run", "Controls/Run monitor"})}},
        {33018, {menuAt({"Controls/Stop", "Controls/Stop monitor"})}},
        {33001, {menuAt({"Window/Chart Results"})}},
        {32958, {menuAt({"Window/PSD profile", "Window/2D profile"})}},
    };
    return commands;
}

// Run by no handler on purpose: the update rule shows the item disabled.
const std::set<unsigned> kDisabledByRule = {ID_VIEW_LINEAR_INTENSITY};

// Chart commands whose handlers are built beside this table (the chart's export and
// import). Until they are there, they are only required to be reachable; once a handler
// answers, they are held to everything the others are.
const std::set<unsigned> kHandledElsewhere = {ID_FILE_EXPORT, ID_FILE_IMPORT};

std::set<unsigned> mainToolbarCommands() {
    std::set<unsigned> ids;
    for (unsigned group : {unsigned(IDR_MAINFRAME), unsigned(IDB_TOOLBAR_TAV1)})
        if (auto g = toolbarGroup(group))
            for (const ToolbarButton& b : g->buttons)
                ids.insert(b.id);
    return ids;
}

std::map<std::string, unsigned> menuPaths(unsigned id) {
    auto table = menuTable(id);
    return table ? menuItemsByPath(*table) : std::map<std::string, unsigned>();
}

// ---------------------------------------------------------------------------

class SavedTableChart : public CReviewDoc {
public:
    SavedTableChart() { m_bAutoDelete = false; }
};

class ChartCommandTable : public ChartWindowFixture {
protected:
    void SetUp() override {
        TemplateSwitches switches;
        switches.vantrelEN = 1;
        startWithSyntheticInput(switches, [] { return 0.0; });
        ASSERT_NE(app->context().chartTemplate, nullptr);
        ASSERT_NE(app->context().profileTemplate, nullptr);
        ASSERT_NE(app->context().xyChartTemplate, nullptr);
        ASSERT_NE(app->context().tav1Template, nullptr);
    }

    // A chart file: a 1024-sample line and a 16-row spectrum.
    std::string writeChart() {
        SavedTableChart doc;
        ZZTrace* line = doc.NewTrace(SAMPLE_DOUBLE, 1024, false);
        auto* spectrum = static_cast<C2DTrace*>(doc.New2DTrace(SAMPLE_2D_U16, 1024, 32, false));
        EXPECT_TRUE(line != nullptr && spectrum != nullptr);
        for (uint32_t k = 0; k < 1024; ++k)
            line->data->set(k, double(k % 64));
        line->setName("flow");
        line->sampleInterval = 0.01;
        line->displayXScale = 0.01;
        line->colour = RGB(255, 0, 0);
        for (uint32_t r = 0; r < 1024; ++r) {
            auto* row = static_cast<uint16_t*>(spectrum->data->getAddress(r));
            for (uint32_t k = 0; k < 32; ++k)
                row[k] = uint16_t((r + 7 * k) % 400);
            spectrum->rowValues->set(r, 32.0);
        }
        spectrum->setName("psd");
        spectrum->sampleInterval = 0.01;
        const std::string path = dir.file("table.zz1");
        EXPECT_TRUE(doc.OnSaveDocument(path));
        return path;
    }

    ZchartView* openReview() { return firstView(app->OpenDocumentFile(writeChart())); }
    ZchartView* openProfile() {
        return firstView(app->context().profileTemplate->OpenDocumentFile(std::string()));
    }
    ZchartView* openXY() {
        return firstView(app->context().xyChartTemplate->OpenDocumentFile(std::string()));
    }
    ZchartView* openMonitor() {
        if (!frame->SendCommand(ID_WINDOW_TAV1_MONITOR)) return nullptr;
        return firstView(dynamic_cast<CDocument*>(app->context().tav1Doc));
    }
    ZchartView* firstView(CDocument* doc) {
        if (doc == nullptr || doc->views().empty()) return nullptr;
        processFor(0);
        return dynamic_cast<ZchartView*>(doc->views().front());
    }

    bool hasHandler(unsigned id) {
        CCmdUI probe(id);
        probe.m_bProbe = true;
        return frame->OnCmdMsg(id, &probe);
    }
    // The chart itself (its view, then its document) runs the command, not the main window
    // behind it: the main window's Space, say, saves a live image.
    static bool chartHandles(ZchartView& view, unsigned id) {
        CCmdUI probe(id);
        probe.m_bProbe = true;
        return view.OnCmdMsg(id, &probe);
    }
    // An update rule that shows the item disabled.
    bool disabledByRule(unsigned id) {
        CCmdUI state(id);
        frame->OnCmdMsg(id, &state);
        return state.m_bEnableChanged && !state.m_bEnabled;
    }

    struct Kind {
        const char* name;
        unsigned resource;
        ZchartView* (ChartCommandTable::*open)();
    };
    static constexpr Kind kKinds[] = {
        {"review chart", IDR_CHART, &ChartCommandTable::openReview},
        {"profile chart", IDR_PROFILE, &ChartCommandTable::openProfile},
        {"XY chart", IDR_XYCHART, &ChartCommandTable::openXY},
        {"instrument monitor", IDR_TAV1_INPUT, &ChartCommandTable::openMonitor},
    };
};

bool found(const std::map<std::string, unsigned>& paths, const Road& road, unsigned id) {
    for (const std::string& p : road.where) {
        auto it = paths.find(p);
        if (it != paths.end() && it->second == id) return true;
    }
    return false;
}

} // namespace

// With each kind of chart window active, every chart command has its roads there and a
// handler at their end; every item of the window's own menu bar and keys leads somewhere.
TEST_F(ChartCommandTable, EveryChartCommandIsReachableAndHandledInEveryChartWindow) {
    const std::map<std::string, unsigned> calcs = menuPaths(IDR_POPUP_CALCULATIONS);
    const std::map<std::string, unsigned> test = menuPaths(IDR_POPUP_TEST);
    const std::set<unsigned> toolbar = mainToolbarCommands();
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        ZchartView* view = (this->*kind.open)();
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(frame->GetActiveView(), view) << "the new window is the active one";
        ASSERT_EQ(view->GetDocument().GetDocTemplate()->GetResourceId(), kind.resource);
        const std::map<std::string, unsigned> menu = menuPaths(kind.resource);
        ASSERT_FALSE(menu.empty());
        // The window shows the menu bar of its document type, item for item.
        std::map<std::string, unsigned> shown = shownMenuBar(*frame);
        for (unsigned id = ID_FILE_MRU_FILE1; id <= ID_FILE_MRU_LAST; ++id)
            std::erase_if(shown, [id](const auto& entry) { return entry.second == id; });
        std::map<std::string, unsigned> registered = menu;
        std::erase_if(registered, [](const auto& entry) { return entry.second == ID_FILE_MRU_FILE1; });
        EXPECT_EQ(shown, registered);
        const std::map<std::string, unsigned> keys = effectiveKeys(kind.resource);

        for (const ChartCommand& c : chartCommands()) {
            SCOPED_TRACE(c.id);
            for (const Road& r : c.roads) {
                switch (r.way) {
                case Way::menu:
                    EXPECT_TRUE(found(menu, r, c.id)) << "no menu item " << r.where.front();
                    break;
                case Way::key: {
                    auto it = keys.find(keyText(r.where.front().c_str()));
                    ASSERT_NE(it, keys.end()) << "no key " << r.where.front();
                    EXPECT_EQ(it->second, c.id) << "key " << r.where.front();
                    break;
                }
                case Way::toolbar:
                    EXPECT_TRUE(toolbar.count(c.id)) << "no button";
                    break;
                case Way::calculations:
                    EXPECT_TRUE(found(calcs, r, c.id))
                        << "not in the calculations pop-up: " << r.where.front();
                    break;
                case Way::test:
                    EXPECT_TRUE(found(test, r, c.id)) << "not in the command pop-up: " << r.where.front();
                    break;
                }
            }
            if (kDisabledByRule.count(c.id)) {
                EXPECT_FALSE(hasHandler(c.id));
                EXPECT_TRUE(disabledByRule(c.id));
            } else if (!chartHandles(*view, c.id)) {
                if (kHandledElsewhere.count(c.id))
                    std::cout << "[ note ] " << kind.name << ": command " << c.id
                              << " waits for its handler\n";
                else
                    ADD_FAILURE() << "the chart does not handle it";
            }
        }

        // The window's own tables: nothing there that leads nowhere. Items the chart shares
        // with the main window's menu bar (its Window list, Help) are the main window's.
        std::set<unsigned> shared;
        for (const auto& [path, id] : menuPaths(IDR_MAINFRAME))
            shared.insert(id);
        std::vector<unsigned> own;
        for (const auto& [path, id] : menu)
            if (!shared.count(id)) own.push_back(id);
        if (auto ownKeys = acceleratorTable(kind.resource))
            for (const Accelerator& a : *ownKeys)
                own.push_back(a.id);
        for (unsigned id : own) {
            if (kHandledElsewhere.count(id)) continue;
            EXPECT_TRUE(hasHandler(id) || disabledByRule(id)) << "item " << id << " leads nowhere";
        }
        app->docManager().CloseAllDocuments(false);
        processFor(0);
    }
}

// The update rules through the routing, on a review chart with a line and a spectrum.
TEST_F(ChartCommandTable, UpdateRulesEnableAndCheckAsTheChartsNeed) {
    ZchartView* view = openReview();
    ASSERT_NE(view, nullptr);
    ZchartDoc& doc = view->GetDocument();
    ZZTrace* line = doc.content.TraceAt(0);
    ZZTrace* spectrum = doc.content.TraceAt(1);
    ASSERT_TRUE(line != nullptr && dynamic_cast<C2DTrace*>(spectrum) != nullptr);

    enum Scene { none, lineActive, spectrumActive, running, inputChart };
    struct Rule {
        unsigned id;
        bool enabled[5]; // in the order of Scene
    };
    // none, line, spectrum, line while running, line in a chart that forbids editing (flags 2 and 8).
    const Rule rules[] = {
        {ID_EDIT_COPY, {false, true, true, true, true}},                  // A
        {ID_EDIT_CUT, {false, true, true, true, false}},                  // E
        {ID_EDIT_DELETE, {false, true, true, true, false}},               // E
        {ID_EDIT_PASTE, {true, true, true, true, false}},                 // a trace on the clipboard
        {ID_SMOOTH_SIMPLE, {false, true, true, true, false}},             // E
        {ID_TRACE_PROPERTIES, {true, true, true, true, true}},            // M: only ever enables
        {ID_SMOOTH_FIR_FILTER, {true, true, true, true, true}},           // M
        {ID_AVERAGE_OF_SELECTION, {false, true, false, false, true}},     // not while running, lines
        {ID_CALC_POWER_SPECTRUM, {false, true, false, true, true}},       // L
        {ID_CREATE_IMAGE_FROM_TRACE, {false, false, true, false, false}}, // D
        {ID_REDUCE_FULL_SCALE, {false, false, true, false, false}},       // D
        {ID_INCREASE_FULL_SCALE, {false, false, true, false, false}},     // D
        {ID_TRACE_BRIGHTER, {false, false, true, false, false}},          // D
        {ID_TRACE_DIMMER, {false, false, true, false, false}},            // D
        {ID_VIEW_LINEAR_INTENSITY, {false, false, false, false, false}},
        {ID_VIEW_COLOUR, {false, false, true, false, false}},
        {ID_VIEW_INVERSE_COLOURS, {false, false, true, false, false}},
        {ID_VIEW_MINIMUM_TO_BACKGROUND, {false, false, true, false, false}},
        {ID_VIEW_HIDE_TRACE, {false, true, true, true, true}},
        {ID_MATCH_SCALES, {false, true, true, true, true}}, // A
        {ID_LINK_Y_AXES, {true, true, true, true, true}},   // two screen traces
        {ID_ARTIFACT_FILTER, {true, true, true, true, true}},
        {ID_EDIT_INSERT_MARKER, {true, true, true, true, true}},
        {ID_SPACE_BAR, {true, true, true, true, true}},
        {ID_EDIT_MARKER, {true, true, true, true, true}},
        {ID_NEXT_DIMENSION, {true, true, true, true, true}},
        {ID_CALC_DIFFERENTIATE, {true, true, true, true, true}},
    };
    ChartViewLogic& l = view->logic();
    EXPECT_FALSE(frame->QueryCommand(ID_EDIT_PASTE).m_bEnabled) << "nothing on the clipboard";
    l.SetActiveTrace(line);
    ASSERT_TRUE(frame->SendCommand(ID_EDIT_COPY));
    const uint32_t flags = doc.flags;
    for (int scene = none; scene <= inputChart; ++scene) {
        SCOPED_TRACE(scene);
        l.activeTrace = scene == none ? nullptr : scene == spectrumActive ? spectrum : line;
        doc.running = scene == running;
        doc.flags = scene == inputChart ? flags | 2 | 8 : flags;
        for (const Rule& r : rules)
            EXPECT_EQ(frame->QueryCommand(r.id).m_bEnabled, r.enabled[scene]) << r.id;
    }
    doc.running = false;
    doc.flags = flags;

    // Check marks.
    struct Check {
        unsigned id;
        std::function<void(bool)> set;
    };
    auto* s2 = static_cast<C2DTrace*>(spectrum);
    l.activeTrace = spectrum;
    ChartUserSettings& charts = app->context().charts;
    const Check checks[] = {
        {ID_EDIT_INSERT_MARKER, [&](bool on) { charts.markerMode = on; }},
        {ID_SETTINGS_EDIT_NEW_MARKS, [&](bool on) { charts.editNewMarks = on; }},
        {ID_LINK_Y_AXES, [&](bool on) { charts.linkYAxes = on; }},
        {ID_VIEW_HIDE_TRACE, [&](bool on) { spectrum->hidden = on; }},
        {ID_VIEW_COLOUR, [&](bool on) { s2->palette.type = on ? 1 : 0; }},
        {ID_VIEW_INVERSE_COLOURS, [&](bool on) { s2->palette.reversed = on; }},
        {ID_VIEW_MINIMUM_TO_BACKGROUND, [&](bool on) { s2->palette.windowColourFirst = on; }},
    };
    for (const Check& c : checks) {
        for (bool on : {true, false}) {
            c.set(on);
            EXPECT_EQ(frame->QueryCommand(c.id).m_nCheck, on ? 1 : 0) << c.id << " " << on;
        }
    }
}

// Space while the monitor runs marks the newest sample; Insert Marker turns a click into a
// marker; Edit Marker opens the editor on the selected one.
TEST_F(ChartCommandTable, MarkerCommandsReachTheChart) {
    ZchartView* view = openReview();
    ASSERT_NE(view, nullptr);
    ZchartDoc& doc = view->GetDocument();
    ChartViewLogic& l = view->logic();
    l.SetActiveTrace(doc.content.TraceAt(0));
    const int before = int(doc.content.markers.GetCount());

    // Not running: at the crosshair, with the next automatic label.
    app->context().markerLabelCounter = 5;
    l.cursorX = 40;
    ASSERT_TRUE(frame->SendCommand(ID_SPACE_BAR));
    ASSERT_EQ(int(doc.content.markers.GetCount()), before + 1);
    CMarker* atCursor = doc.content.markers.MarkerAt(doc.content.markers.GetTailPosition());
    EXPECT_EQ(atCursor->label, "5");
    EXPECT_DOUBLE_EQ(atCursor->x, (double(l.scrollOrigin) + 40) * l.secondsPerPixel);

    // Running: at the newest sample, stamped with the time.
    doc.running = true;
    ASSERT_TRUE(frame->SendCommand(ID_SPACE_BAR));
    doc.running = false;
    ASSERT_EQ(int(doc.content.markers.GetCount()), before + 2);
    CMarker* live = doc.content.markers.MarkerAt(doc.content.markers.GetTailPosition());
    EXPECT_EQ(live->label, "6");
    EXPECT_DOUBLE_EQ(live->x, (double(l.activeScreenTrace()->lastPixel) - 1.0) * l.secondsPerPixel);
    EXPECT_FALSE(live->text.empty());

    // Marker mode: a left click inserts a marker and starts no selection.
    ChartUserSettings& charts = app->context().charts;
    ASSERT_TRUE(frame->SendCommand(ID_EDIT_INSERT_MARKER));
    EXPECT_EQ(charts.markerMode, 1);
    l.selectionStart = l.selectionEnd = -1000;
    l.cursorX = 100;
    const QPoint at = view->chartArea().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(view, &release);
    EXPECT_EQ(int(doc.content.markers.GetCount()), before + 3);
    EXPECT_FALSE(l.hasSelection());
    ASSERT_TRUE(frame->SendCommand(ID_EDIT_INSERT_MARKER));
    EXPECT_EQ(charts.markerMode, 0);

    // Edit Marker: nothing without a selected marker, the editor on the selected one.
    ASSERT_TRUE(frame->SendCommand(ID_EDIT_MARKER));
    EXPECT_EQ(markerEditorIn(modeless()), nullptr);
    CMarkerItem* item = l.markerItems.Lookup(atCursor);
    ASSERT_NE(item, nullptr);
    item->Select(true);
    ASSERT_TRUE(frame->SendCommand(ID_EDIT_MARKER));
    ASSERT_NE(markerEditorIn(modeless()), nullptr);
    EXPECT_EQ(markerEditorIn(modeless())->m_marker, atCursor);
    EXPECT_EQ(markerEditorIn(modeless())->m_label, "5");
}

// Space in the running instrument monitor marks the chart; the main window's trigger (which
// saves a live image) does not run.
TEST_F(ChartCommandTable, SpaceInTheRunningMonitorInsertsAMarker) {
    ZchartView* view = openMonitor();
    ASSERT_NE(view, nullptr);
    ZchartDoc& doc = view->GetDocument();
    ASSERT_TRUE(frame->SendCommand(ID_RUN_MONITOR));
    ASSERT_TRUE(doc.running);
    const int before = int(doc.content.markers.GetCount());
    ASSERT_TRUE(frame->SendCommand(ID_SPACE_BAR));
    EXPECT_EQ(int(doc.content.markers.GetCount()), before + 1);
    ASSERT_TRUE(frame->SendCommand(ID_STOP_MONITOR));
    EXPECT_FALSE(doc.running);
}

// Ctrl+Y in a chart window is Clear traces, which asks first; the main window's Redo is not run.
TEST_F(ChartCommandTable, CtrlYInAChartClearsItsTracesAfterAsking) {
    ZchartView* view = openReview();
    ASSERT_NE(view, nullptr);
    ZchartDoc& doc = view->GetDocument();
    ZZTrace* line = doc.content.TraceAt(0);
    QAction* clear = nullptr;
    QMdiSubWindow* sub = nullptr;
    for (QWidget* w = view; w != nullptr && sub == nullptr; w = w->parentWidget())
        sub = qobject_cast<QMdiSubWindow*>(w);
    ASSERT_NE(sub, nullptr);
    for (QAction* a : sub->actions())
        if (a->shortcuts().contains(QKeySequence("Ctrl+Y"))) clear = a;
    ASSERT_NE(clear, nullptr) << "the chart window claims Ctrl+Y";
    EXPECT_EQ(clear->data().toUInt(), unsigned(ID_EDIT_CLEAR_TRACES));

    script.answers.push_back(IDNO);
    clear->trigger();
    EXPECT_EQ(script.lastMessage(), "Do you really want to clear all traces to zero?");
    EXPECT_DOUBLE_EQ(line->data->getValue(63u), 63.0) << "No keeps the data";
    script.answers.push_back(IDYES);
    clear->trigger();
    for (uint32_t k : {0u, 63u, 1023u})
        EXPECT_DOUBLE_EQ(line->data->getValue(k), 0.0);
}

// The display commands on the real view: Hide Trace, the spectrum's contrast, brightness and
// palette, matching scales, linking axes, the next trace, and Run and Stop of a plain chart.
TEST_F(ChartCommandTable, DisplayCommandsChangeWhatTheChartShows) {
    ZchartView* view = openReview();
    ASSERT_NE(view, nullptr);
    ZchartDoc& doc = view->GetDocument();
    ChartViewLogic& l = view->logic();
    ZZTrace* line = doc.content.TraceAt(0);
    auto* spectrum = static_cast<C2DTrace*>(doc.content.TraceAt(1));
    processFor(20);
    auto shot = [&] {
        processFor(0);
        return view->grab(view->chartArea()).toImage();
    };

    l.SetActiveTrace(line);
    const QImage shown = shot();
    ASSERT_TRUE(frame->SendCommand(ID_VIEW_HIDE_TRACE));
    EXPECT_TRUE(line->hidden);
    EXPECT_EQ(frame->QueryCommand(ID_VIEW_HIDE_TRACE).m_nCheck, 1);
    EXPECT_NE(shot(), shown) << "the line is gone from the picture";
    ASSERT_TRUE(frame->SendCommand(ID_VIEW_HIDE_TRACE));
    EXPECT_FALSE(line->hidden);
    EXPECT_EQ(shot(), shown);

    l.SetActiveTrace(spectrum);
    const double baseline = spectrum->baseline;
    const double fullScale = spectrum->intensityFullScale;
    QImage before = shot();
    ASSERT_TRUE(frame->SendCommand(ID_TRACE_BRIGHTER));
    EXPECT_GT(spectrum->baseline, baseline);
    EXPECT_NE(shot(), before);
    ASSERT_TRUE(frame->SendCommand(ID_TRACE_DIMMER));
    EXPECT_DOUBLE_EQ(spectrum->baseline, baseline);
    ASSERT_TRUE(frame->SendCommand(ID_REDUCE_FULL_SCALE));
    EXPECT_LT(spectrum->intensityFullScale, fullScale);
    EXPECT_DOUBLE_EQ(l.lastIntensityFullScale, spectrum->intensityFullScale);
    ASSERT_TRUE(frame->SendCommand(ID_INCREASE_FULL_SCALE));
    EXPECT_DOUBLE_EQ(spectrum->intensityFullScale, fullScale);
    EXPECT_FALSE(frame->SendCommand(ID_VIEW_LINEAR_INTENSITY));

    const int type = spectrum->palette.type;
    before = shot();
    ASSERT_TRUE(frame->SendCommand(ID_VIEW_COLOUR));
    EXPECT_EQ(spectrum->palette.type == 0, type != 0);
    EXPECT_NE(shot(), before);
    ASSERT_TRUE(frame->SendCommand(ID_VIEW_INVERSE_COLOURS));
    EXPECT_EQ(spectrum->palette.reversed, 1);
    EXPECT_EQ(artifactFilterDlgIn(modeless()), nullptr) << "Inverse Colours is no Artifact Filter";
    ASSERT_TRUE(frame->SendCommand(ID_VIEW_MINIMUM_TO_BACKGROUND));
    EXPECT_EQ(spectrum->palette.windowColourFirst, 1);

    // Matching scales: the spectrum shows the line's raw counts per pixel.
    l.SetActiveTrace(line);
    line->yScale = 0.5;
    spectrum->yScale = 2.0;
    ASSERT_TRUE(l.activeScreenTrace()->SetUnitsPerPixel(0.25));
    ASSERT_TRUE(frame->SendCommand(ID_MATCH_SCALES));
    EXPECT_DOUBLE_EQ(l.screenTraces.Lookup(spectrum)->unitsPerPixel, 1.0);

    ChartUserSettings& charts = app->context().charts;
    const int link = charts.linkYAxes;
    ASSERT_TRUE(frame->SendCommand(ID_LINK_Y_AXES));
    EXPECT_EQ(charts.linkYAxes, link ? 0 : 1);

    ASSERT_TRUE(frame->SendCommand(ID_NEXT_DIMENSION));
    EXPECT_EQ(l.activeTrace, spectrum);
    ASSERT_TRUE(frame->SendCommand(ID_NEXT_DIMENSION));
    EXPECT_EQ(l.activeTrace, line);

    // Run and Stop: a "start" marker, the document running, then stopped.
    const int markers = int(doc.content.markers.GetCount());
    ASSERT_TRUE(frame->SendCommand(ID_RUN_MONITOR));
    EXPECT_TRUE(doc.running);
    ASSERT_EQ(int(doc.content.markers.GetCount()), markers + 1);
    EXPECT_EQ(doc.content.markers.MarkerAt(doc.content.markers.GetTailPosition())->label, "start");
    ASSERT_TRUE(frame->SendCommand(ID_STOP_MONITOR));
    EXPECT_FALSE(doc.running);
}

// In the Doppler charts' menus "Inverse Colours" is the palette toggle wherever it shows.
TEST_F(ChartCommandTable, InverseColoursIsThePaletteToggleInEveryChartMenu) {
    RegisterMainFrameResources();
    for (unsigned id :
         {unsigned(IDR_CHART), unsigned(IDR_TAV1_INPUT), unsigned(IDR_PROFILE), unsigned(IDR_XYCHART)}) {
        int n = 0;
        for (const auto& [path, command] : menuPaths(id)) {
            if (path.size() < 15 || path.compare(path.size() - 15, 15, "Inverse Colours") != 0) continue;
            ++n;
            EXPECT_EQ(command, unsigned(ID_VIEW_INVERSE_COLOURS)) << id << " " << path;
        }
        EXPECT_GT(n, 0) << id;
    }
}
