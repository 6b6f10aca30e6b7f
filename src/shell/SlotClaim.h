#pragma once
// A hold on one of the application context's slots there is one of (the live line scan,
// the live view, the recording document, ...). Its claimant keeps it as a member: it
// takes the slot when the slot is free and clears it when it goes, so nothing is left
// pointing at an object that is gone. The slot must outlive the claim (the context
// outlives what it holds).

template <class T> class SlotClaim {
public:
    SlotClaim() = default;
    ~SlotClaim() { release(); }
    SlotClaim(const SlotClaim&) = delete;
    SlotClaim& operator=(const SlotClaim&) = delete;

    // Puts holder in slot when the slot is free (or holds it already); true when the slot
    // holds it now. A claim holds one slot: taking another lets the first go.
    bool take(T*& slot, T* holder) {
        if (slot != nullptr && slot != holder) return false;
        if (m_slot != &slot) release();
        slot = holder;
        m_slot = &slot;
        m_holder = holder;
        return true;
    }

    // Clears the slot while it still holds what this claim put there: a slot emptied by a
    // reset and taken by another since stays as it is.
    void release() {
        if (m_slot != nullptr && *m_slot == m_holder) *m_slot = nullptr;
        m_slot = nullptr;
        m_holder = nullptr;
    }

    bool held() const { return m_slot != nullptr && *m_slot == m_holder; }

private:
    T** m_slot = nullptr;
    T* m_holder = nullptr;
};
