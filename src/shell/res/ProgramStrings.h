#pragma once
// The program's string table (strings.inc).

// Adds the program's texts to the framework's string table. Safe to call more than once.
void RegisterProgramStrings();
