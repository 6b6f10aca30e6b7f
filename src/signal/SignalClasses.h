#pragma once
// The runtime classes of the signal model that files name. Loading is often the
// only thing that creates them (CTrace, most element classes), and a static
// library drops object files nobody references; calling this once at start-up
// (and in tests) links them all, so their class records are found by name.

#include <span>

struct CRuntimeClass;

// Checks that each class is registered under its own name; a clash is logged.
void RegisterSignalClasses();
// Every stored class of the signal model.
std::span<const CRuntimeClass* const> SignalClasses();
