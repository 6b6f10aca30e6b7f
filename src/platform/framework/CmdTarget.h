#pragma once
// Command targets and their handler tables. A command id travels the MFC route
// (active view, its document, child frame, main frame, application) and stops
// at the first class whose table names it; update handlers give enable/check
// state from the same place.
//
// A command family is a member target of a document or view with a table of
// its own. ON_COMMAND_FAMILY(member) in the owner's table stands for every
// entry of the member's tables, at that place: the route, update state and the
// "is there a handler" probe see them as the owner's own. A family is reached
// only through its owner, so its commands leave the route with it.
// ON_OPTIONAL_COMMAND_FAMILY names one the owner may lack.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/framework/Object.h"

class CCmdUI {
public:
    explicit CCmdUI(unsigned id = 0) : m_nID(id) {}
    unsigned m_nID;
    bool m_bEnabled = true;
    int m_nCheck = 0; // 0 off, 1 checked, 2 indeterminate
    bool m_bEnableChanged = false;
    bool m_bCheckChanged = false;
    bool m_bTextChanged = false;
    std::string m_strText;
    bool m_bContinueRouting = false;
    // Set by the router when it only asks whether any target has a command
    // handler for the id (an update handler that sets no enable state leaves
    // the answer to that question).
    bool m_bProbe = false;

    void Enable(bool on = true) {
        m_bEnabled = on;
        m_bEnableChanged = true;
    }
    void SetCheck(int check = 1) {
        m_nCheck = check;
        m_bCheckChanged = true;
    }
    void SetText(const std::string& text) {
        m_strText = text;
        m_bTextChanged = true;
    }
    void ContinueRouting() { m_bContinueRouting = true; }
};

class CCmdTarget : public CObject {
public:
    // Runs the command (update == nullptr) or asks for its state. True when a
    // handler in this target's tables took it.
    virtual bool OnCmdMsg(unsigned id, CCmdUI* update);

    // Every entry of this target's own tables for id (command entries, or with update the
    // update entries), in the order the route asks them: this target for one of its class's or
    // its bases' tables, the family for one of a family's. The first runs the command (or gives
    // its state); the others are hidden behind it. Runs nothing.
    std::vector<CCmdTarget*> HandlersOf(unsigned id, bool update);

    struct MsgEntry {
        unsigned first, last;
        void (*run)(CCmdTarget*, unsigned id); // null for update-only entries
        void (*update)(CCmdTarget*, CCmdUI*);  // null for command entries
        // A family entry (run and update null): the owner's member whose tables
        // are searched at this entry's place; null when the owner has none.
        CCmdTarget* (*family)(CCmdTarget* owner);
    };
    struct MsgMap {
        const MsgMap* base;
        std::span<const MsgEntry> entries;
    };
    static const MsgMap messageMap;

    static const CRuntimeClass classCCmdTarget;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCCmdTarget; }

protected:
    virtual const MsgMap* GetMessageMap() const { return &messageMap; }
    // Only this target's own tables (its class's, then its bases'), no routing
    // to others. For an update: an update entry answers; a command entry
    // without one enables the item; an update handler that calls
    // ContinueRouting() leaves the item to the next target. A family's entries
    // count as this target's own.
    bool DispatchOwn(unsigned id, CCmdUI* update);

private:
    // The first entry for id (a command or an update entry) in target's tables,
    // its families' included, and the target it runs on.
    struct Found {
        CCmdTarget* target = nullptr;
        const MsgEntry* entry = nullptr;
    };
    static Found findEntry(CCmdTarget* target, unsigned id, bool wantUpdate);
    // Calls visit(target, entry) for each command (or update) entry for id in target's tables,
    // its families' included, in route order, until visit returns true; true when one did.
    template <class Visit>
    static bool visitEntries(CCmdTarget* target, unsigned id, bool wantUpdate, Visit& visit);
};

#define DECLARE_MESSAGE_MAP()                                                                                \
protected:                                                                                                   \
    static const CCmdTarget::MsgMap messageMap;                                                              \
    const CCmdTarget::MsgMap* GetMessageMap() const override {                                               \
        return &messageMap;                                                                                  \
    }                                                                                                        \
                                                                                                             \
public:

#define BEGIN_MESSAGE_MAP(cls, base) const CCmdTarget::MsgMap cls::messageMap = {&base::messageMap, [] {                                   \
        using ThisClass = cls;                                                                            \
        static const CCmdTarget::MsgEntry entries[] = {

#define ON_COMMAND(id, fn)                                                                                   \
    {unsigned(id), unsigned(id), [](CCmdTarget* t, unsigned) { static_cast<ThisClass*>(t)->fn(); }, nullptr, \
     nullptr},

#define ON_COMMAND_RANGE(first, last, fn)                                                                    \
    {unsigned(first), unsigned(last), [](CCmdTarget* t, unsigned i) { static_cast<ThisClass*>(t)->fn(i); },  \
     nullptr, nullptr},

#define ON_UPDATE_COMMAND_UI(id, fn)                                                                         \
    {unsigned(id), unsigned(id), nullptr,                                                                    \
     [](CCmdTarget* t, CCmdUI* u) { static_cast<ThisClass*>(t)->fn(u); }, nullptr},

#define ON_UPDATE_COMMAND_UI_RANGE(first, last, fn)                                                          \
    {unsigned(first), unsigned(last), nullptr,                                                               \
     [](CCmdTarget* t, CCmdUI* u) { static_cast<ThisClass*>(t)->fn(u); }, nullptr},

// The member family's tables, searched at this place of the owner's table. The
// owner's entries above it come first, those below it after; a derived class's
// table comes before them all, the base class's after.
#define ON_COMMAND_FAMILY(member)                                                                            \
    {0u, ~0u, nullptr, nullptr,                                                                              \
     [](CCmdTarget* t) -> CCmdTarget* { return &static_cast<ThisClass*>(t)->member; }},

// A family the owner may go without: pointer is an expression on the owner that gives
// the family, or null where this owner has none (a derived document without a family
// of its base). Without it, its commands are not on the owner's route at all.
#define ON_OPTIONAL_COMMAND_FAMILY(pointer)                                                                  \
    {0u, ~0u, nullptr, nullptr,                                                                              \
     [](CCmdTarget* t) -> CCmdTarget* { return static_cast<ThisClass*>(t)->pointer; }},

#define END_MESSAGE_MAP()                                                                                    \
    { 0, 0, nullptr, nullptr, nullptr }                                                                      \
    }                                                                                                        \
    ;                                                                                                        \
    return std::span<const CCmdTarget::MsgEntry>(entries, std::size(entries) - 1);                           \
    }                                                                                                        \
    ()                                                                                                       \
    }                                                                                                        \
    ;
