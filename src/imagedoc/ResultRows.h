#pragma once
// Rows of the program-wide results tables the image commands fill.

#include <functional>
#include <span>

class CdbDocument;
class CResultDoc;
class CResultRecord;
struct ResultColumnDesc;

// Adds row, measured in the document given, to *table, opening the table first (open sets
// the pointer) and giving it its columns when it has none; false when the table cannot be
// opened.
bool fileResultRow(CResultDoc*& table, const std::function<void()>& open,
                   std::span<const ResultColumnDesc> columns, const CResultRecord& row,
                   const CdbDocument& measured);
