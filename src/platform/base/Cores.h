#pragma once

#include <functional>

// Processors this process may run on (its affinity mask, as taskset or a container sets
// it), at least 1: threads beyond them only take turns.
int UsableCores();

// work(b, ownThread) for every band b in 0 .. bands - 1: band 0 here, the others side by side
// on threads of their own; a band no thread could be had for, or whose thread threw, is done
// here after the others (ownThread false). True when every band's work returned true.
bool RunBandsSideBySide(int bands, const std::function<bool(int band, bool ownThread)>& work);
