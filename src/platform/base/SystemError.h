#pragma once
// What stopped a read or a write, in words a user can act on.

#include <string>

// The cause behind an errno value, as a sentence: a full disc (or a file grown past what
// the system allows), missing rights, a read-only disc, or the system's own text.
std::string failureCause(int err);
