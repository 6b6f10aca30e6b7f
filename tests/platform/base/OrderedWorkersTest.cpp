// Work on worker threads with its follow-ups back on the calling thread, in order; and the
// kernels' bands kept on a worker's own thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Cores.h"
#include "platform/base/OrderedWorkers.h"

namespace {

using namespace std::chrono_literals;

// Generous: only a broken pool ever waits this long, and then fails rather than hangs.
constexpr auto kNever = 20s;

// The first piece cannot finish before the last has: its follow-up still comes first, and every
// follow-up runs on the thread that added the pieces, none of the work does.
TEST(OrderedWorkers, FollowUpsKeepTheOrderOfAddingWhateverOrderTheWorkEnds) {
    const std::thread::id caller = std::this_thread::get_id();
    std::promise<void> lastDone;
    std::shared_future<void> lastDoneSeen = lastDone.get_future().share();
    std::mutex m;
    std::vector<std::string> events;
    std::vector<std::thread::id> workThreads, followThreads;
    {
        OrderedWorkers workers(3, 8);
        ASSERT_EQ(workers.threads(), 3);
        for (int i = 0; i < 3; ++i)
            workers.add(
                [&, i] {
                    if (i == 0) EXPECT_EQ(lastDoneSeen.wait_for(kNever), std::future_status::ready);
                    std::lock_guard lock(m);
                    events.push_back("work " + std::to_string(i));
                    workThreads.push_back(std::this_thread::get_id());
                    if (i == 2) lastDone.set_value();
                },
                [&, i] {
                    std::lock_guard lock(m);
                    events.push_back("then " + std::to_string(i));
                    followThreads.push_back(std::this_thread::get_id());
                });
        workers.finish();
    }
    ASSERT_EQ(events.size(), 6u);
    const auto at = [&](const std::string& e) {
        return std::find(events.begin(), events.end(), e) - events.begin();
    };
    EXPECT_LT(at("work 2"), at("work 0"));
    EXPECT_LT(at("then 0"), at("then 1"));
    EXPECT_LT(at("then 1"), at("then 2"));
    for (const char* i : {"0", "1", "2"})
        EXPECT_LT(at(std::string("work ") + i), at(std::string("then ") + i));
    for (std::thread::id id : workThreads)
        EXPECT_NE(id, caller);
    EXPECT_EQ(followThreads, std::vector<std::thread::id>(3, caller));
}

// How many follow-ups have run after each add depends on the count and on ahead alone, not on
// the workers: with room for three waiting pieces the fourth add runs the first follow-up, the
// fifth the second; without threads the work is done at once and its follow-up as late.
TEST(OrderedWorkers, AFollowUpRunsOnceMoreThanAheadPiecesWaitWhateverTheWorkers) {
    struct Case {
        int ahead;
        std::vector<int> followedAfterEachAdd;
    };
    const Case cases[] = {
        {3, {0, 0, 0, 1, 2}},
        {1, {0, 1, 2, 3, 4}},
        {0, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases)
        for (int threads : {0, 1, 2, 4}) {
            SCOPED_TRACE(testing::Message() << threads << " workers, " << c.ahead << " ahead");
            int followed = 0;
            // The workers count side by side: a plain int would lose an increment now and then.
            std::atomic<int> worked = 0;
            std::vector<int> seen;
            OrderedWorkers workers(threads, c.ahead);
            for (int i = 0; i < 5; ++i) {
                workers.add([&] { ++worked; }, [&] { ++followed; });
                seen.push_back(followed);
                if (workers.threads() == 0) EXPECT_EQ(worked, i + 1) << "the work waits";
            }
            EXPECT_EQ(seen, c.followedAfterEachAdd);
            workers.finish();
            EXPECT_EQ(followed, 5);
            EXPECT_EQ(worked, 5);
        }
}

// Two pieces that each wait for the other end only when two workers run them side by side.
TEST(OrderedWorkers, WorkRunsSideBySide) {
    std::promise<void> a, b;
    std::shared_future<void> aSeen = a.get_future().share(), bSeen = b.get_future().share();
    bool together = true;
    OrderedWorkers workers(2, 2);
    workers.add(
        [&] {
            a.set_value();
            if (bSeen.wait_for(kNever) != std::future_status::ready) together = false;
        },
        [] {});
    workers.add(
        [&] {
            b.set_value();
            if (aSeen.wait_for(kNever) != std::future_status::ready) together = false;
        },
        [] {});
    workers.finish();
    EXPECT_TRUE(together);
}

// A piece whose work threw gives the caller its exception instead of its follow-up; the pieces
// after it still follow.
TEST(OrderedWorkers, WorkThatThrowsReachesTheCallerInPlaceOfItsFollowUp) {
    for (int threads : {1, 2}) {
        SCOPED_TRACE(testing::Message() << threads << " workers");
        std::vector<int> followed;
        OrderedWorkers workers(threads, 4);
        for (int i = 0; i < 3; ++i)
            workers.add(
                [i] {
                    if (i == 1) throw std::runtime_error("no memory for the copy");
                },
                [&, i] { followed.push_back(i); });
        try {
            workers.finish();
            ADD_FAILURE() << "the exception did not arrive";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "no memory for the copy");
        }
        EXPECT_EQ(followed, std::vector<int>{0});
        workers.finish();
        EXPECT_EQ(followed, (std::vector<int>{0, 2}));
    }
}

// A kernel that shares its rows out does them in turn on a worker's thread: the workers already
// have the cores. Elsewhere its bands still get threads of their own.
TEST(OrderedWorkers, BandsStayOnTheWorkersThread) {
    struct Band {
        std::thread::id thread;
        bool ownThread = true;
    };
    const auto runBands = [](std::vector<Band>& bands) {
        std::mutex m;
        return RunBandsSideBySide(int(bands.size()), [&](int b, bool ownThread) {
            std::lock_guard lock(m);
            bands[size_t(b)] = {std::this_thread::get_id(), ownThread};
            return true;
        });
    };
    std::vector<Band> inWorker(4);
    std::thread::id worker;
    bool allDone = false;
    {
        OrderedWorkers workers(2, 2);
        workers.add(
            [&] {
                worker = std::this_thread::get_id();
                allDone = runBands(inWorker);
            },
            [] {});
        workers.finish();
    }
    EXPECT_TRUE(allDone);
    for (const Band& band : inWorker) {
        EXPECT_EQ(band.thread, worker);
        EXPECT_FALSE(band.ownThread);
    }
    std::vector<Band> here(4);
    EXPECT_TRUE(runBands(here));
    EXPECT_NE(here[1].thread, std::this_thread::get_id());
    EXPECT_TRUE(here[3].ownThread);
}

} // namespace
