#pragma once
// Cells of comma-separated files as other programs read them.

#include <string>

// A cell in double quotes, embedded quotes doubled.
std::string csvCell(const std::string& text);

// A cell quoted only when the text would otherwise split or end the row (a comma, a quote,
// a line end), so that rows of plain cells keep their bytes.
std::string csvField(const std::string& text);
