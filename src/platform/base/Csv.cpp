#include "platform/base/Csv.h"

std::string csvCell(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // A quote inside a cell is doubled, or it would end the cell.
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string csvField(const std::string& text) {
    return text.find_first_of(",\"\r\n") == std::string::npos ? text : csvCell(text);
}
