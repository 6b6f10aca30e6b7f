// A claim on one of the context's slots: taken only when free, cleared only while it still
// holds its claimant, whatever a reset or another claimant did in between. The program's
// single modeless windows hold their slots so.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "shell/AppContext.h"
#include "shell/ModelessWindows.h"
#include "shell/Neighbours.h"
#include "shell/SlotClaim.h"

namespace {

// Recording implements the recording interface with empty methods. The claims only compare its
// address, so first and second are two distinct claimants.
class Recording : public IRecordingDoc {
public:
    void StartRecording() override {}
    void StopRecording() override {}
    void OnImageSequenceSettings() override {}
};

// Each case builds a fresh Claims, so the context's recording slot starts empty. a and b are
// optional so that a case can end a claim's life at a chosen point and the test can see what its
// destructor leaves in the slot.
struct Claims {
    AppContext context;
    Recording first, second;
    std::optional<SlotClaim<IRecordingDoc>> a, b;

    // slot returns a reference, so a case can set the slot by hand, without any claim, as other
    // code would.
    IRecordingDoc*& slot() { return context.recordingDoc; }
    // emplace destroys any claim already in a before building the new one. take reports whether
    // this claim got the slot.
    bool takeFirst() { return a.emplace().take(slot(), &first); }
    bool takeSecond() { return b.emplace().take(slot(), &second); }
};

struct Case {
    const char* what;
    std::function<void(Claims&)> steps;
    int holder; // 0 none, 1 the first claimant, 2 the second
};

// Each case ends with the slot's expected holder. The loop below also checks what is left in the
// slot once both claims are destroyed.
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
         // b's take failed, so destroying b must leave first's hold on the slot in place.
         c.b.reset();
     },
     1},
    {"after a reset the next claimant keeps it when the first goes",
     [](Claims& c) {
         EXPECT_TRUE(c.takeFirst());
         // The context reset empties the slot behind a's back, and a then reports that it no
         // longer holds it. After second takes the slot, destroying a must not clear it.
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
         // The same claim object may take the slot again after a reset, and it holds it once more.
         EXPECT_TRUE(c.a->take(c.slot(), &c.first));
         EXPECT_TRUE(c.a->held());
     },
     1},
    {"release clears it at once and the next claimant takes it",
     [](Claims& c) {
         EXPECT_TRUE(c.takeFirst());
         // release empties the slot while a still exists, so second can take the slot before a is
         // destroyed.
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
         // A second release of the already released claim must leave the slot that second now
         // holds untouched.
         c.a->release();
     },
     2},
};

TEST(SlotClaim, TakesAFreeSlotAndClearsOnlyItsOwn) {
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.what);
        Claims c;
        test.steps(c);
        // For example, holder 2 gives expected == &c.second, and holder 0 gives nullptr.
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

namespace {

// A window of the program's single ones, as the libraries' window classes hold their slot.
class HeldModelessWindow : public ModelessWindow {
public:
    // With takeOver false, holdSlot only takes a free Threshold slot. The takeover case shows that
    // true lets a second window take the slot while the first still exists.
    bool hold(ModelessWindows& windows, bool takeOver = false) {
        return holdSlot(windows, ModelessSlot::Threshold, takeOver);
    }
    // close calls releaseSlot, which empties the slot while the window still exists, as the
    // closed-window case checks.
    void close() { releaseSlot(); }
};

struct ModelessSlots {
    AppContext context;
    std::optional<HeldModelessWindow> first, second;

    ModelessWindows& windows() { return context.modeless; }
    // held looks up the Threshold slot through modelessWindowIn. The last check of the test shows
    // that it yields null for a null windows pointer.
    HeldModelessWindow* held() {
        return modelessWindowIn<HeldModelessWindow>(&windows(), ModelessSlot::Threshold);
    }
};

struct ModelessCase {
    const char* what;
    std::function<void(ModelessSlots&)> steps;
    int holder; // 0 none, 1 the first window, 2 the second
};

// These cases mirror the SlotClaim ones, but each holder is a window that keeps its slot until it
// is destroyed or closed.
const ModelessCase kModelessCases[] = {
    {"a free slot is taken", [](ModelessSlots& s) { EXPECT_TRUE(s.first.emplace().hold(s.windows())); }, 1},
    {"a held slot is kept from a second window",
     [](ModelessSlots& s) {
         EXPECT_TRUE(s.first.emplace().hold(s.windows()));
         EXPECT_FALSE(s.second.emplace().hold(s.windows()));
     },
     1},
    {"a window that takes over holds it, and the one before leaves it as it goes",
     [](ModelessSlots& s) {
         EXPECT_TRUE(s.first.emplace().hold(s.windows()));
         EXPECT_TRUE(s.second.emplace().hold(s.windows(), true));
         // After the takeover, destroying the first window must not clear the slot the second now
         // holds.
         s.first.reset();
     },
     2},
    {"a closed window lets the next one take it at once, and leaves it as it goes",
     [](ModelessSlots& s) {
         EXPECT_TRUE(s.first.emplace().hold(s.windows()));
         s.first->close();
         EXPECT_EQ(s.held(), nullptr);
         EXPECT_TRUE(s.second.emplace().hold(s.windows()));
         s.first.reset();
     },
     2},
    {"a reset forgets it, and the window going later leaves the next one's",
     [](ModelessSlots& s) {
         EXPECT_TRUE(s.first.emplace().hold(s.windows()));
         // After the reset the slot reads empty even though first still exists. Its later
         // destruction must leave second's hold in place.
         s.context.reset();
         EXPECT_EQ(s.held(), nullptr);
         EXPECT_TRUE(s.second.emplace().hold(s.windows()));
         s.first.reset();
     },
     2},
};

TEST(ModelessWindows, AWindowHoldsItsOwnSlotWhileItLivesAndClearsOnlyItsOwn) {
    for (const ModelessCase& test : kModelessCases) {
        SCOPED_TRACE(test.what);
        ModelessSlots s;
        test.steps(s);
        // &*s.first requires the optional to hold a window; every case whose holder is 1 or 2 has
        // emplaced that window.
        HeldModelessWindow* const expected = test.holder == 1   ? &*s.first
                                             : test.holder == 2 ? &*s.second
                                                                : nullptr;
        EXPECT_EQ(s.held(), expected);
        // All the other slots stay null, so holding Threshold writes to that one slot only.
        for (ModelessSlot other : {ModelessSlot::StatusBox, ModelessSlot::EditMarker,
                                   ModelessSlot::ArtifactFilter, ModelessSlot::FlyingSpot})
            EXPECT_EQ(s.windows()[other], nullptr) << "one slot each";
        // In every case the holder is a window, so destroying both windows must leave the slot
        // empty.
        s.first.reset();
        s.second.reset();
        EXPECT_EQ(s.held(), nullptr) << "the windows are gone";
    }
    EXPECT_EQ(modelessWindowIn<HeldModelessWindow>(nullptr, ModelessSlot::Threshold), nullptr)
        << "no windows: none";
}

} // namespace
