#pragma once
// The MDI main window: a QMainWindow whose central widget is the MDI area, and
// the framework's CMDIFrameWnd in the command route. Menus, accelerators and
// toolbars come from the tables registered through Resources.h; every command
// id has one QAction, shared by the menus, the keys and the toolbar buttons,
// whose trigger sends the id down the route. Menus ask the route for their
// state when they open, toolbars and keys on the idle pass.
// MDIFrameWndQt.cpp holds the frame itself, MDIFrameWndQt_actions.cpp the
// actions, menus, keys and toolbars.

#include <map>
#include <span>
#include <string>
#include <vector>

#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QPointer>

#include "platform/framework/Frame.h"
#include "platform/framework/Resources.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QStatusBar;
class QToolBar;
class CChildFrameQt;

class CMDIFrameWndQt : public QMainWindow, public CMDIFrameWnd {
    Q_OBJECT
public:
    explicit CMDIFrameWndQt(QWidget* parent = nullptr);
    ~CMDIFrameWndQt() override;

    QMdiArea* mdiArea() const { return m_mdiArea; }

    // The current MDI child, also while another window (a dialog, a tool
    // window) has the focus.
    CMDIChildWnd* MDIGetActive() const override;
    void MDIActivate(CMDIChildWnd* child);
    std::vector<CChildFrameQt*> childFrames() const;
    void MDICascade() override;
    // Horizontal: the children stacked top to bottom; vertical: side by side.
    void MDITile(bool vertical);
    // A child window has just been placed in the area (when it opened, or when its view
    // placed it again); the program's frame keeps its floating windows off its title bar.
    virtual void childPlaced(CChildFrameQt& child) { (void)child; }

    void ActivateFrame(int showCmd = -1) override;
    // Closes the window without asking (the documents are not saved).
    void DestroyWindow() override;
    void SetWindowText(const std::string& title) override;
    // Asks to save modified documents and closes them; false keeps the window open.
    // The program's frame writes its settings first, then calls this.
    virtual bool OnClose();
    // A close request that waits its turn behind the posted commands.
    void PostClose() override;

    // --- Menus
    // The menu bar while no child is active, or while the active child's template
    // (its resource id) has no menu table of its own. False when no such table.
    bool LoadFrameMenu(unsigned menuId);
    // The table shown in the menu bar now (0: none).
    unsigned currentMenuId() const { return m_shownMenuId; }
    // The pop-up container of a menu table, built on first use; null without a table.
    // Its actions are the menu bar's entries.
    QMenu* menuFor(unsigned menuId);
    // Shows pop-up subIndex of a menu table at a screen position; false when absent.
    bool TrackPopupMenu(unsigned menuId, int subIndex, const QPoint& globalPos);

    // The one action of a command id, created on first use.
    QAction* commandAction(unsigned id);
    QAction* findCommandAction(unsigned id) const;

    // The keys of an accelerator table become the shortcuts of the commands'
    // actions, active anywhere in this window. False when no such table.
    bool LoadAccelTable(unsigned tableId);
    // The keys of a document type's own table, active only while the focus is
    // inside `child` (its MDI child window), where they come before this
    // window's keys. Each sends its command down the route. Loading again
    // replaces the child's keys. False when no such table.
    bool LoadChildAccelerators(QWidget* child, unsigned tableId);

    // --- Toolbars
    QToolBar* CreateToolBar(unsigned barId, Qt::ToolBarArea area, const QString& title = QString());
    // Appends the buttons of a registered group; false (and nothing added) when
    // the group is not registered.
    bool AddToolbarGroup(QToolBar* bar, unsigned groupId);
    // Shows or hides a command's button on every toolbar that holds it; the
    // command's menu items are not touched.
    void ShowButton(unsigned id, bool show);
    bool IsButtonShown(unsigned id) const;
    bool IsButtonChecked(unsigned id) const;
    // Asks the route for the state of every toolbar button and accelerator.
    void updateToolbars();
    // The idle pass of the window: toolbars, window titles, the menu of the
    // active child.
    void OnIdleUpdateCmdUI();

    // --- Status bar
    // A pane after the message pane: as wide as its size text (which it does not
    // show). A pane with a command id shows what the route's update handler of
    // that id sets, refreshed on the idle pass, and nothing while no handler
    // enables it.
    struct StatusPane {
        unsigned id = 0;
        std::string sizeText;
    };
    QStatusBar* CreateStatusBar(const std::vector<StatusPane>& panes);
    void SetPaneText(int pane, const std::string& text); // pane 1 and up; 0 is the message
    // The text pane `pane` (1 and up) shows; empty for a pane that does not exist.
    std::string PaneText(int pane) const;
    // Asks the route for the text of every pane with a command id.
    void updateStatusPanes();
    void SetMessageText(const std::string& text) override;

    DECLARE_MESSAGE_MAP()

protected:
    void closeEvent(QCloseEvent* event) override;
    // The MDI area's size changes: every child is kept wholly inside it.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Before Qt matches a key against the window's shortcuts, the keys' commands are asked
    // of the route as it is now: a key whose command nothing would run is disabled, and Qt
    // gives it to the focused window instead.
    bool event(QEvent* event) override;

    // Framework commands of the main window.
    void OnAppExit() { close(); }
    void OnWindowCascade() { MDICascade(); }
    void OnWindowTileHorz() { MDITile(false); }
    void OnWindowTileVert() { MDITile(true); }
    void OnWindowNew();
    void OnUpdateWindowNew(CCmdUI* cmdUI);
    void OnViewStatusBar();
    void OnUpdateViewStatusBar(CCmdUI* cmdUI);
    // Window > More Windows...: every child window listed; the one chosen becomes active.
    void OnWindowMoreWindows();

private:
    struct BarButton {
        unsigned id;
        QAction* action;
        bool shown;
    };
    struct Bar {
        QPointer<QToolBar> bar;
        std::vector<BarButton> buttons;
    };

    void OnCommandPosted() override;
    void schedulePosted();
    // A smaller area (the frame maximised on a smaller screen, restored, or resized) would
    // otherwise leave windows sticking out past it, reachable only by its scroll bars.
    void keepChildrenInArea();
    void syncActiveChild();

    void refresh(QAction* action);
    void refreshMenu(QMenu* menu);
    void buildMenu(std::span<const MenuEntry> entries, QMenu* root);
    QAction* itemAction(unsigned id, const QString& text, QMenu* into);
    void rebuildDynamicItems(QMenu* menu);
    void showMenu(unsigned menuId);
    unsigned menuIdForActiveChild() const;
    // Qt runs neither of two matching shortcuts, so while the focus is inside a
    // child with keys of its own, the window's actions drop those keys.
    void keyFocusChanged(QWidget* now);
    void applyWindowKeys();

    QMdiArea* m_mdiArea;
    std::map<unsigned, QAction*> m_actions;
    std::map<QAction*, QList<QKeySequence>> m_windowKeys; // the window table's keys by action
    QPointer<QWidget> m_keyChild;                         // the child with keys that has the focus
    QMetaObject::Connection m_focusWatch;
    std::map<unsigned, QMenu*> m_menus;                     // built menu tables
    std::map<QMenu*, std::vector<QAction*>> m_dynamicItems; // recent files and the window list
    std::vector<Bar> m_bars;
    QPointer<QStatusBar> m_statusBar;
    std::vector<QLabel*> m_panes;
    std::vector<unsigned> m_paneIds; // one per pane, 0 for a pane without a command
    QPointer<QMdiSubWindow> m_lastActive;
    unsigned m_defaultMenuId = 0;
    unsigned m_shownMenuId = 0;
    bool m_postScheduled = false;
    bool m_forceClose = false;
};
