#pragma once
// The program-wide values that outlive one use (the named globals, caches, counters)
// go back to where the program started from one call. Each library that keeps some
// registers one reset that puts all of its own back to their start values.

#include <string>
#include <vector>

// Takes a library's reset; returns true, for a static initialiser. One per library.
bool registerStateReset(const char* library, void (*reset)());
// Runs every registered reset, in the order of the libraries' names.
void resetProgramState();
// The libraries whose resets are registered, in that order.
std::vector<std::string> registeredStateResets();

// Registers reset for the library named as in src/CMakeLists.txt, from the library's
// <Name>State.cpp. Nothing calls that file, so the build tells every program linking the
// library to keep the symbol this defines (cmake/Vantrel.cmake looks for this line).
#define VANTREL_STATE_RESET(library, reset)                                                                  \
    extern "C" const bool vantrelStateReset_##library = registerStateReset(#library, &(reset))
