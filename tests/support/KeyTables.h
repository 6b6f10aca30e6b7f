#pragma once
// Key tables read the way a user presses the keys: "Ctrl+F" in the form Qt gives it, and
// the keys a window answers to.

#include <map>
#include <string>

#include <QKeySequence>

#include "platform/framework/Resources.h"
#include "shell/res/commands.h"

inline std::string keyText(const char* key) {
    return QKeySequence(QString::fromLatin1(key)).toString().toStdString();
}

// The keys a window answers to: its own table's, and the main window's keys it does not claim.
inline std::map<std::string, unsigned> effectiveKeys(unsigned ownTable) {
    std::map<std::string, unsigned> keys;
    if (auto main = acceleratorTable(IDR_MAINFRAME))
        for (const Accelerator& a : *main)
            keys[keyText(a.key)] = a.id;
    if (auto own = acceleratorTable(ownTable))
        for (const Accelerator& a : *own)
            keys[keyText(a.key)] = a.id;
    return keys;
}
