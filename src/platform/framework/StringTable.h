#pragma once
// The program's string table (res/strings.inc): numbered texts for messages,
// prompts, tooltips and document strings.

#include <string>

// The text of a string id; empty when the id is not in the table.
const std::string& LoadStringText(unsigned id);
bool HasString(unsigned id);
