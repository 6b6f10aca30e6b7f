/*
 * Checks that the import and text-format dialogs run before OK is accepted, and names the element
 * types in dataTypeSize's index order. The binary check reuses binaryLayoutProblem, so the dialog
 * and the import refuse the same layouts.
 */
#include "charts/DataFormatDlgs.h"

#include "charts/DataFormat.h"

const char* const CDataTypeDlg::kNames[8] = {
    "&1 byte integer", "1 byte unsigned integer", "2 byte integer", "2 byte unsigned integer",
    "4 byte integer",  "4 byte unsigned integer", "float",          "double float",
};

std::optional<std::string> CTextFormatDlg::validate() const {
    if (settings.precision < 0 || settings.precision > CDataFormat::kMaxPrecision)
        return "The number of decimal points must lie between 0 and " +
               std::to_string(CDataFormat::kMaxPrecision) + ".";
    return std::nullopt;
}

std::optional<std::string> CImportBinaryDlg::validate() const {
    // A fresh CDataFormat has a valid default outputType, so only this dialog's layout decides the
    // result.
    CDataFormat format;
    format.layout = layout;
    if (std::string problem = format.binaryLayoutProblem(fileLength); !problem.empty()) return problem;
    if (get < 0) return "The number of points to get cannot be negative.";
    return std::nullopt;
}

std::optional<std::string> CImportTextDlg::validate() const {
    if (layout.columns < 1) return "The file must have at least 1 column.";
    if (layout.points < 1) return "At least 1 row must be read.";
    return std::nullopt;
}
