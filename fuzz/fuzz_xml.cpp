// Flattens the fuzzer's bytes as an XML header and looks keys up in the listing, and
// in the raw bytes as if they were one. Nothing may crash, run the stack out or take
// more than linear time in the input (times the bounded depth); a listing is made
// exactly when there is a declaration end and always ends with a line end.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "imagecore/XmlHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string xml(reinterpret_cast<const char*>(data), size);
    std::string flat = "x";
    const bool made = XmlFlatten(xml, &flat);
    if (made != (xml.find("?>") != std::string::npos)) std::abort();
    if (made && (flat.size() < 3 || flat.compare(flat.size() - 2, 2, "\r\n") != 0)) std::abort();
    if (!made && flat != "x") std::abort();

    // A key from the input's first bytes, and the keys the video documents ask for.
    const std::string key = xml.substr(0, std::min<size_t>(size, 4));
    for (const std::string& text : {flat, xml}) {
        int i = 0;
        double d = 0;
        for (const char* k : {"WIDTH", "HEIGHT", "NUMBER_OF_FRAMES", "MAGNIFICATION"}) {
            XmlGetInt(text, k, &i);
            XmlGetDouble(text, k, &d);
        }
        XmlGetInt(text, key, &i);
        XmlGetDouble(text, key, &d);
    }
    return 0;
}
