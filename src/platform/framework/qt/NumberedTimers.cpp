/*
 * Keeps one QTimer per nonzero id in a map; the timer is created on the first set of the id and
 * reused after that. Each timeout calls the stored callback with that id, and kill or the
 * destructor stops the timer, schedules its deletion and forgets it.
 */
#include "platform/framework/qt/NumberedTimers.h"

#include <utility>

#include <QTimer>

NumberedTimers::NumberedTimers(QObject* owner, std::function<void(unsigned id)> onTimer)
    : m_owner(owner), m_onTimer(std::move(onTimer)) {}

NumberedTimers::~NumberedTimers() {
    while (!m_timers.empty())
        kill(m_timers.begin()->first);
}

bool NumberedTimers::set(unsigned id, unsigned ms) {
    if (id == 0) return false;
    // operator[] inserts a null entry for a new id, and the next step fills it.
    QTimer*& timer = m_timers[id];
    if (timer == nullptr) {
        timer = new QTimer(m_owner);
        QObject::connect(timer, &QTimer::timeout, m_owner, [this, id] { m_onTimer(id); });
    }
    timer->start(int(ms));
    return true;
}

bool NumberedTimers::kill(unsigned id) {
    auto it = m_timers.find(id);
    if (it == m_timers.end()) return false;
    // Deleted later: a timer is often killed from its own tick, inside its signal.
    it->second->stop();
    it->second->deleteLater();
    m_timers.erase(it);
    return true;
}

std::optional<int> NumberedTimers::interval(unsigned id) const {
    auto it = m_timers.find(id);
    if (it == m_timers.end()) return std::nullopt;
    return it->second->interval();
}
