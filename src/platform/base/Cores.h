#pragma once

// Processors this process may run on (its affinity mask, as taskset or a container sets
// it), at least 1: threads beyond them only take turns.
int UsableCores();
