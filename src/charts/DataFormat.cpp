/*
 * Moves trace data between the program and files. Load and Save carry the export choices and the
 * import byte order to and from the settings profile through two setting tables. The number
 * format's precision is suggested from the values unless the user chose one, and the printf format
 * and delimiters follow from the choices. Importing needs ImportWizard first, which fills the
 * layout and the output type through modal dialogs; Import is then called again and again, giving
 * one trace for a binary file and one per column for a text file. The text path parses the whole
 * file once into a column cache that ImportText hands out column by column.
 */
#include "charts/DataFormat.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "charts/DataFormatDlgs.h"
#include "platform/base/Log.h"
#include "platform/framework/ArchiveStream.h"
#include "platform/framework/Ui.h"
#include "platform/profile/SettingsRegistry.h"
#include "signal/CdataVect.h"
#include "signal/ZZTrace.h"

namespace {

// The rows' order is the order the keys are written in. The precision row is marked savedAlone, so
// Save writes it in a separate step and only when precisionChosen holds.
constexpr SettingEntry<DataFormatSettings> kDataFormatSettings[] = {
    {"Export", "y_scaled", &DataFormatSettings::y_scaled},
    {"Export", "x_scaled", &DataFormatSettings::x_scaled},
    {"Export", "z_scaled", &DataFormatSettings::z_scaled},
    {"Export", "binary", &DataFormatSettings::binary},
    {"Export", "headers", &DataFormatSettings::headers},
    {"Export", "col delimiters", &DataFormatSettings::colDelimiters},
    {"Export", "row delimiters", &DataFormatSettings::rowDelimiters},
    {"Export", "format", &DataFormatSettings::format},
    // Written only once chosen: an export without a choice suggests its own (Save).
    {"Export", "precision", &DataFormatSettings::precision, SettingRule::savedAlone},
};

// The byte order is the last key of section "Export", saved after the choices above.
constexpr SettingEntry<ImportLayout> kImportLayoutSettings[] = {
    {"Export", "swapbytes", &ImportLayout::swapbytes},
};

// Byte sizes indexed as the Data Type dialog lists the types (int8, uint8, int16, uint16, int32,
// uint32, float, double); storeTyped's switch uses the same indices.
constexpr int kSizes[kDataTypeCount] = {1, 1, 2, 2, 4, 4, 4, 8};

// Text is read in pieces of this size; lines are whole however long they are.
constexpr size_t kReadPiece = size_t(1) << 20;

bool validType(int t) {
    return t >= 0 && t < kDataTypeCount;
}

// A setting the file cannot satisfy: the log keeps it, the user is told.
void refuse(const std::string& problem) {
    LogPrintf("import: %s\n", problem.c_str());
    ui().MessageBox(problem, MB_OK | MB_ICONEXCLAMATION);
}

// The file's length, the read position back at its start.
uint64_t streamLength(CArchiveStream& file) {
    // After the rewind, remaining() is the whole length; if the seek fails, the count is what
    // remains from the current position.
    if (!file.seek(0, CArchiveStream::begin)) return file.remaining();
    return file.remaining();
}

// Each element is copied through a byte buffer, so unaligned input is read without casting the
// pointer. With swap its bytes are reversed before they are read as T, so the pair 01 02 of an
// int16 is read as 02 01.
template <class T>
void storeElements(CdataVect& data, uint32_t at, const uint8_t* bytes, size_t n, bool swap) {
    for (size_t k = 0; k < n; ++k) {
        uint8_t e[sizeof(T)];
        std::memcpy(e, bytes + k * sizeof(T), sizeof(T));
        if (swap) std::reverse(e, e + sizeof(T));
        T value;
        std::memcpy(&value, e, sizeof(T));
        data.set(at + uint32_t(k), value);
    }
}

// n elements of file type t, converted into data from sample at.
void storeTyped(int t, CdataVect& data, uint32_t at, const uint8_t* bytes, size_t n, bool swap) {
    // Index 7 (double) falls to the default. In this file the callers pass only a type that
    // binaryLayoutProblem has accepted.
    switch (t) {
    case 0:
        return storeElements<int8_t>(data, at, bytes, n, swap);
    case 1:
        return storeElements<uint8_t>(data, at, bytes, n, swap);
    case 2:
        return storeElements<int16_t>(data, at, bytes, n, swap);
    case 3:
        return storeElements<uint16_t>(data, at, bytes, n, swap);
    case 4:
        return storeElements<int32_t>(data, at, bytes, n, swap);
    case 5:
        return storeElements<uint32_t>(data, at, bytes, n, swap);
    case 6:
        return storeElements<float>(data, at, bytes, n, swap);
    default:
        return storeElements<double>(data, at, bytes, n, swap);
    }
}

// A new trace of the output type with n samples; null (after the trace's own message) without data.
ZZTrace* newImportTrace(int outputType, int n) {
    // The nothrow new gives null instead of throwing. The trace's type code is the element index
    // plus one, and a trace created without data is deleted here.
    auto* trace = new (std::nothrow) ZZTrace(outputType + 1, uint32_t(n));
    if (trace == nullptr || trace->data == nullptr) {
        delete trace;
        return nullptr;
    }
    return trace;
}

} // namespace

SettingsTable<DataFormatSettings> dataFormatSettingsTable() {
    return kDataFormatSettings;
}

SettingsTable<ImportLayout> importLayoutSettingsTable() {
    return kImportLayoutSettings;
}

namespace {
// Namespace-scope objects, so both tables are handed to SettingsRegistrar with their names during
// static initialisation.
const SettingsRegistrar kRegistered("dataFormatSettingsTable", dataFormatSettingsTable);
const SettingsRegistrar kLayoutRegistered("importLayoutSettingsTable", importLayoutSettingsTable);
} // namespace

// An index outside 0..7 gives 0. The wizard checks validType before it divides by this size.
int dataTypeSize(int t) {
    return validType(t) ? kSizes[t] : 0;
}

// The sign is taken here and applied at the end, because from_chars accepts no leading '+'.
// from_chars stops at the first character that is not part of the number, so a trailing comma, CR
// or LF is ignored. For example, " -1.5e3," gives -1500, while "abc" and a lone "-" give 0.
double parseDecimal(const char* p, const char* end) {
    while (p < end && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // Only digits or a point start a number (no "inf", "nan" or hexadecimal).
    if (p == end || !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.')) return 0.0;
    double value = 0.0;
    const auto [stop, ec] = std::from_chars(p, end, value, std::chars_format::general);
    // On out-of-range, from_chars leaves value unchanged but still points stop past the matched
    // text. That text is parsed again with strtod, so "1e999" becomes infinity.
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: as strtod gives it (infinity or 0).
        const std::string text(p, stop);
        value = std::strtod(text.c_str(), nullptr);
    } else if (ec != std::errc()) {
        // For example, a lone "." matches no number and gives 0.
        value = 0.0;
    }
    return negative ? -value : value;
}

CDataFormat::CDataFormat() = default;
CDataFormat::~CDataFormat() = default;

// Loading with a default of -1 shows whether the key was in the profile. With no key, the
// precision is -1, so m_precisionInSettings is false and the precision falls back to the struct's
// default. That value is remembered as the given one, so it does not count as chosen.
bool CDataFormat::Load() {
    // A missing (or negative) precision is told apart from a chosen one.
    DataFormatSettings defaults;
    defaults.precision = -1;
    loadSettings(dataFormatSettingsTable(), s, defaults);
    m_precisionInSettings = s.precision >= 0;
    if (!m_precisionInSettings) s.precision = DataFormatSettings{}.precision;
    m_givenPrecision = s.precision;
    // Clearing the suggestion stops one made before this Load from following a later change of
    // notation.
    m_suggested.reset();
    loadSettings(importLayoutSettingsTable(), layout);
    loaded = true;
    return true;
}

// Each write is called before "&& ok", so a failed write does not short-circuit the writes after
// it. close() is likewise called before its result is combined.
bool CDataFormat::Save() const {
    if (!loaded) return false;
    // One write of the file, its keys in the order they always had.
    CProfileIni::WriteGroup group(theProfile);
    bool ok = saveSettings(dataFormatSettingsTable(), s);
    if (precisionChosen())
        ok = saveSettingRows(dataFormatSettingsTable(), s, {&DataFormatSettings::precision}) && ok;
    ok = saveSettings(importLayoutSettingsTable(), layout) && ok;
    return group.close() && ok;
}

// The precision is chosen if it came from the profile, or if it now differs from the last value
// Load, SuggestPrecision or a notation change gave. Editing it back to that value makes it
// unchosen again.
bool CDataFormat::precisionChosen() const {
    return m_precisionInSettings || s.precision != m_givenPrecision;
}

// With need {3 decimals, 5 significant}, fixed point gives 3. Scientific and general give 4, so
// the formats are "%.4E" and "%.5g", both with five significant digits. The result is held to
// 0..kMaxPrecision.
int CDataFormat::PrecisionFor(const NeededDigits& need, int format) {
    int p = need.decimals;
    if (format == 0 || format == 2) p = need.significant - 1; // "%.pE" and "%.(p+1)g"
    return std::clamp(p, 0, kMaxPrecision);
}

// A chosen precision is never overwritten. The need is kept, so EditTextFormat can work out the
// precision again for another notation.
void CDataFormat::SuggestPrecision(const NeededDigits& need) {
    if (precisionChosen()) return;
    m_suggested = need;
    s.precision = m_givenPrecision = PrecisionFor(need, s.format);
}

// For {12.5, 3.25} with no step: largest is 12.5 and top is 1, so cap is 6-1-1 = 4. One decimal
// turns 3.25 into 3.3, an error of 0.05, which is over the tolerance of 0.00005. Two decimals are
// exact, so the result is {2, 4}.
NeededDigits neededDigits(const std::vector<double>& values, double step) {
    double largest = 0.0;
    for (double v : values)
        if (std::isfinite(v)) largest = std::max(largest, std::fabs(v));
    // Empty input, all zeros or only non-finite values give {0, 1}.
    if (largest == 0.0) return {0, 1};
    const int top = int(std::floor(std::log10(largest)));
    // top is the largest value's power of ten, so kSignificant-1-top decimals keep six significant
    // digits. A step of 0.01 raises the cap to about 3 decimals, and half of 0.001 is below half
    // the step.
    int cap = std::clamp(NeededDigits::kSignificant - 1 - top, 0, CDataFormat::kMaxPrecision);
    // Half of the last decimal below half a step: 10^-d < step.
    if (step > 0.0 && std::isfinite(step))
        cap =
            std::max(cap, std::clamp(int(std::floor(-std::log10(step))) + 1, 0, CDataFormat::kMaxPrecision));
    // The fewest decimals that write every value as it is, to the last digit the cap keeps.
    const double tolerance = 0.5 * std::pow(10.0, -cap);
    int decimals = 0;
    // If no count below the cap is exact, the loop ends with decimals equal to the cap.
    for (; decimals < cap; ++decimals) {
        const double scale = std::pow(10.0, decimals);
        bool exact = true;
        for (double v : values)
            if (std::isfinite(v) && std::fabs(v - std::round(v * scale) / scale) > tolerance) {
                exact = false;
                break;
            }
        if (exact) break;
    }
    // The significant digits are the decimals plus the digits before the point. For 0.0025, top is
    // -3 and decimals is 4, giving 4-3+1 = 2. max keeps at least 1.
    return {decimals, std::max(1, decimals + top + 1)};
}

namespace {

// Dialog D edits a copy of the settings; OK hands the copy back whole.
template <class D> bool editSettings(DataFormatSettings& s) {
    // The dialog works on a copy, so Cancel leaves s untouched.
    D dlg;
    dlg.settings = s;
    if (ui().DoModal(dlg) != IDOK) return false;
    s = dlg.settings;
    return true;
}

} // namespace

bool CDataFormat::EditOutputOptions() {
    return editSettings<COutputDlg>(s);
}

bool CDataFormat::EditDelimiters() {
    return editSettings<CTextDelimitersDlg>(s);
}

// Suppose the suggestion {3 decimals, 5 significant} gave fixed-point precision 3. Switching to
// scientific while leaving the 3 as it was makes it 4, and the given value moves with it, so it is
// still not chosen. A precision the user typed is kept.
bool CDataFormat::EditTextFormat() {
    const int notation = s.format;
    if (!editSettings<CTextFormatDlg>(s)) return false;
    // A suggestion kept as it was follows a change of notation.
    if (m_suggested && s.format != notation && s.precision == m_givenPrecision)
        s.precision = m_givenPrecision = PrecisionFor(*m_suggested, s.format);
    return true;
}

// Index 4 (none) and any unknown index give an empty delimiter.
std::string CDataFormat::GetColumnDelimiter() const {
    switch (s.colDelimiters) {
    case 0:
        return "\t";
    case 1:
        return ",";
    case 2:
        return ";";
    case 3:
        return " ";
    default:
        return {};
    }
}

// Index 3 separates rows with the column delimiter itself, so with "none" columns the rows are
// joined too.
std::string CDataFormat::GetRowDelimiter() const {
    switch (s.rowDelimiters) {
    case 0:
        return "\r\n";
    case 1:
        return "\r";
    case 2:
        return "\n";
    case 3:
        return GetColumnDelimiter();
    default:
        return {};
    }
}

// Precision 2 gives "%.2E", "%.2f" or "%.3g". General format adds one because %g counts
// significant digits, not decimals, matching PrecisionFor's significant-1.
std::string CDataFormat::GetNumberFormat() const {
    // The precision comes from the settings file as it stands: a wild one would ask printf
    // for pages of digits.
    const int p = std::clamp(s.precision, 0, kMaxPrecision);
    switch (s.format) {
    case 0:
        return "%." + std::to_string(p) + "E";
    case 1:
        return "%." + std::to_string(p) + "f";
    case 2:
        return "%." + std::to_string(p + 1) + "g";
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------
// Import wizard

std::string CDataFormat::binaryLayoutProblem(uint64_t fileLength) const {
    // The types are checked first, because the later steps rely on their sizes. Refusing a header
    // longer than the file keeps the subtraction in applyBinaryLayout from wrapping.
    if (!validType(layout.fileType) || !validType(outputType)) return "Unknown data type.";
    if (layout.blockSize < 1) return "The block size must be at least 1 point.";
    if (layout.blockSkip < 0) return "The block skip cannot be negative.";
    if (layout.header < 0) return "The header to skip cannot be negative.";
    if (uint64_t(layout.header) > fileLength)
        return "The header to skip (" + std::to_string(layout.header) + " bytes) is longer than the file (" +
               std::to_string(fileLength) + " bytes).";
    return {};
}

// Take 2-byte elements, blockSize 100, blockSkip 8, header 16 and a 1024-byte file. A block is 208
// bytes, and 1008/208 gives 4 whole blocks, so 400 points are available. Asking for 500 gives 400;
// a trailing partial block is never counted.
void CDataFormat::applyBinaryLayout(uint64_t fileLength, int64_t wanted) {
    const uint64_t blockBytes =
        uint64_t(dataTypeSize(layout.fileType)) * uint64_t(layout.blockSize) + uint64_t(layout.blockSkip);
    const uint64_t n = blockBytes == 0 ? 0 : (fileLength - uint64_t(layout.header)) / blockBytes;
    blocks = int(std::min<uint64_t>(n, INT_MAX));
    const int64_t available = int64_t(blocks) * layout.blockSize;
    layout.points = int(std::clamp<int64_t>(std::min(available, wanted), INT_MIN, INT_MAX));
}

bool CDataFormat::ImportWizard(CArchiveStream& file) {
    // Zeroed first, so a cancelled wizard leaves Import nothing to read.
    layout.points = 0;
    CFileTypeDlg type;
    if (ui().DoModal(type) != IDOK) return false;
    const uint64_t length = streamLength(file);
    if (type.type == 0) {
        s.binary = true;
        CDataTypeDlg input;
        input.type = layout.fileType;
        if (ui().DoModal(input) != IDOK || !validType(input.type)) return false;
        layout.fileType = input.type;
        CImportBinaryDlg dlg;
        dlg.layout = layout;
        // The default "get" is every whole element of the file, counted without the header.
        dlg.get = int(std::min<uint64_t>(length / uint64_t(dataTypeSize(layout.fileType)), INT_MAX));
        dlg.fileLength = length;
        if (ui().DoModal(dlg) != IDOK) return false;
        layout = dlg.layout;
        // The edited layout is checked again here, because fileLength was taken from the stream
        // before the dialogs.
        if (const std::string problem = binaryLayoutProblem(length); !problem.empty()) {
            refuse(problem);
            return false;
        }
        applyBinaryLayout(length, dlg.get);
    } else {
        s.binary = false;
        CImportTextDlg dlg;
        dlg.layout = layout;
        if (ui().DoModal(dlg) != IDOK) return false;
        layout = dlg.layout;
        // A new text layout empties the cache, so ImportText reads the file again from its first
        // column.
        nextColumn = 0;
        m_columns.clear();
        m_columnsRead = false;
    }
    CDataTypeDlg output;
    // The output dialog starts at the file's element type.
    output.type = layout.fileType;
    if (ui().DoModal(output) != IDOK || !validType(output.type)) return false;
    outputType = output.type;
    return true;
}

// s.binary is the choice the wizard last made.
ZZTrace* CDataFormat::Import(CArchiveStream& file) {
    return s.binary ? ImportBinary(file) : ImportText(file);
}

// ---------------------------------------------------------------------------
// Binary reader

ZZTrace* CDataFormat::ImportBinary(CArchiveStream& file) {
    // A points value of 0 means no trace is left; it is set to 0 below before any early return.
    if (layout.points <= 0) return nullptr;
    const int n = layout.points;
    layout.points = 0; // one trace per file, whatever happens below
    const uint64_t length = streamLength(file);
    if (const std::string problem = binaryLayoutProblem(length); !problem.empty()) {
        refuse(problem);
        return nullptr;
    }
    ZZTrace* trace = newImportTrace(outputType, n);
    if (trace == nullptr) return nullptr;
    CdataVect& data = *trace->data;
    const size_t size = size_t(dataTypeSize(layout.fileType));
    if (!file.seek(layout.header, CArchiveStream::begin)) return trace; // nothing beyond the end

    // The fast path applies only with equal types, no gaps between blocks and no byte swap, which
    // leaves the samples contiguous.
    if (layout.fileType == outputType && layout.blockSkip == 0 && !layout.swapbytes) {
        // Same layout in the file and in memory: one read.
        file.read(data.getAddress(0), size_t(n) * size);
        return trace;
    }

    std::vector<uint8_t> piece;
    // Each read stays near kReadPiece; for doubles that is 131072 elements.
    const size_t pieceElements = std::max<size_t>(1, kReadPiece / size);
    uint32_t stored = 0;
    // The loop stops after the counted blocks or once n samples are stored.
    for (int b = 0; b < blocks && stored < uint32_t(n); ++b) {
        // Skips come only between blocks, since the header seek already placed the stream at the
        // first one. A failed seek ends the import with the samples already stored.
        if (b > 0 && layout.blockSkip > 0 && !file.seek(layout.blockSkip, CArchiveStream::current)) break;
        size_t left = std::min<size_t>(size_t(layout.blockSize), size_t(n) - stored);
        bool ended = false;
        while (left > 0) {
            const size_t want = std::min(left, pieceElements);
            piece.resize(want * size);
            // Integer division drops a trailing partial element.
            const size_t got = file.read(piece.data(), want * size) / size;
            storeTyped(layout.fileType, data, stored, piece.data(), got, layout.swapbytes);
            stored += uint32_t(got);
            left -= got;
            // A short read means the file has ended, and this ends both loops.
            if (got < want) {
                ended = true;
                break;
            }
        }
        if (ended) break;
    }
    return trace;
}

// ---------------------------------------------------------------------------
// Text reader

namespace {

// Splits one line into the column cache: tokens between commas, runs of commas as one.
class ColumnFiller {
public:
    ColumnFiller(std::vector<std::vector<double>>& columns, int wantedColumns, size_t wantedRows)
        : m_columns(columns), m_wantedColumns(size_t(wantedColumns)), m_wantedRows(wantedRows) {}

    void line(const char* p, const char* end) {
        // A line starting with a quote is skipped whole.
        if (p < end && *p == '"') return; // a quoted line is a header
        size_t index = 0;
        // Only the first wantedColumns tokens are taken. Runs of commas are skipped, so "1,,2"
        // puts 1 in column 0 and 2 in column 1. The last token keeps its line end, which
        // parseDecimal stops at.
        while (index < m_wantedColumns) {
            while (p < end && *p == ',')
                ++p;
            if (p == end) break;
            const char* stop = static_cast<const char*>(std::memchr(p, ',', size_t(end - p)));
            if (stop == nullptr) stop = end;
            // Columns are added as lines reach them, so a column index that no line reaches never
            // exists.
            if (index >= m_columns.size()) m_columns.resize(index + 1);
            std::vector<double>& column = m_columns[index];
            // A column takes no values beyond wantedRows. m_full counts each column once, at the
            // push that fills it.
            if (column.size() < m_wantedRows) {
                column.push_back(parseDecimal(p, stop));
                if (column.size() == m_wantedRows) ++m_full;
            }
            ++index;
            p = stop;
        }
    }
    // Every column has all its rows: the rest of the file adds nothing.
    bool done() const { return m_full >= m_wantedColumns; }

private:
    std::vector<std::vector<double>>& m_columns;
    size_t m_wantedColumns;
    size_t m_wantedRows;
    size_t m_full = 0;
};

} // namespace

// Marked as read first, so later ImportText calls use the cache as it stands rather than reading
// the file again.
bool CDataFormat::readTextColumns(CArchiveStream& file) {
    m_columnsRead = true;
    m_columns.clear();
    if (!file.seek(0, CArchiveStream::begin)) return false;
    ColumnFiller filler(m_columns, layout.columns, size_t(layout.points));
    // A small file takes a small buffer.
    std::vector<char> buffer(size_t(std::min<uint64_t>(kReadPiece, file.remaining() + 1)));
    std::string carried; // the start of a line that runs past a piece
    while (!filler.done()) {
        const size_t got = file.read(buffer.data(), buffer.size());
        if (got == 0) break;
        const char* p = buffer.data();
        const char* end = p + got;
        while (p < end && !filler.done()) {
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            // With no line end left in this piece, the rest waits in carried for the next piece.
            if (lf == nullptr) {
                carried.append(p, end);
                break;
            }
            // A line wholly inside the piece is parsed in place, without a copy.
            if (carried.empty()) {
                filler.line(p, lf + 1);
            } else {
                carried.append(p, lf + 1);
                filler.line(carried.data(), carried.data() + carried.size());
                carried.clear();
            }
            p = lf + 1;
        }
    }
    // A last line with no line end is parsed after the file ends.
    if (!carried.empty() && !filler.done()) filler.line(carried.data(), carried.data() + carried.size());
    return true;
}

ZZTrace* CDataFormat::ImportText(CArchiveStream& file) {
    // A nextColumn past the last column means every column has been handed out, which ends the
    // caller's import loop.
    if (layout.points <= 0 || layout.columns <= 0 || nextColumn < 0 || nextColumn >= layout.columns)
        return nullptr;
    if (!validType(outputType)) {
        refuse("Unknown data type.");
        layout.points = 0;
        return nullptr;
    }
    if (!m_columnsRead) {
        try {
            if (!readTextColumns(file)) {
                refuse("The file cannot be read from its start.");
                layout.points = 0;
                return nullptr;
            }
        } catch (const std::bad_alloc&) {
            m_columns.clear();
            refuse("Not enough memory to read this file.");
            layout.points = 0;
            return nullptr;
        }
    }
    ZZTrace* trace = newImportTrace(outputType, layout.points);
    if (trace == nullptr) return nullptr;
    // For example, column 0 yields the trace "col1". nextColumn advances even when the cache lacks
    // this column.
    const int column = nextColumn++;
    char name[32];
    std::snprintf(name, sizeof name, "col%i", column + 1);
    trace->setName(name);
    // A column index missing from the cache was reached by no line, so its values are not copied
    // in.
    if (size_t(column) < m_columns.size()) {
        std::vector<double>& values = m_columns[size_t(column)];
        for (size_t k = 0; k < values.size(); ++k)
            trace->data->set(uint32_t(k), values[k]);
        std::vector<double>().swap(values); // handed over: the memory goes now
    }
    return trace;
}
