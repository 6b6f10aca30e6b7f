#pragma once
// Window timers known by number, as views and frames were written with them:
// one repeating QTimer per id, each tick handed on with its id.

#include <functional>
#include <map>
#include <optional>

class QObject;
class QTimer;

class NumberedTimers {
public:
    // The timers are children of owner and tick only while it lives.
    NumberedTimers(QObject* owner, std::function<void(unsigned id)> onTimer);
    // Kills every timer, so none ticks into a helper that is gone.
    ~NumberedTimers();
    NumberedTimers(const NumberedTimers&) = delete;
    NumberedTimers& operator=(const NumberedTimers&) = delete;

    // Starts the timer of an id; an id that runs restarts with the new interval.
    // False for id 0, which names no timer.
    bool set(unsigned id, unsigned ms);
    // Stops the timer and deletes it; false when no timer of that id runs.
    bool kill(unsigned id);
    // The interval of a running timer; nothing when it does not run.
    std::optional<int> interval(unsigned id) const;

private:
    QObject* m_owner;
    std::function<void(unsigned)> m_onTimer;
    std::map<unsigned, QTimer*> m_timers;
};
