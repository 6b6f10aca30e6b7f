// Numbered timers: which calls start, restart and kill a timer, that ticks
// carry their id, and that a killed timer is deleted, not only stopped.

#include <optional>
#include <vector>

#include <QObject>
#include <QTimer>

#include "QtTestDoubles.h"
#include "platform/framework/qt/NumberedTimers.h"

namespace {

// One call on the timers: set or kill, the id and interval, the result expected, and the interval
// the id should report afterwards, empty when no timer holds that id.
struct TimerStep {
    const char* what;
    bool set; // false: kill
    unsigned id;
    unsigned ms;
    bool result;
    std::optional<int> intervalAfter;
};

// The steps run in order on one object, so each depends on the ones before; id 0 is refused by
// both set and kill.
TEST(NumberedTimers, SetResetKillAndIdsWithoutATimer) {
    const TimerStep steps[] = {
        {"set starts", true, 5, 1000, true, 1000},
        {"set again restarts with the new interval", true, 5, 2000, true, 2000},
        {"another id runs beside it", true, 6, 3000, true, 3000},
        {"kill stops", false, 5, 0, true, std::nullopt},
        {"a second kill finds nothing", false, 5, 0, false, std::nullopt},
        {"id 0 starts nothing", true, 0, 1000, false, std::nullopt},
        {"id 0 kills nothing", false, 0, 0, false, std::nullopt},
        {"an id never set kills nothing", false, 42, 0, false, std::nullopt},
        {"a killed id can be set again", true, 5, 500, true, 500},
    };
    QObject owner;
    NumberedTimers timers(&owner, [](unsigned) {});
    for (const TimerStep& s : steps) {
        EXPECT_EQ(s.set ? timers.set(s.id, s.ms) : timers.kill(s.id), s.result) << s.what;
        EXPECT_EQ(timers.interval(s.id), s.intervalAfter) << s.what;
    }
    EXPECT_EQ(timers.interval(6), 3000);
    // Turning the loop once lets any pending deletion finish before the owner's timers are
    // counted.
    processFor(0);
    // Ids 5 and 6 run; the timer killed on the way is gone.
    EXPECT_EQ(owner.findChildren<QTimer*>().size(), 2);
}

// The callback kills its own id from inside the tick. After a further 30 ms only that one tick has
// arrived, and the owner holds no timer.
TEST(NumberedTimers, TicksCarryTheirIdAndAKillFromATickIsItsLast) {
    QObject owner;
    std::vector<unsigned> ticks;
    // Set after construction because the callback needs the very object it is handed to.
    NumberedTimers* self = nullptr;
    NumberedTimers timers(&owner, [&](unsigned id) {
        ticks.push_back(id);
        self->kill(id);
    });
    self = &timers;
    ASSERT_TRUE(timers.set(3, 1));
    ASSERT_TRUE(waitFor([&] { return !ticks.empty(); }));
    processFor(30);
    EXPECT_EQ(ticks, std::vector<unsigned>{3});
    EXPECT_TRUE(owner.findChildren<QTimer*>().isEmpty());
}

// Destroying the helper while a timer runs leaves the owner with no timer, and no tick reaches the
// callback afterwards.
TEST(NumberedTimers, NoTickReachesAHelperThatIsGone) {
    QObject owner;
    int ticks = 0;
    {
        NumberedTimers timers(&owner, [&](unsigned) { ++ticks; });
        timers.set(1, 1);
    }
    processFor(30);
    EXPECT_EQ(ticks, 0);
    EXPECT_TRUE(owner.findChildren<QTimer*>().isEmpty());
}

} // namespace
