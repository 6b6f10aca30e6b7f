// Every command a user can reach leads somewhere. With every module on, each window type is
// opened in turn (and the main window alone); every item of the menu bar it shows, through
// every sub-menu, every key it answers to, every button of the main window's toolbars and of
// its own, and every item of the pop-up menus its keys and its context menu open is asked of
// the command route of that window, without running it. A command with no handler there must
// be one the program's design greys there: a command of another window type on a surface all
// windows share, or one of the table below, with its reason. Either way it must show greyed:
// an enabled item with nothing to run it is a fault whatever the table says. In a chart
// window, which takes typed keys, each key of the main window's table that nothing there
// handles is pressed as the keyboard presses it: it must reach the chart, not end in the
// main window's shortcut.

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QToolBar>
#include <QtTest/QTest>

#include "charts/ui/ZchartView.h"

#include "imagedoc/ui/ZBasicView.h"
#include "platform/framework/CmdTarget.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Resources.h"
#include "platform/framework/StandardIds.h"
#include "program/ui/EveryWindowFixture.h"
#include "shell/AppContext.h"
#include "shell/res/commands.h"
#include "support/MenuPaths.h"
#include "support/QtEventLoop.h"
#include "support/QtTestEnvironment.h"
#include "support/ShownMenuBar.h"

namespace {

// ---------------------------------------------------------------------------
// The commands the design greys, where, and why.

enum Window : unsigned {
    wMainAlone = 1u << 0,
    wImage = 1u << 1,
    wLive = 1u << 2,
    wVideo = 1u << 3,
    wAviVideo = 1u << 4,
    wDimList = 1u << 5,
    wReview = 1u << 6,
    wMonitor = 1u << 7,
    wProfile = 1u << 8,
    wXyChart = 1u << 9,
    wLiveScan = 1u << 10,
    wStoredScan = 1u << 11,
    wFcf = 1u << 12,
    wResults = 1u << 13,
    wEverywhere = ~0u,
};

struct Greyed {
    unsigned id;
    unsigned where; // Window bits
    const char* reason;
};

// Commands with no handler on the route of the windows named, shown greyed there by design.
constexpr unsigned kImageWindows = wImage | wLive | wVideo | wAviVideo | wFcf;
constexpr unsigned kChartWindows = wReview | wMonitor | wProfile | wXyChart | wLiveScan | wStoredScan;

const std::vector<Greyed>& greyedByDesign() {
    static const std::vector<Greyed> table = {
        {ID_VIEW_OPS_TOOLBAR, wEverywhere,
         "View/OPS toolbar: the frame does \"nothing\", \"always disabled\""},
        {ID_WINDOW_VIDEO_RECORDER, wEverywhere,
         "Window/Video Recorder: the menu lists it, and no message map of frame, document or view "
         "answers it"},
        {ID_TIMED_SAVE, wEverywhere,
         "the second image toolbar's button \"(no tooltip)\": its id is the live view's timed-save "
         "timer, and no message map answers it as a command"},
        {ID_VIEW_LINEAR_INTENSITY, kChartWindows,
         "Linear intensity scale: the chart view's rule is \"always disabled\", its action \"nothing\""},
        // Commands of the chart view ("the commands every chart view answers") in the menus
        // the other windows share with the main window.
        {ID_RUN_MONITOR, kImageWindows | wDimList | wResults, "Run: the chart view's `OnRunMonitor` only"},
        {ID_STOP_MONITOR, kImageWindows | wDimList | wResults, "Stop: the chart view's `OnStopMonitor` only"},
        {ID_WINDOW_CHART_RESULTS, kImageWindows | wDimList | wResults,
         "Chart Results: in the chart view's message map only"},
        {ID_WINDOW_PSD_PROFILE, kImageWindows | wDimList | wResults,
         "PSD profile: in the chart view's message map only"},
        // Commands of the image view ("Message map of `ZBasicView`") in the others' Window menu.
        {ID_WINDOW_DIMENSION_LIST, kChartWindows | wDimList | wResults,
         "Dimension list: the image view's `OnWindowDimensionList`"},
        {ID_WINDOW_GREY_LEVEL, kChartWindows | wDimList | wResults,
         "Grey level: the image view's `OnWindowGreyLevel`"},
        {ID_WINDOW_IMAGE_RESULTS, kChartWindows | wDimList | wResults,
         "Image Results: the image view's `OnWindowImageResults`"},
        {ID_WINDOW_LINESCAN, kChartWindows | wDimList | wResults,
         "Linescan: the image view's `OnWindowLinescan`"},
        // A still image's command, which the video documents do not have at all.
        {ID_EDIT_BIN, wVideo | wAviVideo,
         "Edit/Bin of the image document \"is always disabled in a video document\": its frames keep "
         "their size"},
        // The live window's picture is the camera's frame: its document has none of a still
        // image's commands, and its view prints nothing.
        {ID_EDIT_BIN, wLive, "Edit/Bin: the live document makes no still-image commands"},
        {ID_FILE_IMPORT, wLive, "Import: the live document makes no still-image commands"},
        {ID_FILE_PRINT, wLive, "Print: the live view makes no print commands"},
        {ID_FILE_PRINT_PREVIEW, wLive, "Print Preview: the live view makes no print commands"},
        // The live scan's band is the camera's: its view makes no scan-band commands.
        {ID_SET_TRACE_AS_LINESCAN, wLiveScan,
         "Set trace as linescan: the live line-scan view makes no scan-band commands"},
        // The stored line scan shares the live one's menu; these three are among the "Document
        // commands of `ZlineScanDoc`", the live scan's.
        {ID_SETTINGS_SAMPLE_RATE, wStoredScan,
         "Set sample rate: a command of the live line-scan document only"},
        {ID_SETTINGS_SUBTRACT_SCANS, wStoredScan,
         "Subtract scans: a command of the live line-scan document only"},
        {ID_SETTINGS_CALCULATE_CBV, wStoredScan,
         "Calculate cbv: a command of the live line-scan document only"},
        // The dimension list "can be saved, as a CSV file, into the current examination ...,
        // but it cannot be opened from a file": no edit, export, import or print command.
        // The results view has "Edit/Copy (57634) ..., File/Print (57607) and File/Print
        // Preview (57609)" and its document File/Export; nothing else of the main menu.
        {ID_EDIT_UNDO, wDimList | wResults, "Undo: neither the dimension list nor the results table has it"},
        {ID_EDIT_REDO, wDimList | wResults, "Redo: neither the dimension list nor the results table has it"},
        {ID_EDIT_CUT, wDimList | wResults, "Cut: neither the dimension list nor the results table has it"},
        {ID_EDIT_PASTE, wDimList | wResults,
         "Paste: neither the dimension list nor the results table has it"},
        {ID_EDIT_DELETE, wDimList | wResults,
         "Delete: neither the dimension list nor the results table has it"},
        {ID_FILE_IMPORT, wDimList | wResults,
         "Import: neither the dimension list nor the results table has it"},
        {ID_EDIT_COPY, wDimList, "Copy: the results view's, not the dimension list's"},
        {ID_FILE_EXPORT, wDimList, "Export: the results document's, not the dimension list's"},
        {ID_FILE_PRINT, wDimList, "Print: the results view's, not the dimension list's"},
        {ID_FILE_PRINT_PREVIEW, wDimList, "Print Preview: the results view's, not the dimension list's"},
    };
    return table;
}

// The reason a window greys another window type's command on a surface every window shows.
constexpr const char* kOtherWindowsReason =
    "the main window's menu, keys, toolbars and pop-ups carry the documents' commands: \"commands "
    "handled by documents and views are disabled while no document window is active\", the toolbar "
    "groups' commands \"are handled by the documents and views\", and the pop-ups' items go \"into "
    "the normal command routing, so that the active view or document handles them\"";

// ---------------------------------------------------------------------------
// What a window offers.

enum class Surface {
    menuBar,      // the window's menu bar
    ownKeys,      // the keys of the window's own table
    mainKeys,     // the main window's keys the window does not claim
    mainToolbars, // the main window's toolbars, in every window
    ownToolbars,  // toolbars inside the window
    popups,       // the pop-up menus of the keys Ctrl+A and Ctrl+W
    contextMenu,  // the image views' context menu
};

const char* surfaceName(Surface s) {
    switch (s) {
    case Surface::menuBar:
        return "menu";
    case Surface::ownKeys:
        return "key";
    case Surface::mainKeys:
        return "main key";
    case Surface::mainToolbars:
        return "toolbar";
    case Surface::ownToolbars:
        return "window toolbar";
    case Surface::popups:
        return "pop-up";
    case Surface::contextMenu:
        return "context menu";
    }
    return "?";
}

// Shared by every window: a document's command there goes to whichever document is active.
bool shared(Surface s) {
    return s == Surface::mainKeys || s == Surface::mainToolbars || s == Surface::popups;
}

struct Item {
    Surface surface;
    std::string where; // menu path, key or tooltip
    unsigned id;
};

struct Walked {
    Item item;
    bool handled;
    bool enabled;
};

std::string keyName(const QKeySequence& k) {
    return k.toString(QKeySequence::PortableText).toStdString();
}

// The keys of a widget's actions that carry commands, by key.
std::map<std::string, unsigned> commandKeys(const QList<QAction*>& actions, bool childKeys) {
    std::map<std::string, unsigned> out;
    for (QAction* a : actions) {
        if (!a->data().isValid() || a->property("childAccelerator").toBool() != childKeys) continue;
        for (const QKeySequence& k : a->shortcuts())
            out.emplace(keyName(k), a->data().toUInt());
    }
    return out;
}

QMdiSubWindow* subWindowOf(QObject* o) {
    for (; o != nullptr; o = o->parent())
        if (auto* w = qobject_cast<QMdiSubWindow*>(o)) return w;
    return nullptr;
}

void addMenuTable(unsigned menuId, Surface s, std::vector<Item>& out) {
    auto table = menuTable(menuId);
    ASSERT_TRUE(table.has_value()) << "menu " << menuId;
    for (const auto& [path, id] : menuItemsByPath(*table))
        out.push_back({s, path, id});
}

// The key presses a widget is given.
class KeyPresses : public QObject {
public:
    explicit KeyPresses(QWidget* w) : m_widget(w) { w->installEventFilter(this); }
    ~KeyPresses() override {
        if (m_widget) m_widget->removeEventFilter(this);
    }
    std::vector<QKeyCombination> seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_widget && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            seen.push_back(key->keyCombination());
        }
        return false;
    }

private:
    QPointer<QWidget> m_widget;
};

class CommandReach : public EveryWindowFixture {
protected:
    struct Kind {
        const char* name;
        Window bit;
        std::function<CDocument*()> open; // null: the main window alone
    };

    std::vector<Kind> kinds() {
        auto fromTemplate = [](CDocTemplate** t) {
            return [t]() -> CDocument* { return *t ? (*t)->OpenDocumentFile(std::string()) : nullptr; };
        };
        auto byResource = [this](unsigned resource, const char* docClass) {
            return [this, resource, docClass]() -> CDocument* {
                for (CDocTemplate* t : app->docManager().templates())
                    if (t->GetResourceId() == resource &&
                        std::string(t->documentClass()->m_lpszClassName) == docClass)
                        return t->OpenDocumentFile(std::string());
                return nullptr;
            };
        };
        return {
            {"main window alone", wMainAlone, nullptr},
            {"image", wImage, fromTemplate(&app->context().imageTemplate)},
            {"live video", wLive, fromTemplate(&app->context().frozenVideoTemplate)},
            {"video sequence", wVideo, fromTemplate(&app->context().videoTemplate)},
            {"AVI video sequence", wAviVideo, byResource(IDR_AVI_VIDEO, "CDynaCapDoc")},
            {"dimension list", wDimList, fromTemplate(&app->context().dimListTemplate)},
            {"review chart", wReview, fromTemplate(&app->context().chartTemplate)},
            {"TAV1 monitor", wMonitor, fromTemplate(&app->context().tav1Template)},
            {"profile chart", wProfile, fromTemplate(&app->context().profileTemplate)},
            {"XY chart", wXyChart, fromTemplate(&app->context().xyChartTemplate)},
            {"live line scan", wLiveScan, fromTemplate(&app->context().linescanTemplate)},
            {"stored line scan", wStoredScan, byResource(IDR_LINESCAN, "ZlineScanBaseDoc")},
            {"FCF", wFcf, fromTemplate(&app->context().fcfTemplate)},
            {"results table", wResults, fromTemplate(&app->context().resultsTemplate)},
        };
    }

    // The hidden buttons of the measuring and processing groups come out with their check
    // buttons, as a user brings them out.
    void showEveryToolbarButton() {
        for (unsigned check : {unsigned(ID_TOOLBAR_MEASUREMENT), unsigned(ID_TOOLBAR_TOOLS)}) {
            QAction* a = frame->findCommandAction(check);
            ASSERT_NE(a, nullptr) << check;
            if (!a->isChecked()) a->trigger();
        }
    }

    std::vector<Item> itemsOf(CView* view) {
        std::vector<Item> items;
        for (const auto& [path, id] : shownMenuBar(*frame)) {
            // The recent files stand in for their entry, which is disabled.
            if (id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_LAST) continue;
            items.push_back({Surface::menuBar, path, id});
        }
        QMdiSubWindow* sub = view != nullptr ? subWindowOf(dynamic_cast<QObject*>(view)) : nullptr;
        std::map<std::string, unsigned> own;
        if (sub != nullptr) {
            QList<QAction*> actions = sub->actions();
            actions += sub->findChildren<QAction*>();
            own = commandKeys(actions, true);
        }
        for (const auto& [key, id] : own)
            items.push_back({Surface::ownKeys, key, id});
        std::map<std::string, unsigned> keys = own;
        for (const auto& [key, id] : commandKeys(frame->actions(), false))
            if (!own.count(key)) {
                items.push_back({Surface::mainKeys, key, id});
                keys.emplace(key, id);
            }
        for (QToolBar* bar : frame->findChildren<QToolBar*>()) {
            const Surface s = subWindowOf(bar) == nullptr ? Surface::mainToolbars : Surface::ownToolbars;
            if (s == Surface::ownToolbars && subWindowOf(bar) != sub) continue;
            for (QAction* a : bar->actions())
                if (a->data().isValid()) items.push_back({s, a->toolTip().toStdString(), a->data().toUInt()});
        }
        // The pop-ups the keys open.
        for (const auto& [key, id] : keys) {
            if (id == ID_POPUP_CALCULATIONS) addMenuTable(IDR_POPUP_CALCULATIONS, Surface::popups, items);
            if (id == ID_POPUP_TEST) addMenuTable(IDR_POPUP_TEST, Surface::popups, items);
        }
        if (dynamic_cast<ZBasicView*>(view) != nullptr)
            addMenuTable(IDR_POPUP_DIMENSION, Surface::contextMenu, items);
        return items;
    }

    bool hasHandler(unsigned id) {
        CCmdUI probe(id);
        probe.m_bProbe = true;
        return frame->OnCmdMsg(id, &probe);
    }

    // The main window's keys in the list that nothing handles, pressed with the focus in the
    // view's window: those that did not reach the view.
    std::vector<std::string> swallowedKeys(CView* view, const std::vector<Walked>& items) {
        std::vector<std::string> swallowed;
        auto* w = dynamic_cast<QWidget*>(view);
        QMdiSubWindow* sub = subWindowOf(w);
        if (w == nullptr || sub == nullptr) return {"(no window)"};
        frame->mdiArea()->setActiveSubWindow(sub);
        w->setFocus(Qt::MouseFocusReason);
        if (QApplication::focusWidget() != w) return {"(no focus)"};
        for (const Walked& item : items) {
            if (item.item.surface != Surface::mainKeys || item.handled) continue;
            const QKeySequence k =
                QKeySequence::fromString(QString::fromStdString(item.item.where), QKeySequence::PortableText);
            KeyPresses presses(w);
            QTest::keyClick(w, k[0].key(), k[0].keyboardModifiers());
            if (presses.seen.empty())
                swallowed.push_back(item.item.where + " (" + std::to_string(item.item.id) + ")");
        }
        return swallowed;
    }
};

const Greyed* greyedEntry(unsigned id, Window w) {
    for (const Greyed& g : greyedByDesign())
        if (g.id == id && (g.where & w) != 0) return &g;
    return nullptr;
}

} // namespace

TEST_F(CommandReach, EveryReachableCommandHasAHandlerOrIsGreyedByDesign) {
    // Keys go to the active window only.
    ASSERT_TRUE(waitFor([&] {
        frame->activateWindow();
        return QApplication::activeWindow() == frame.get();
    }));
    showEveryToolbarButton();
    // The main window's toolbars carry every button of every group the modules add.
    std::set<unsigned> buttons;
    for (QToolBar* bar : frame->findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (a->data().isValid()) buttons.insert(a->data().toUInt());
    for (unsigned group : {IDR_MAINFRAME, IDB_TOOLBAR_TAV1, IDR_SECOND_TOOLBAR, IDB_TOOLBAR_MEASURE,
                           IDB_TOOLBAR_PROCESS, IDB_TOOLBAR_CAMERA, IDB_TOOLBAR_PLAY, IDB_TOOLBAR_DYNAMIC}) {
        auto g = toolbarGroup(group);
        ASSERT_TRUE(g.has_value()) << group;
        for (const ToolbarButton& b : g->buttons)
            EXPECT_TRUE(buttons.count(b.id)) << "button " << b.id << " of group " << group << " not shown";
    }

    std::map<Window, std::vector<Walked>> walked;
    std::set<unsigned> handledSomewhere;
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        CView* view = nullptr;
        if (kind.open) {
            CDocument* doc = kind.open();
            ASSERT_NE(doc, nullptr) << "no window";
            processFor(0);
            ASSERT_FALSE(doc->views().empty());
            view = doc->views().front();
            ASSERT_EQ(frame->GetActiveView(), view) << "the new window is the active one";
        } else {
            ASSERT_EQ(frame->MDIGetActive(), nullptr);
        }
        for (const Item& item : itemsOf(view)) {
            const bool handled = hasHandler(item.id);
            const bool enabled = frame->QueryCommand(item.id).m_bEnabled;
            walked[kind.bit].push_back({item, handled, enabled});
            if (handled) handledSomewhere.insert(item.id);
        }
        if (dynamic_cast<ZchartView*>(view) != nullptr) {
            for (const std::string& key : swallowedKeys(view, walked[kind.bit]))
                ADD_FAILURE() << "main key " << key << " reaches no handler and not the chart either";
        }
        closeEverything();
    }

    std::cout << "[ greyed ] as other windows' commands: " << kOtherWindowsReason << "\n";
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        const std::vector<Walked>& items = walked[kind.bit];
        std::map<Surface, int> counts;
        std::set<std::string> allowed;
        std::set<unsigned> otherWindows;
        for (const Walked& w : items) {
            ++counts[w.item.surface];
            if (w.handled) continue;
            const std::string what = std::string(surfaceName(w.item.surface)) + " " + w.item.where + " (" +
                                     std::to_string(w.item.id) + ")";
            // Nothing would run it: the item must show greyed, whatever the reason.
            EXPECT_FALSE(w.enabled) << what << " is enabled with no handler";
            if (const Greyed* g = greyedEntry(w.item.id, kind.bit)) {
                allowed.insert(std::to_string(w.item.id) + " " + g->reason);
            } else if ((shared(w.item.surface) || kind.bit == wMainAlone) &&
                       handledSomewhere.count(w.item.id)) {
                otherWindows.insert(w.item.id);
            } else {
                ADD_FAILURE() << what << " has no handler";
            }
        }
        std::cout << "[ walked ] " << kind.name << ": " << items.size() << " items (";
        const char* sep = "";
        for (const auto& [s, n] : counts) {
            std::cout << sep << n << " " << surfaceName(s);
            sep = ", ";
        }
        std::cout << ")\n[ greyed ]   " << otherWindows.size() << " other windows' commands:";
        for (unsigned id : otherWindows)
            std::cout << " " << id;
        std::cout << "\n";
        for (const std::string& a : allowed)
            std::cout << "[ greyed ]   " << a << "\n";
    }

    // The table holds only what the route really lacks.
    for (const Greyed& g : greyedByDesign())
        for (const auto& [bit, items] : walked)
            if ((g.where & bit) != 0)
                for (const Walked& w : items)
                    EXPECT_FALSE(w.item.id == g.id && w.handled)
                        << g.id << " is greyed by the table and handled";
}

// Which handler runs must not hang on the order of two tables: where a command family answers
// an id that another entry on the same route answers too (another family, the owner's base
// class), the owner's own table must name the id and so make the choice. A family that hid
// another's handler would decide by its place alone.
TEST_F(CommandReach, NoFamilyHidesAnotherHandlerOnItsOwnersRoute) {
    for (const Kind& kind : kinds()) {
        if (!kind.open) continue;
        SCOPED_TRACE(kind.name);
        CDocument* doc = kind.open();
        ASSERT_NE(doc, nullptr) << "no window";
        processFor(0);
        ASSERT_FALSE(doc->views().empty());
        auto* view = dynamic_cast<CCmdTarget*>(doc->views().front());
        ASSERT_NE(view, nullptr);
        for (const auto& [what, target] :
             {std::pair<const char*, CCmdTarget*>{"view", view}, {"document", doc}})
            for (unsigned id = 1; id <= 0xFFFF; ++id)
                for (bool update : {false, true}) {
                    const std::vector<CCmdTarget*> handlers = target->HandlersOf(id, update);
                    if (handlers.size() > 1)
                        EXPECT_EQ(handlers.front(), target)
                            << (update ? "the update of " : "") << id << " on the " << what
                            << ": a family's entry "
                            << "hides " << handlers.size() - 1 << " other(s) by table order";
                }
        closeEverything();
    }
}
