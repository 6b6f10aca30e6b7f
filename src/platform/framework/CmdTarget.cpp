#include "platform/framework/CmdTarget.h"

const CCmdTarget::MsgMap CCmdTarget::messageMap = {nullptr, {}};

const CRuntimeClass CCmdTarget::classCCmdTarget("CCmdTarget", 0xFFFF, nullptr, &CObject::classCObject);

bool CCmdTarget::OnCmdMsg(unsigned id, CCmdUI* update) {
    return DispatchOwn(id, update);
}

namespace {

const CCmdTarget::MsgEntry* findEntry(const CCmdTarget::MsgMap* map, unsigned id, bool wantUpdate) {
    for (; map != nullptr; map = map->base) {
        for (const auto& e : map->entries) {
            if (id < e.first || id > e.last) continue;
            if (wantUpdate ? e.update != nullptr : e.run != nullptr) return &e;
        }
    }
    return nullptr;
}

} // namespace

bool CCmdTarget::DispatchOwn(unsigned id, CCmdUI* update) {
    const MsgMap* map = GetMessageMap();
    if (update == nullptr) {
        const MsgEntry* e = findEntry(map, id, false);
        if (e == nullptr) return false;
        e->run(this, id); // may delete this target (File/Close): touch nothing after
        return true;
    }
    if (update->m_bProbe) return findEntry(map, id, false) != nullptr;

    if (const MsgEntry* e = findEntry(map, id, true)) {
        update->m_bContinueRouting = false;
        e->update(this, update);
        const bool handled = !update->m_bContinueRouting;
        update->m_bContinueRouting = false;
        if (handled && !update->m_bEnableChanged && findEntry(map, id, false) != nullptr)
            update->Enable(true);
        return handled;
    }
    // A command handler without an update handler: the item is enabled, as
    // menus show commands that something will run.
    if (findEntry(map, id, false) != nullptr) {
        update->Enable(true);
        return true;
    }
    return false;
}
