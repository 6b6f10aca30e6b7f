/*
 * Builds the frame's command plumbing. Each command id gets one QAction, made on demand by
 * commandAction, whose trigger sends the id down the route; menus, window keys and toolbar buttons
 * reuse these actions, and refresh copies the route's enabled, checked and text state onto them.
 * Menu tables become QMenu trees that are built once and cached. Each pop-up refreshes its items
 * when it opens and rebuilds its recent-file and window-list items. The window table's keys sit on
 * actions added to the frame, while a child's own keys sit on actions inside that child;
 * applyWindowKeys strips from the window's actions any key held by the child that has the focus.
 * Toolbars record their buttons in m_bars so that hidden buttons can return to their place, and
 * updateToolbars refreshes each action once per pass.
 */
#include "platform/framework/qt/MDIFrameWndQt.h"

// The frame's command actions and what is built from the registered tables:
// menus, accelerator keys and toolbars.

#include <algorithm>
#include <set>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/StandardIds.h"
#include "platform/framework/StringTable.h"
#include "platform/framework/qt/ChildFrameQt.h"

namespace {

// Listed children are numbered &1 to &9 as mnemonics. Any more are reached through
// OnWindowMoreWindows.
constexpr int kMaxListedWindows = 9;

// The string table holds "prompt\ntooltip" for a command.
QString promptOf(unsigned id) {
    const std::string& s = LoadStringText(id);
    // Without a newline, find returns npos and substr(0, npos) keeps the whole text.
    return QString::fromStdString(s.substr(0, s.find('\n')));
}

QString tooltipOf(unsigned id) {
    const std::string& s = LoadStringText(id);
    size_t nl = s.find('\n');
    // "Open\nOpen a file" gives "Open a file". A text without a newline gives an empty tooltip.
    return nl == std::string::npos ? QString() : QString::fromStdString(s.substr(nl + 1));
}

// A menu text as a button shows it: no mnemonics, no key text.
QString plainText(QString text) {
    // The key text after the tab is dropped. "&&" is swapped for a placeholder so that removing
    // single '&' spares it, then restored. "Save && &Exit\tCtrl+Q" becomes "Save & Exit".
    text = text.section(QLatin1Char('\t'), 0, 0);
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

QString escapeMnemonics(QString text) {
    // Doubling each '&' makes a title show it literally instead of as a mnemonic.
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

bool isWindowCommand(unsigned id) {
    // This treats the window command ids as one contiguous range.
    return id >= ID_WINDOW_NEW && id <= ID_WINDOW_TILE_VERT;
}

// Marks the actions that carry a child window's own keys.
const char kChildKeyProperty[] = "childAccelerator";

// The keys of a table by command; a key Qt does not understand is left out.
std::map<unsigned, QList<QKeySequence>> keysByCommand(std::span<const Accelerator> table, unsigned tableId) {
    std::map<unsigned, QList<QKeySequence>> keys;
    for (const Accelerator& k : table) {
        const QKeySequence seq =
            QKeySequence::fromString(QString::fromUtf8(k.key), QKeySequence::PortableText);
        // Only single-chord sequences are accepted. Several keys for one command collect in that
        // command's list.
        if (seq.count() != 1 || seq[0].key() == Qt::Key_unknown) {
            qWarning("accelerator table %u: key \"%s\" not understood", tableId, k.key);
            continue;
        }
        keys[k.id].append(seq);
    }
    return keys;
}

QList<QAction*> childKeyActions(const QWidget* child) {
    QList<QAction*> out;
    for (QAction* a : child->actions()) {
        // The property tells these actions apart from any other actions the child holds.
        if (a->property(kChildKeyProperty).toBool()) out.append(a);
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// Command actions

QAction* CMDIFrameWndQt::findCommandAction(unsigned id) const {
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

QAction* CMDIFrameWndQt::commandAction(unsigned id) {
    if (QAction* a = findCommandAction(id)) return a;
    auto* a = new QAction(this);
    a->setData(id);
    // The status tip is the prompt part of the string. Icons are hidden in menus, so only toolbar
    // buttons show them. The action is owned by the frame and stays in m_actions.
    a->setStatusTip(promptOf(id));
    a->setIconVisibleInMenu(false);
    connect(a, &QAction::triggered, this, [this, id] { SendCommand(id); });
    m_actions[id] = a;
    return a;
}

void CMDIFrameWndQt::refresh(QAction* action) {
    const unsigned id = action->data().toUInt();
    const CCmdUI state = QueryCommand(id);
    // Only values that differ are set, so repeated idle passes do not re-emit changed signals.
    if (action->isEnabled() != state.m_bEnabled) action->setEnabled(state.m_bEnabled);
    if (state.m_bCheckChanged) {
        // An action becomes checkable the first time a handler sets a check, and stays checkable.
        if (!action->isCheckable()) action->setCheckable(true);
        const bool checked = state.m_nCheck != 0;
        if (action->isChecked() != checked) action->setChecked(checked);
    }
    if (state.m_bTextChanged) {
        const QString text = QString::fromStdString(state.m_strText);
        if (action->text() != text) action->setText(text);
    }
}

bool CMDIFrameWndQt::LoadAccelTable(unsigned tableId) {
    auto table = acceleratorTable(tableId);
    if (!table) return false;
    for (auto& [a, keys] : m_windowKeys) {
        // The previous table's actions lose their keys and leave the window, but they stay in
        // m_actions and in any menu or toolbar.
        a->setShortcuts({});
        removeAction(a);
    }
    m_windowKeys.clear();
    for (auto& [id, keys] : keysByCommand(*table, tableId)) {
        QAction* a = commandAction(id);
        // Added to the window so the keys work whatever menu is showing.
        addAction(a);
        // The full key list is stored here. applyWindowKeys decides which of these keys the action
        // actually holds.
        m_windowKeys[a] = keys;
    }
    applyWindowKeys();
    return true;
}

bool CMDIFrameWndQt::LoadChildAccelerators(QWidget* child, unsigned tableId) {
    auto table = acceleratorTable(tableId);
    // With a null child or an unknown table, the child's existing keys stay as they are.
    if (child == nullptr || !table) return false;
    const QList<QAction*> old = childKeyActions(child);
    // The destroyed connection is made only when the child has no key actions yet, so a reload of
    // a child that already has keys adds no second connection.
    if (old.isEmpty()) {
        // A child that goes while it has the focus gives the window its keys back.
        connect(child, &QObject::destroyed, this, [this] { keyFocusChanged(QApplication::focusWidget()); });
    }
    // Deleting the old actions also removes them from the child.
    qDeleteAll(old);
    for (auto& [id, keys] : keysByCommand(*table, tableId)) {
        auto* a = new QAction(child);
        a->setProperty(kChildKeyProperty, true);
        a->setData(id);
        a->setShortcuts(keys);
        // These keys fire only while the focus is inside the child.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, [this, id = id] { SendCommand(id); });
        child->addAction(a);
    }
    // The keys given up by the window depend on them.
    m_keyChild = nullptr;
    keyFocusChanged(QApplication::focusWidget());
    return true;
}

void CMDIFrameWndQt::keyFocusChanged(QWidget* now) {
    QWidget* owner = nullptr;
    for (QWidget* w = now; w != nullptr && owner == nullptr;
         w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (!childKeyActions(w).isEmpty()) owner = w;
    }
    // Also when both are null: a child that had the focus may just have gone.
    if (owner != nullptr && owner == m_keyChild.data()) return;
    m_keyChild = owner;
    applyWindowKeys();
}

void CMDIFrameWndQt::applyWindowKeys() {
    // Example: the window table binds Ctrl+F and the focused child also binds it. While that child
    // has the focus, the window's action holds none of its keys; they return when the focus
    // leaves.
    QList<QKeySequence> claimed;
    if (!m_keyChild.isNull()) {
        for (QAction* a : childKeyActions(m_keyChild))
            claimed += a->shortcuts();
    }
    for (auto& [a, keys] : m_windowKeys) {
        QList<QKeySequence> kept;
        for (const QKeySequence& k : keys) {
            if (!claimed.contains(k)) kept.append(k);
        }
        // Compared first so that unchanged shortcuts are not set again.
        if (a->shortcuts() != kept) a->setShortcuts(kept);
    }
}

bool CMDIFrameWndQt::event(QEvent* event) {
    // Sent for every key, before the shortcuts are matched, up from the focused widget
    // unless one below claimed the key. The idle pass may not have run since the focus
    // moved: a key of the window table would otherwise still be live for the window in
    // front before, and swallow what the focused window is typed.
    if (event->type() == QEvent::ShortcutOverride) {
        for (auto& [a, keys] : m_windowKeys)
            refresh(a);
    }
    return QMainWindow::event(event);
}

// ---------------------------------------------------------------------------
// Menus

bool CMDIFrameWndQt::LoadFrameMenu(unsigned menuId) {
    // An unknown table returns false and leaves the default menu unchanged.
    if (menuFor(menuId) == nullptr) return false;
    m_defaultMenuId = menuId;
    showMenu(menuIdForActiveChild());
    return true;
}

QMenu* CMDIFrameWndQt::menuFor(unsigned menuId) {
    auto it = m_menus.find(menuId);
    if (it != m_menus.end()) return it->second;
    auto table = menuTable(menuId);
    if (!table) return nullptr;
    auto* root = new QMenu(this);
    buildMenu(*table, root);
    m_menus[menuId] = root;
    return root;
}

void CMDIFrameWndQt::buildMenu(std::span<const MenuEntry> entries, QMenu* root) {
    // open is a stack of pop-ups: items go into the top one, popup pushes and end pops. The root
    // is never popped, so an extra end is ignored. For popup File, item Open, end, item Help, Open
    // lands in File and Help at the root.
    std::vector<QMenu*> open{root};
    for (const MenuEntry& e : entries) {
        QMenu* menu = open.back();
        switch (e.kind) {
        case MenuEntry::Kind::item:
            menu->addAction(itemAction(e.id, QString::fromUtf8(e.text), menu));
            break;
        case MenuEntry::Kind::separator:
            menu->addSeparator();
            break;
        case MenuEntry::Kind::popup: {
            auto* sub = new QMenu(QString::fromUtf8(e.text), menu);
            menu->addMenu(sub);
            // Only pop-ups refresh when shown. The root's own actions are what the menu bar
            // displays.
            connect(sub, &QMenu::aboutToShow, this, [this, sub] { refreshMenu(sub); });
            open.push_back(sub);
            break;
        }
        case MenuEntry::Kind::end:
            if (open.size() > 1) open.pop_back();
            break;
        }
    }
}

QAction* CMDIFrameWndQt::itemAction(unsigned id, const QString& text, QMenu* into) {
    QAction* shared = commandAction(id);
    if (shared->text().isEmpty()) shared->setText(text);
    // The first text given names the shared action, which is reused when the texts match and it is
    // not already in this menu.
    if (shared->text() == text && !into->actions().contains(shared)) return shared;
    // Another menu names this command differently (or it is here twice): this
    // item gets its own action, routed and refreshed the same way.
    auto* own = new QAction(text, into);
    own->setData(id);
    own->setStatusTip(shared->statusTip());
    connect(own, &QAction::triggered, this, [this, id] { SendCommand(id); });
    return own;
}

void CMDIFrameWndQt::refreshMenu(QMenu* menu) {
    rebuildDynamicItems(menu);
    // operator[] gives an empty list to menus without dynamic items.
    const std::vector<QAction*>& dynamic = m_dynamicItems[menu];
    for (QAction* a : menu->actions()) {
        // Separators, sub-menu entries and actions without an id are skipped.
        if (a->isSeparator() || a->menu() != nullptr || !a->data().isValid()) continue;
        // The recent-file entry and what replaced it were set up just now.
        if (a->data().toUInt() == ID_FILE_MRU_FILE1) continue;
        if (std::find(dynamic.begin(), dynamic.end(), a) != dynamic.end()) continue;
        refresh(a);
    }
}

void CMDIFrameWndQt::rebuildDynamicItems(QMenu* menu) {
    std::vector<QAction*>& items = m_dynamicItems[menu];
    // The items made the last time this menu opened are deleted, so each opening reflects the
    // current state.
    for (QAction* a : items) {
        menu->removeAction(a);
        delete a;
    }
    items.clear();

    QAction* recentSlot = nullptr;
    bool windowMenu = false;
    for (QAction* a : menu->actions()) {
        if (!a->data().isValid()) continue;
        const unsigned id = a->data().toUInt();
        // Only the first recent-file entry serves as the slot.
        if (id == ID_FILE_MRU_FILE1 && recentSlot == nullptr) recentSlot = a;
        if (isWindowCommand(id)) windowMenu = true;
    }

    // The recent files take the place of their entry, one item per id for
    // which the route gives a text; with none the entry stays, disabled.
    if (recentSlot != nullptr) {
        bool any = false;
        for (unsigned id = ID_FILE_MRU_FILE1; id <= ID_FILE_MRU_LAST; ++id) {
            const CCmdUI state = QueryCommand(id);
            // The first id without an enabled text ends the list. If only FILE1 and FILE2 get
            // texts, two items go in before the slot and the slot is hidden.
            if (!state.m_bEnabled || !state.m_bTextChanged || state.m_strText.empty()) break;
            auto* a = new QAction(QString::fromStdString(state.m_strText), menu);
            a->setData(id);
            connect(a, &QAction::triggered, this, [this, id] { SendCommand(id); });
            menu->insertAction(recentSlot, a);
            items.push_back(a);
            any = true;
        }
        recentSlot->setVisible(!any);
        // The slot never runs anything itself. It is visible only while there are no recent files.
        recentSlot->setEnabled(false);
    }

    // The window menu lists the open children, the current one ticked.
    if (windowMenu) {
        const QList<QMdiSubWindow*> windows = m_mdiArea->subWindowList();
        // The separator is recorded too, so the next rebuild removes it.
        if (!windows.isEmpty()) items.push_back(menu->addSeparator());
        QMdiSubWindow* current = m_mdiArea->currentSubWindow();
        for (int i = 0; i < windows.size() && i < kMaxListedWindows; ++i) {
            // A QPointer, so a window that closes before its item is chosen is skipped.
            QPointer<QMdiSubWindow> w = windows[i];
            auto* a =
                new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(escapeMnemonics(w->windowTitle())), menu);
            a->setCheckable(true);
            a->setChecked(w == current);
            connect(a, &QAction::triggered, this, [this, w] {
                if (w) m_mdiArea->setActiveSubWindow(w);
            });
            menu->addAction(a);
            items.push_back(a);
        }
        // The others are reached through a list of them all, as the framework's own window
        // menu does.
        if (windows.size() > kMaxListedWindows) {
            auto* more = new QAction(QStringLiteral("&More Windows..."), menu);
            connect(more, &QAction::triggered, this, &CMDIFrameWndQt::OnWindowMoreWindows);
            menu->addAction(more);
            items.push_back(more);
        }
    }
}

void CMDIFrameWndQt::OnWindowMoreWindows() {
    const QList<QMdiSubWindow*> windows = m_mdiArea->subWindowList();
    // A modal dialog on the stack, with its widgets parented to it.
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Select Window"));
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("windows"));
    auto* label = new QLabel(QStringLiteral("Select &Window:"), &dialog);
    label->setBuddy(list);
    // listed[i] is the window of row i.
    std::vector<QPointer<QMdiSubWindow>> listed;
    for (QMdiSubWindow* w : windows) {
        list->addItem(w->windowTitle());
        if (w == m_mdiArea->currentSubWindow()) list->setCurrentRow(list->count() - 1);
        listed.emplace_back(w);
    }
    // Wide enough for the titles, which are often whole paths, within the main window.
    int widest = 0;
    for (int i = 0; i < list->count(); ++i)
        widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->item(i)->text()));
    const int margin = 2 * list->frameWidth() + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8;
    // The width fits the widest title plus the frame, the scroll bar and 8 pixels, but is held to
    // four-fifths of the main window and never less than 200. For a widest title of 600, a margin
    // of 30 and a window of 700, this gives min(630, 560) = 560.
    list->setMinimumWidth(std::min(widest + margin, std::max(width() * 4 / 5, 200)));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    layout->addWidget(list);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return;
    const int row = list->currentRow();
    // A window that closed while the list was up is passed over.
    if (row >= 0 && size_t(row) < listed.size() && listed[size_t(row)]) {
        QMdiSubWindow* chosen = listed[size_t(row)];
        // A minimised choice is restored before it is activated.
        if (chosen->isMinimized()) chosen->showNormal();
        m_mdiArea->setActiveSubWindow(chosen);
    }
}

unsigned CMDIFrameWndQt::menuIdForActiveChild() const {
    auto* child =
        dynamic_cast<CChildFrameQt*>(m_mdiArea != nullptr ? m_mdiArea->currentSubWindow() : nullptr);
    CDocument* doc = child != nullptr ? child->GetActiveDocument() : nullptr;
    CDocTemplate* tmpl = doc != nullptr ? doc->GetDocTemplate() : nullptr;
    // The template's resource id is used as the menu id only when a menu table is registered under
    // it. Otherwise the frame's default menu is shown.
    if (tmpl != nullptr && menuTable(tmpl->GetResourceId())) return tmpl->GetResourceId();
    return m_defaultMenuId;
}

void CMDIFrameWndQt::showMenu(unsigned menuId) {
    // An id already shown costs nothing on the idle pass. An unknown id leaves the current bar as
    // it is.
    if (menuId == m_shownMenuId) return;
    QMenu* root = menuFor(menuId);
    if (root == nullptr) return;
    m_shownMenuId = menuId;
    menuBar()->clear();
    // The bar shows the cached root's own actions, so switching back to a menu reuses what was
    // built.
    menuBar()->addActions(root->actions());
}

bool CMDIFrameWndQt::TrackPopupMenu(unsigned menuId, int subIndex, const QPoint& globalPos) {
    QMenu* root = menuFor(menuId);
    if (root == nullptr) return false;
    int n = 0;
    for (QAction* a : root->actions()) {
        // subIndex counts only the top-level pop-ups. Plain items and separators are passed over.
        if (a->menu() == nullptr) continue;
        if (n++ == subIndex) {
            a->menu()->popup(globalPos);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Toolbars

QToolBar* CMDIFrameWndQt::CreateToolBar(unsigned barId, Qt::ToolBarArea area, const QString& title) {
    auto* bar = new QToolBar(title.isEmpty() ? QStringLiteral("Toolbar %1").arg(barId) : title, this);
    // QMainWindow's saveState and restoreState identify toolbars by object name.
    bar->setObjectName(QStringLiteral("toolbar%1").arg(barId));
    bar->setAllowedAreas(Qt::AllToolBarAreas);
    bar->setMovable(true);
    bar->setFloatable(true);
    addToolBar(area, bar);
    m_bars.push_back(Bar{bar, {}});
    return bar;
}

bool CMDIFrameWndQt::AddToolbarGroup(QToolBar* bar, unsigned groupId) {
    auto group = toolbarGroup(groupId);
    if (!group) return false;
    auto it = std::find_if(m_bars.begin(), m_bars.end(), [bar](const Bar& b) { return b.bar == bar; });
    // The bar must have come from CreateToolBar.
    if (it == m_bars.end()) return false;
    for (const ToolbarButton& b : group->buttons) {
        QAction* a = commandAction(b.id);
        // The tooltip falls back in order: the group's own text, the string table's second part,
        // the menu text without mnemonics, and finally the id number.
        QString tip = b.tooltip != nullptr ? QString::fromUtf8(b.tooltip) : QString();
        if (tip.isEmpty()) tip = tooltipOf(b.id);
        if (tip.isEmpty()) tip = plainText(a->text());
        if (tip.isEmpty()) tip = QString::number(b.id);
        a->setToolTip(tip);
        // Shown on the button while it has no image.
        a->setIconText(tip);
        if (b.icon != nullptr) {
            QIcon icon(QString::fromUtf8(b.icon));
            if (!icon.isNull()) a->setIcon(icon);
        }
        // The flag only ever makes an action checkable, never uncheckable.
        if (b.flags & TBBS_CHECKBOX) a->setCheckable(true);
        const bool shown = (b.flags & TBBS_HIDDEN) == 0;
        if (shown) bar->addAction(a);
        // Hidden buttons are recorded with shown false, so ShowButton can later put them back in
        // their place.
        it->buttons.push_back(BarButton{b.id, a, shown});
    }
    return true;
}

void CMDIFrameWndQt::ShowButton(unsigned id, bool show) {
    for (Bar& bar : m_bars) {
        if (bar.bar.isNull()) continue;
        for (size_t i = 0; i < bar.buttons.size(); ++i) {
            BarButton& b = bar.buttons[i];
            // Every button with this id on every bar is handled, including duplicates on the same
            // bar.
            if (b.id != id || b.shown == show) continue;
            if (show) {
                // Back into its place: before the next button that is showing.
                QAction* before = nullptr;
                for (size_t j = i + 1; j < bar.buttons.size() && before == nullptr; ++j) {
                    if (bar.buttons[j].shown) before = bar.buttons[j].action;
                }
                // When no later button is showing, before is null and the button goes at the end.
                bar.bar->insertAction(before, b.action);
            } else {
                bar.bar->removeAction(b.action);
            }
            b.shown = show;
        }
    }
}

bool CMDIFrameWndQt::IsButtonShown(unsigned id) const {
    for (const Bar& bar : m_bars) {
        for (const BarButton& b : bar.buttons) {
            // Buttons on destroyed bars do not count.
            if (b.id == id && b.shown && !bar.bar.isNull()) return true;
        }
    }
    return false;
}

bool CMDIFrameWndQt::IsButtonChecked(unsigned id) const {
    QAction* a = findCommandAction(id);
    // This reads the shared action, which refresh keeps in step with the route.
    return a != nullptr && a->isChecked();
}

void CMDIFrameWndQt::updateToolbars() {
    // An action that sits on several bars, or is also a window key, is queried only once per pass.
    std::set<QAction*> done;
    for (const Bar& bar : m_bars) {
        if (bar.bar.isNull()) continue;
        for (const BarButton& b : bar.buttons) {
            if (b.shown && done.insert(b.action).second) refresh(b.action);
        }
    }
    for (auto& [a, keys] : m_windowKeys) {
        if (done.insert(a).second) refresh(a);
    }
}
