/*
 * Resolves command ids against one target's handler tables, without routing to other targets.
 * visitEntries walks the tables from the most derived class to its bases through each map's base
 * link. It descends into family members at their entry's place and passes each matching command or
 * update entry to a visitor. findEntry keeps the first match and HandlersOf keeps them all.
 * DispatchOwn uses findEntry either to run a command or to fill a CCmdUI with its state.
 */
#include "platform/framework/CmdTarget.h"

// A null base ends the walk of the table chain in visitEntries.
const CCmdTarget::MsgMap CCmdTarget::messageMap = {nullptr, {}};

const CRuntimeClass CCmdTarget::classCCmdTarget("CCmdTarget", 0xFFFF, nullptr, &CObject::classCObject);

bool CCmdTarget::OnCmdMsg(unsigned id, CCmdUI* update) {
    return DispatchOwn(id, update);
}

template <class Visit>
bool CCmdTarget::visitEntries(CCmdTarget* target, unsigned id, bool wantUpdate, Visit& visit) {
    for (const MsgMap* map = target->GetMessageMap(); map != nullptr; map = map->base) {
        for (const auto& e : map->entries) {
            // first and last bound the id inclusively; family entries span every id, so the search
            // always enters them.
            if (id < e.first || id > e.last) continue;
            if (e.family != nullptr) {
                CCmdTarget* family = e.family(target);
                if (family == nullptr) continue; // an optional family this owner lacks
                // A family with no entry for id falls through to the owner's next entry instead of
                // ending the search.
                if (visitEntries(family, id, wantUpdate, visit)) return true;
                continue;
            }
            // Entries of the other kind are skipped, so a command search ignores update-only
            // entries and an update search ignores command entries.
            if ((wantUpdate ? e.update != nullptr : e.run != nullptr) && visit(target, e)) return true;
        }
    }
    return false;
}

CCmdTarget::Found CCmdTarget::findEntry(CCmdTarget* target, unsigned id, bool wantUpdate) {
    Found found;
    // Returning true stops the walk at the first match.
    auto first = [&found](CCmdTarget* t, const MsgEntry& e) {
        found = {t, &e};
        return true;
    };
    visitEntries(target, id, wantUpdate, first);
    return found;
}

std::vector<CCmdTarget*> CCmdTarget::HandlersOf(unsigned id, bool update) {
    std::vector<CCmdTarget*> out;
    // Returning false keeps the walk going, so every matching entry, including those hidden behind
    // the first, is collected in route order.
    auto every = [&out](CCmdTarget* t, const MsgEntry&) {
        out.push_back(t);
        return false;
    };
    visitEntries(this, id, update, every);
    return out;
}

bool CCmdTarget::DispatchOwn(unsigned id, CCmdUI* update) {
    if (update == nullptr) {
        const Found f = findEntry(this, id, false);
        if (f.entry == nullptr) return false;
        f.entry->run(f.target, id); // may delete this target (File/Close): touch nothing after
        return true;
    }
    // The state question still needs to know whether a command handler exists: a probe answers
    // with that alone, and it decides the default enable below.
    const bool runs = findEntry(this, id, false).entry != nullptr;
    if (update->m_bProbe) return runs;

    if (const Found f = findEntry(this, id, true); f.entry != nullptr) {
        // Cleared before the call so only this handler's ContinueRouting() counts, and cleared
        // after so the flag does not carry over to the next target.
        update->m_bContinueRouting = false;
        f.entry->update(f.target, update);
        const bool handled = !update->m_bContinueRouting;
        update->m_bContinueRouting = false;
        // Example: an update handler that only sets a check mark on an id with a command entry
        // leaves the item enabled, while one that called Enable(false) keeps its choice.
        if (handled && !update->m_bEnableChanged && runs) update->Enable(true);
        return handled;
    }
    // A command handler without an update handler: the item is enabled, as
    // menus show commands that something will run.
    if (runs) {
        update->Enable(true);
        return true;
    }
    return false;
}
