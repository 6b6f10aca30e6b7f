#pragma once
// The modeless windows there is one of in the program while they exist: the status box and
// the Edit Marker, Artifact Filter, Threshold and Flying Spot dialogs. The context keeps each
// in its slot (Registrations::modeless). The shell names none of their classes: a slot holds
// a ModelessWindow, which each of them is as well, and the library that makes one has the
// typed helpers that find it, make it on first use and let the slot go as it goes.

#include <array>
#include <cstddef>

#include "shell/SlotClaim.h"

class ModelessWindows;

enum class ModelessSlot : size_t { StatusBox, EditMarker, ArtifactFilter, Threshold, FlyingSpot };

// What a slot holds: the base a window's class adds. It clears its slot as it goes, never one
// that another window took since (a SlotClaim).
class ModelessWindow {
public:
    virtual ~ModelessWindow() = default;
    ModelessWindow(const ModelessWindow&) = delete;
    ModelessWindow& operator=(const ModelessWindow&) = delete;

protected:
    ModelessWindow() = default;
    // Puts this window in its slot of windows while it lives: when the slot is free, or from
    // the window there when takeOver is set. True when the slot holds this window now.
    inline bool holdSlot(ModelessWindows& windows, ModelessSlot which, bool takeOver = false);
    // For a window that is gone for the user before its object is deleted: the next one
    // may take the slot at once.
    void releaseSlot() { m_claim.release(); }

private:
    SlotClaim<ModelessWindow> m_claim;
};

class ModelessWindows {
public:
    ModelessWindow*& slot(ModelessSlot which) { return m_windows[size_t(which)]; }
    ModelessWindow* operator[](ModelessSlot which) const { return m_windows[size_t(which)]; }

private:
    std::array<ModelessWindow*, size_t(ModelessSlot::FlyingSpot) + 1> m_windows{};
};

// The window in a slot of windows as the class W its library keeps there; null when the slot
// is empty or there are no windows (a view of no program).
template <class W> W* modelessWindowIn(const ModelessWindows* windows, ModelessSlot which) {
    return windows != nullptr ? static_cast<W*>((*windows)[which]) : nullptr;
}

bool ModelessWindow::holdSlot(ModelessWindows& windows, ModelessSlot which, bool takeOver) {
    ModelessWindow*& slot = windows.slot(which);
    if (takeOver && slot != this) slot = nullptr;
    return m_claim.take(slot, this);
}
