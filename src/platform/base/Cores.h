#pragma once

#include <functional>

// Processors this process may run on (its affinity mask, as taskset or a container sets
// it), at least 1: threads beyond them only take turns.
int UsableCores();

// work(b, ownThread) for every band b in 0 .. bands - 1: band 0 here, the others side by side
// on threads of their own; a band no thread could be had for, or whose thread threw, is done
// here after the others (ownThread false). True when every band's work returned true.
bool RunBandsSideBySide(int bands, const std::function<bool(int band, bool ownThread)>& work);

// While one lives on a thread, RunBandsSideBySide does every band on that thread, one after
// another: the thread is one of several that already share the cores, and threads beyond
// them would only take turns.
class BandsInTurn {
public:
    BandsInTurn();
    ~BandsInTurn();
    BandsInTurn(const BandsInTurn&) = delete;
    BandsInTurn& operator=(const BandsInTurn&) = delete;

private:
    bool m_before;
};
