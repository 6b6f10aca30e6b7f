#pragma once
// The string table: numbered texts for messages, prompts, tooltips and document
// strings. The program registers its texts at start-up.

#include <span>
#include <string>

struct StringEntry {
    unsigned id;
    const char* text;
};

// Adds the texts to the table; an id registered again takes the later text.
void RegisterStringTable(std::span<const StringEntry> entries);

// The text of a string id; empty when the id is not in the table.
const std::string& LoadStringText(unsigned id);
bool HasString(unsigned id);
