/*
 * Adds one row to a shared results table, opening the table through the callback and setting its
 * columns on first use.
 */
#include "imagedoc/ResultRows.h"

#include "shell/ResultDoc.h"

bool fileResultRow(CResultDoc*& table, const std::function<void()>& open,
                   std::span<const ResultColumnDesc> columns, const CResultRecord& row,
                   const CdbDocument& measured) {
    if (table == nullptr) open();
    if (table == nullptr) return false;
    if (table->ColumnCount() == 0) table->AddColumns(int(columns.size()), columns.data());
    table->AddRow(row, measured);
    return true;
}
