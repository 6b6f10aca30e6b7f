/*
 * Flattens a window's menu bar into a map from slash-joined item paths to each action's data
 * value, descending into submenus so a test can look an item up by the text the user reads.
 */
#pragma once
// The menu bar a main window shows, by path, as the user reads it ("Edit/Filters/Blur").

#include <map>
#include <string>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "support/MenuPaths.h"

inline void addShownItems(const QList<QAction*>& actions, const std::string& prefix,
                          std::map<std::string, unsigned>& out) {
    for (QAction* a : actions) {
        if (a->isSeparator()) continue;
        const std::string text = plainMenuText(a->text().toStdString().c_str());
        // Separators and actions without data are left out; when two items share a path, emplace
        // keeps the first.
        if (a->menu() != nullptr)
            addShownItems(a->menu()->actions(), prefix + text + "/", out);
        else if (a->data().isValid())
            out.emplace(prefix + text, a->data().toUInt());
    }
}

inline std::map<std::string, unsigned> shownMenuBar(QMainWindow& window) {
    std::map<std::string, unsigned> out;
    addShownItems(window.menuBar()->actions(), std::string(), out);
    return out;
}
