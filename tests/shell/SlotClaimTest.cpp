// A claim on one of the context's slots: taken only when free, cleared only while it still
// holds its claimant, whatever a reset or another claimant did in between.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "shell/AppContext.h"
#include "shell/Neighbours.h"
#include "shell/SlotClaim.h"

namespace {

class Recording : public IRecordingDoc {
public:
    void StartRecording() override {}
    void StopRecording() override {}
    void OnImageSequenceSettings() override {}
};

struct Claims {
    AppContext context;
    Recording first, second;
    std::optional<SlotClaim<IRecordingDoc>> a, b;

    IRecordingDoc*& slot() { return context.recordingDoc; }
    bool takeFirst() { return a.emplace().take(slot(), &first); }
    bool takeSecond() { return b.emplace().take(slot(), &second); }
};

struct Case {
    const char* what;
    std::function<void(Claims&)> steps;
    int holder; // 0 none, 1 the first claimant, 2 the second
};

const Case kCases[] = {
    {"a free slot is taken", [](Claims& c) { EXPECT_TRUE(c.takeFirst()); }, 1},
    {"a held slot is not taken",
     [](Claims& c) {
         EXPECT_TRUE(c.takeFirst());
         EXPECT_FALSE(c.takeSecond());
         EXPECT_FALSE(c.b->held());
     },
     1},
    {"a slot set by another is not taken",
     [](Claims& c) {
         c.slot() = &c.second;
         EXPECT_FALSE(c.takeFirst());
     },
     2},
    {"going clears its own",
     [](Claims& c) {
         EXPECT_TRUE(c.takeFirst());
         c.a.reset();
     },
     0},
    {"a claimant that took nothing leaves the holder's when it goes",
     [](Claims& c) {
         EXPECT_TRUE(c.takeFirst());
         EXPECT_FALSE(c.takeSecond());
         c.b.reset();
     },
     1},
    {"after a reset the next claimant keeps it when the first goes",
     [](Claims& c) {
         EXPECT_TRUE(c.takeFirst());
         c.context.reset();
         EXPECT_FALSE(c.a->held());
         EXPECT_TRUE(c.takeSecond());
         c.a.reset();
     },
     2},
    {"after a reset the claimant takes it again",
     [](Claims& c) {
         EXPECT_TRUE(c.takeFirst());
         c.context.reset();
         EXPECT_TRUE(c.a->take(c.slot(), &c.first));
         EXPECT_TRUE(c.a->held());
     },
     1},
    {"release clears it at once and the next claimant takes it",
     [](Claims& c) {
         EXPECT_TRUE(c.takeFirst());
         c.a->release();
         EXPECT_EQ(c.slot(), nullptr);
         EXPECT_TRUE(c.takeSecond());
         c.a.reset();
     },
     2},
    {"a released claim leaves the next claimant's when it goes",
     [](Claims& c) {
         EXPECT_TRUE(c.takeFirst());
         c.a->release();
         EXPECT_TRUE(c.takeSecond());
         c.a->release();
     },
     2},
};

TEST(SlotClaim, TakesAFreeSlotAndClearsOnlyItsOwn) {
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.what);
        Claims c;
        test.steps(c);
        IRecordingDoc* const expected = test.holder == 1 ? &c.first : test.holder == 2 ? &c.second : nullptr;
        EXPECT_EQ(c.slot(), expected);
        // Both claims go: a slot a claim holds is left empty, one set by hand as it was.
        const bool claimed = test.holder == 1 ? c.a.has_value() : test.holder == 2 ? c.b.has_value() : true;
        c.a.reset();
        c.b.reset();
        EXPECT_EQ(c.slot(), claimed ? nullptr : expected);
    }
}

} // namespace
