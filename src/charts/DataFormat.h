#pragma once
// How traces leave the program as text or binary files and how data files come
// in: CDataFormat carries every choice (values scaled or raw, the x column,
// binary or text, headers, delimiters, number notation) and the layout of a
// file to import (text columns, or binary element type, header, blocks and byte
// order). Its dialogs are data here (DataFormatDlgs.h) with Qt forms in
// charts/ui. The readers take any stream, so tests and the fuzzer feed bytes.
//
// A damaged file or a setting the file cannot satisfy gets a message and a log
// line and imports nothing; nothing here throws.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/profile/SettingsTable.h"

class CArchiveStream;
class ZZTrace;

// The saved choices of section "Export" (the chart's Export command is their one user).
struct DataFormatSettings {
    int y_scaled = 0;      // 0 scaled values, 1 raw values
    int x_scaled = 0;      // x column: 0 none, 1 scaled (time), 2 raw (pixel number)
    int z_scaled = 2;      // kept for older files; no other use
    bool binary = false;   // ".bin" instead of text
    bool headers = false;  // text: a header row; binary: the 128-byte header
    int rowDelimiters = 0; // 0 CR LF, 1 CR, 2 LF, 3 the column delimiter
    int colDelimiters = 1; // 0 tab, 1 comma, 2 semicolon, 3 space, 4 none
    int format = 1;        // 0 scientific, 1 fixed point, 2 general
    int precision = 0;     // decimals
    bool operator==(const DataFormatSettings&) const = default;
};
SettingsTable<DataFormatSettings> dataFormatSettingsTable();

// The layout of the file to import, as the wizard's layout steps edit it whole. Of
// these only the byte order is kept (section "Export").
struct ImportLayout {
    int fileType = 2;       // element type index of a binary file
    int header = 0;         // binary: bytes before the first block
    int blockSize = 1;      // binary: elements in a block
    int blockSkip = 0;      // binary: bytes between blocks
    bool swapbytes = false; // binary: reverse the bytes of each element
    int columns = 0;        // text: columns in a line
    int points = 0;         // text: rows to read; binary: elements the layout gives
    bool operator==(const ImportLayout&) const = default;
};
SettingsTable<ImportLayout> importLayoutSettingsTable();

// The element types of binary input and of imported traces, in the order of
// the "Data Type" dialog; a trace's sample type code is the index + 1.
inline constexpr int kDataTypeCount = 8;
// Bytes of one element of type index t (0..7); 0 for any other index.
int dataTypeSize(int t);

// What a set of values needs to be written as it is: decimals in fixed point, and
// significant digits, at most kSignificant of the largest value.
struct NeededDigits {
    static constexpr int kSignificant = 6;
    int decimals = 0;
    int significant = 1;
};
// With the step of the traces they come from (their scale, when they store whole
// counts; 0 for none), every value is written to within less than half a step, so
// each reads back to its own count whatever the significant digits that takes.
NeededDigits neededDigits(const std::vector<double>& values, double step = 0.0);

class CDataFormat {
public:
    // A number format carries at most this many decimals: a double has no more to show.
    static constexpr int kMaxPrecision = 17;

    CDataFormat();
    ~CDataFormat();
    CDataFormat(const CDataFormat&) = delete;
    CDataFormat& operator=(const CDataFormat&) = delete;

    // Reads the choices of section "Export" and the byte order; loaded := true.
    bool Load();
    // Writes them back; false when the record was never loaded (or the write failed).
    // The precision is written only once chosen: it was in the settings, or it is no
    // longer what Load or SuggestPrecision gave.
    bool Save() const;
    bool precisionChosen() const;
    // Without a chosen precision, the one the values need in the present notation; the
    // text format dialog shows it, and it follows a change of notation there.
    void SuggestPrecision(const NeededDigits& need);
    static int PrecisionFor(const NeededDigits& need, int format);

    // Dialogs 8059 "Output", 8021 "Text delimiters" and 8074 "Text Format";
    // true after OK, nothing changed after Cancel.
    bool EditOutputOptions();
    bool EditDelimiters();
    bool EditTextFormat();

    std::string GetColumnDelimiter() const;
    std::string GetRowDelimiter() const;
    // A printf format for one double ("%.2E", "%.2f", "%.3g"); empty for an unknown
    // notation. The precision is held within 0..kMaxPrecision.
    std::string GetNumberFormat() const;

    // The wizard (8010, then 8078, 8011, 8078 for binary or 8003, 8078 for text) over
    // the file to import; true when the user completed it.
    bool ImportWizard(CArchiveStream& file);
    // The next trace of the file: binary gives one, text one per column; null when
    // there is none left (or the settings or memory do not allow one, after a message).
    ZZTrace* Import(CArchiveStream& file);
    ZZTrace* ImportBinary(CArchiveStream& file);
    ZZTrace* ImportText(CArchiveStream& file);

    // Why the binary layout cannot be read from a file of fileLength bytes; empty when it can.
    std::string binaryLayoutProblem(uint64_t fileLength) const;
    // blocks and points from the layout and the points asked for ("&Get").
    void applyBinaryLayout(uint64_t fileLength, int64_t wanted);

    // ---- fields, in order
    DataFormatSettings s;
    bool loaded = false;
    ImportLayout layout;
    int outputType = 2;
    int blocks = 0;
    int nextColumn = 0;

private:
    bool m_precisionInSettings = false;
    int m_givenPrecision = 0;
    std::optional<NeededDigits> m_suggested;
    // Fills the column cache from the whole file in one pass.
    bool readTextColumns(CArchiveStream& file);
    // The cached columns of the text file (what each column of each line held).
    std::vector<std::vector<double>> m_columns;
    bool m_columnsRead = false;
};

// Reads one decimal number as the text reader does: leading white space, an optional
// sign, digits with an optional point and exponent; 0 when there is no number.
double parseDecimal(const char* begin, const char* end);
